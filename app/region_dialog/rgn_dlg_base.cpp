#include "app/region_dialog/rgn_dlg_base.h"

#include <algorithm>

#include "app/region_dialog/child_dlg_base.h"
#include "app/region_dialog/dib_surface.h"
#include "app/region_dialog/rgn_dlg_root.h"
#include "dui/core/dui_system.h"
#include "platform/base/wstring.h"
#include "platform/user/user.h"

namespace {

// Extended styles of a region dialog's own window: its pixels come from
// UpdateLayeredWindow, and clicking it does not take the activation from
// the window the user works in.
constexpr DWORD kRegionExStyle = WS_EX_LAYERED | WS_EX_NOACTIVATE;

// The title-bar controls repainted when a docked region dialog is activated.
constexpr const char16_t* kTitleControls[] = {u"button.close", u"button.max.lite", u"button.min", u"button.skin",
                                             u"dlg.mode.btn", u"layout_lite", u"title"};

}  // namespace

CRgnDlgBase::CRgnDlgBase(UINT templateId, CWnd* parent, BOOL activate, int width, int height)
    : CTQDlg(templateId, parent, activate),
      m_nBuilderHeight(std::max(height, 0)),
      m_nBuilderWidth(std::max(width, 0)) {
  m_strClassName = u"rgn_dlg";
}

CRgnDlgBase::~CRgnDlgBase() {
  RevokeWeakRefs();
  // The child is the runtime's; it goes first so that nothing it does while
  // it goes finds this dialog half taken down.
  CChildDlgBase* child = m_pChildDlg;
  m_pChildDlg = nullptr;
  if (child && m_bChildDlg) {
    if (DuiSystem* dui = DuiSystem::GetInstancePtr()) dui->RemoveDuiDialog(child);
  }
}

BOOL CRgnDlgBase::MatchClassName(LPCWSTR name) {
  return DuiClassName(name) == u"rgn_dlg" || CTQDlg::MatchClassName(name);
}

LPCWSTR CRgnDlgBase::GetClassName() { return u"rgn_dlg"; }

HRESULT CRgnDlgBase::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  const HRESULT base = CTQDlg::SetAttribute(name, value, loading);
  if (base != E_FAIL) return base;
  if (name == u"roundcorner") {
    m_nRoundCorner = std::max(StrToIntW(value), 0);
    return 1;
  }
  if (name == u"child_dlg") {
    m_bChildDlg = StrToIntW(value) > 0 || value == u"true";
    return 1;
  }
  return E_FAIL;
}

CChildDlgBase* CRgnDlgBase::GetChildDialog() const { return m_pChildDlg; }

// ---- creation ----------------------------------------------------------------

LRESULT CRgnDlgBase::OnCreateLayered(UINT msg, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = CTQDlg::WindowProc(msg, wParam, lParam);
  ModifyStyleEx(0, kRegionExStyle);
  if (m_nBuilderWidth == 0 || m_nBuilderHeight == 0) {
    // The dialog's own "width" and "height": the document's root, replaced
    // by values stored for the dialog before its window was made.
    RgnDlgRoot root;
    if (!ReadRgnDlgRoot(m_strXmlFile, m_strXmlContent, root) || !root.isRegion) root = RgnDlgRoot{};
    for (const ControlValue& value : m_vecControlValue) {
      if (!value.control.IsEmpty()) continue;
      if (value.attribute == u"width") root.width = StrToIntW(value.value);
      else if (value.attribute == u"height") root.height = StrToIntW(value.value);
    }
    if (m_nBuilderWidth == 0) m_nBuilderWidth = std::max(root.width, 0);
    if (m_nBuilderHeight == 0) m_nBuilderHeight = std::max(root.height, 0);
  }
  if (m_nBuilderWidth > 0 && m_nBuilderHeight > 0) {
    // A size from the skin never exceeds the work area (the dialog base
    // fits it again once the document is read).
    RECT work{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const int width = std::min(m_nBuilderWidth, std::max<int>(work.right - work.left, 1));
    const int height = std::min(m_nBuilderHeight, std::max<int>(work.bottom - work.top, 1));
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  }
  return result;
}

BOOL CRgnDlgBase::OnInitDialog() {
  const BOOL result = CTQDlg::OnInitDialog();
  if (m_bChildDlg && !m_pChildDlg) CreateChildDialog();
  m_bLayered = TRUE;
  if (m_nRoundCorner > 0) BuildMask();
  ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  SyncChild();
  return result;
}

void CRgnDlgBase::CreateChildDialog() {
  DuiSystem* dui = DuiSystem::Instance();
  UINT templateId = DuiSystem::GetDefaultDialogId();
  if (templateId == 0) templateId = m_nIDTemplate;
  auto* child = new (std::nothrow) CChildDlgBase(templateId, this, TRUE);
  if (!child) return;
  child->SetAnchorObject(this);
  child->SetXmlFile(m_strXmlFile);
  child->SetXmlContent(m_strXmlContent);
  // The stored dialog and control values are the child's from now on: it
  // carries the controls the user works with.
  for (const ControlValue& value : m_vecControlValue) child->SetControlValue(value.control, value.attribute, value.value);
  m_vecControlValue.clear();
  for (const auto& [name, controls] : m_vecNamedControlList) child->AddNamedControlList(name, controls);
  m_vecNamedControlList.clear();
  child->SetOwnerDialog(this);
  dui->AddDuiDialog(child);
  m_pChildDlg = child;
  if (!child->CreateSystemWindow(m_hWnd)) {
    DuiSystem::LogEvent(4, u"Region dialog %s: its control layer could not be created", m_strXmlFile.GetString());
    m_pChildDlg = nullptr;
    dui->RemoveDuiDialog(child);
    return;
  }
  child->ModifyStyleEx(WS_EX_APPWINDOW, WS_EX_LAYERED | WS_EX_TOOLWINDOW);
  child->SetLayeredWindowAttributes(CChildDlgBase::kColorKey, 255, LWA_COLORKEY);
}

void CRgnDlgBase::BuildMask() {
  CRect client;
  GetClientRect(&client);
  m_mask = BuildRoundedMask(client.Width(), client.Height(), m_nRoundCorner);
}

// ---- painting ----------------------------------------------------------------

LRESULT CRgnDlgBase::OnPaintLayered() {
  PAINTSTRUCT paint{};
  HDC target = ::BeginPaint(m_hWnd, &paint);
  LayeredPaint();
  if (target) ::EndPaint(m_hWnd, &paint);
  return 0;
}

void CRgnDlgBase::LayeredRepaint() { LayeredPaint(); }

void CRgnDlgBase::LayeredPaint() {
  if (!m_bLayered || !m_hWnd || !::IsWindow(m_hWnd) || IsIconic()) return;
  CRect client;
  GetClientRect(&client);
  const int width = client.Width(), height = client.Height();
  if (width <= 0 || height <= 0) return;
  // A resized dialog gets a mask of its new size before it is used.
  if (m_nRoundCorner > 0 && !m_mask.Fits(width, height)) BuildMask();

  DibSurface32 surface(width, height);
  if (!surface.Valid()) return;
  CDC* dc = CDC::FromHandle(surface.Dc());
  dc->FillSolidRect(&client, m_crlBack);
  if (m_bDrawImage) {
    CRect picture;
    if (picture.IntersectRect(&client, CRect(0, 0, m_sizeBKImage.cx, m_sizeBKImage.cy)))
      dc->BitBlt(picture.left, picture.top, picture.Width(), picture.Height(), &m_MemBKDC, picture.left, picture.top,
                 SRCCOPY);
  }
  if (m_bChildDlg && m_pChildDlg) {
    // The child shows the controls themselves; below it the body controls
    // give the blended edges something to show.
    for (CControlBase* control : DuiWeakSnapshot(m_vecControl))
      if (control) control->Draw(*dc, client);
  } else {
    DrawControl(*dc, client);
  }
  PremultiplyByMask(surface.Pixels(), width, height, m_mask);

  POINT source{0, 0};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  // The window keeps its place and size: the picture is its client area,
  // which is the whole window.
  m_bInLayeredUpdate = true;
  ::UpdateLayeredWindow(m_hWnd, nullptr, nullptr, nullptr, surface.Dc(), &source, 0, &blend, ULW_ALPHA);
  m_bInLayeredUpdate = false;
}

// ---- the child and activation ------------------------------------------------

void CRgnDlgBase::SyncChild() {
  CChildDlgBase* child = m_pChildDlg;
  if (!child || !child->m_hWnd || !::IsWindow(child->m_hWnd) || !m_hWnd) return;
  CRect window;
  GetWindowRect(&window);
  const bool shown = ::IsWindowVisible(m_hWnd) && !IsIconic();
  UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
  if (shown != static_cast<bool>(::IsWindowVisible(child->m_hWnd)))
    flags |= shown ? SWP_SHOWWINDOW : SWP_HIDEWINDOW;
  ::SetWindowPos(child->m_hWnd, nullptr, window.left, window.top, window.Width(), window.Height(), flags);
}

void CRgnDlgBase::PostCancel() {
  if (CChildDlgBase* child = m_pChildDlg) child->DoCancel();
  else DoCancel();
}

bool CRgnDlgBase::OwnerIsInLayeredUpdate() const {
  const HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
  DuiSystem* dui = DuiSystem::GetInstancePtr();
  if (!owner || !dui) return false;
  for (int i = 0; i < dui->GetDuiDialogCount(); ++i) {
    IDuiSystemDialog* dialog = dui->GetSystemDialogAt(i);
    if (!dialog || dialog->GetSystemWindow() != owner) continue;
    auto* region = dynamic_cast<CRgnDlgBase*>(dialog->GetSystemDlgBase());
    return region && region->IsInLayeredUpdate();
  }
  return false;
}

LRESULT CRgnDlgBase::OnRegionNcActivate(BOOL active) {
  if (OwnerIsInLayeredUpdate()) return TRUE;
  if (!active && m_bAutoClose) {
    // A dialog that closes when it loses the activation stays while the
    // cursor is still over it.
    m_bNCActive = FALSE;
    POINT cursor{};
    ::GetCursorPos(&cursor);
    CRect window;
    GetWindowRect(&window);
    if (!window.PtInRect(cursor)) PostCancel();
    return TRUE;
  }
  const LRESULT result = OnNcActivate(active);
  for (const char16_t* name : kTitleControls) {
    if (!active && CString(name) != u"button.max.lite") continue;
    CControlBase* control = GetBaseControl(name);
    if (!control) control = GetControl(name);
    if (control) control->UpdateControl(TRUE, TRUE);
  }
  return result;
}

// ---- messages ----------------------------------------------------------------

LRESULT CRgnDlgBase::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE: return OnCreateLayered(msg, wParam, lParam);
    case WM_PAINT: return OnPaintLayered();
    // No caption and no borders: every point is client area.
    case WM_NCHITTEST: return HTCLIENT;
    // The client area is the whole window.
    case WM_NCCALCSIZE: return 0;
    case WM_NCACTIVATE: return OnRegionNcActivate(static_cast<BOOL>(wParam));
    case WM_SIZE:
    case WM_MOVE:
    case WM_WINDOWPOSCHANGED: {
      const LRESULT result = CTQDlg::WindowProc(msg, wParam, lParam);
      if (msg == WM_SIZE && m_bLayered && m_nRoundCorner > 0) {
        CRect client;
        GetClientRect(&client);
        if (!m_mask.Fits(client.Width(), client.Height())) BuildMask();
      }
      SyncChild();
      return result;
    }
    default: return CTQDlg::WindowProc(msg, wParam, lParam);
  }
}
