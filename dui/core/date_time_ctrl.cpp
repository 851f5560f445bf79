/*
 * Hosts a date-time picker inside a skinned control. OnInit makes the picker, gives it a font
 * owned by the control and attaches it; from then on the picker reaches its owner through a weak
 * reference. A blank start is a format of one space, which the picker drops when it reports its
 * first date change.
 */
#include "dui/core/date_time_ctrl.h"

#include "dui/core/dlg_base.h"
#include "dui/core/dui_system.h"
#include "platform/comctl/commctrl.h"

CDateTimeCtrlDui::CDateTimeCtrlDui(CDuiDateTimeCtrl* owner, BYTE notify) : m_owner(owner), m_bNotify(notify) {}

LRESULT CDateTimeCtrlDui::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = CDateTimeCtrl::WindowProc(msg, wParam, lParam);
  if (msg != WM_KEYDOWN || !m_bNotify) return result;
  // The picker moved its field first; the parent hears of the key after.
  if (CDuiDateTimeCtrl* owner = m_owner) return owner->SendMessage(MSG_KEY_DOWN, wParam, lParam);
  return result;
}

BOOL CDateTimeCtrlDui::OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (msg == WM_NOTIFY && lParam) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header->code == DTN_DATETIMECHANGE && header->hwndFrom == m_hWnd && m_bShowingEmpty) {
      // The first chosen date is shown in the default format.
      m_bShowingEmpty = 0;
      // A null format text puts the picker back to its default format; the flag above keeps this
      // to the first change.
      SendMessage(DTM_SETFORMATW, 0, 0);
    }
  }
  return CDateTimeCtrl::OnChildNotify(msg, wParam, lParam, result);
}

CDuiDateTimeCtrl::CDuiDateTimeCtrl(HWND hWnd, CDuiObject* parent) : CDuiNativeWnd(hWnd, parent) {}

CDuiDateTimeCtrl::~CDuiDateTimeCtrl() {
  // Revoked first, so the picker's reference to this control reads null while its window is
  // destroyed.
  RevokeWeakRefs();
  // The picker goes before the font it draws with.
  DestroyNativeWnd();
}

BOOL CDuiDateTimeCtrl::MatchClassName(LPCWSTR name) {
  return DuiClassName(name) == u"datetimectrl" || CDuiNativeWnd::MatchClassName(name);
}

LPCWSTR CDuiDateTimeCtrl::GetClassName() { return u"datetimectrl"; }

HRESULT CDuiDateTimeCtrl::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  using Self = CDuiDateTimeCtrl;
  static constexpr DuiAttribute<Self> kAttributes[] = {
      {u"notify_duimsg", DuiBoolField<&Self::m_bNotify>, DuiResult::Zero},
      {u"default_empty", DuiBoolField<&Self::m_bDefaultEmpty>, DuiResult::Zero},
  };
  return DuiSetAttribute<CDuiNativeWnd>(*this, kAttributes, name, value, loading);
}

BOOL CDuiDateTimeCtrl::OnInit() {
  CDlgBase* dialog = GetParentDialog(TRUE);
  // The picker copies the flag, so a "notify_duimsg" set after this point does not reach it.
  auto* picker = new CDateTimeCtrlDui(this, m_bNotify);
  // A failure is only logged: the picker is deleted, nothing is attached and OnInit still returns
  // TRUE.
  if (!dialog || !picker->Create(WS_CHILD | WS_VISIBLE, CRect(), dialog, m_uID)) {
    DuiSystem::LogEvent(4, u"datetimectrl %s: the date-time picker was not created", m_strName.GetString());
    delete picker;
    return TRUE;
  }
  m_font.DeleteObject();
  m_font.CreateFont(kFontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_CHARACTER_PRECIS,
                    CLIP_CHARACTER_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, kFontFace);
  picker->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_font.GetSafeHandle()), TRUE);
  if (m_bDefaultEmpty) {
    picker->SendMessage(DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(u" "));
    picker->SetShowingEmpty(1);
  }
  AttachWindow(picker);
  return TRUE;
}
