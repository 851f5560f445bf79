#include "app/views/dui_my_view.h"

#include "app/module/module_host.h"
#include "app/views/view_registry.h"
#include "dui/core/dlg_base.h"
#include "dui/core/dui_system.h"

CDuiMyView::CDuiMyView(HWND hWnd, CDuiObject* parent) : CDuiNativeWnd(hWnd, parent) {}

CDuiMyView::~CDuiMyView() { GetViewRegistry().Remove(this); }

BOOL CDuiMyView::MatchClassName(LPCWSTR name) {
  return DuiClassName(name) == GetClassNameStatic() || CDuiNativeWnd::MatchClassName(name);
}

LPCWSTR CDuiMyView::GetClassName() { return GetClassNameStatic(); }

HRESULT CDuiMyView::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  const HRESULT base = CDuiNativeWnd::SetAttribute(name, value, loading);
  if (base != E_FAIL) return base;
  CString* field = nullptr;
  if (name == u"type")
    field = &m_strType;
  else if (name == u"param")
    field = &m_strParam;
  else if (name == u"user_delete")
    field = &m_strUserDelete;
  if (!field) return E_FAIL;
  CString expanded = value;
  DuiSystem::Instance()->ParseDuiString(expanded);
  *field = expanded;
  return 1;
}

BOOL CDuiMyView::OnInit() {
  if (m_strUserDelete == u"1") m_bExternalOwner = 1;
  CDlgBase* dialog = GetParentDialog(TRUE);
  CWnd* parent = dialog;
  CWnd* view = nullptr;
  const CModuleHost& modules = GetModuleHost();
  if (const QuoteModuleExports* quote = modules.Quote())
    view = quote->GetView(parent, m_strType.GetString(), m_strParam.GetString());
  if (!view) {
    if (const TradeModuleExports* trade = modules.Trade())
      view = trade->GetView(parent, m_strType.GetString(), m_strParam.GetString());
  }
  // A window that is gone already is not hosted; the control is still a
  // view, with no window. Its object is the shell's unless the module keeps
  // its views.
  if (view && !AttachWindow(view)) {
    if (!m_bExternalOwner) delete view;
    view = nullptr;
  }
  GetViewRegistry().Add(this, view);
  // Shown unless its place is hidden (a closed order bar): the panel shows
  // it with itself.
  SetControlWndVisible(IsControlVisible());
  return TRUE;
}
