/*
 * Runs a popup window that hosts dui controls and paints itself as a layered window from an
 * off-screen bitmap. Load reads the attributes and then makes the children; Create makes the
 * window, and OnWindowCreated hands its handle to the children. Control messages come in through
 * OnBaseMessage, which deals with the close button itself and passes the rest on by id, while
 * reports to the opener leave through SendMessageToParent. Once created, the window owns the
 * object: PostNcDestroy cuts all references and tells the owner, and the memory is freed later.
 */
#include "dui/advanced/dlg_popup.h"

#include "dui/core/dlg_base.h"
#include "dui/core/draw_helpers.h"
#include "dui/core/dui_attributes.h"
#include "dui/core/dui_delete_later.h"
#include "dui/core/dui_dpi.h"
#include "dui/core/dui_handler.h"
#include "dui/core/dui_system.h"
#include "dui/core/dui_xml.h"
#include "dui/core/image_helpers.h"

namespace {

// The frame of a popup without a background picture.
constexpr COLORREF kPopupFrameColor = RGB(0x00, 0x93, 0xD1);
constexpr COLORREF kPopupBodyColor = RGB(0xFF, 0xFF, 0xFF);

}  // namespace

CDlgPopup::CDlgPopup() = default;

CDlgPopup::~CDlgPopup() {
  // References to the popup read null from here on, also for the controls
  // that are taken down below.
  RevokeWeakRefs();
  // DestroyWindow runs PostNcDestroy on this object; m_bDeleting stops it from scheduling a second
  // delete.
  if (m_hWnd && ::IsWindow(m_hWnd)) {
    // Deleted with its window still up: take the window down while the
    // whole object still answers its messages.
    m_bDeleting = TRUE;
    ::DestroyWindow(m_hWnd);
  }
  // Does nothing when PostNcDestroy has told the owner already. Otherwise the owner is handed a
  // popup whose derived parts are already destroyed.
  TellOwnerGone();
  // Children go while the popup is still a complete parent: their
  // destructors report to it.
  for (std::vector<CControlBase*>* list : {&m_vecControl, &m_vecArea}) {
    while (!list->empty()) {
      CControlBase* child = list->back();
      // Off the list before the delete, so that a look-up made from the child's destructor does
      // not find it.
      list->pop_back();
      delete child;
    }
  }
}

CDlgPopup* CDlgPopup::FromHandle(HWND hwnd) {
  // Only MFC's permanent map is asked, so a dead handle, a plain window or one that belongs to
  // another thread gives null.
  if (!hwnd || !::IsWindow(hwnd)) return nullptr;
  return dynamic_cast<CDlgPopup*>(CWnd::FromHandlePermanent(hwnd));
}

// ---- CDuiObject ---------------------------------------------------------------------------------

BOOL CDlgPopup::MatchClassName(LPCWSTR name) { return DuiClassName(name) == u"popup"; }
LPCWSTR CDlgPopup::GetClassName() { return u"popup"; }

HRESULT CDlgPopup::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  // Attributes act in the order of the XML: "img-ecm" must stand before "bkimg", whose picture is
  // loaded at once with the flag as it is then.
  static constexpr DuiAttribute<CDlgPopup> kAttributes[] = {
      {u"bkmode",
       [](CDlgPopup& self, const CString& text, BOOL) -> HRESULT {
         if (text == u"image") self.m_nBackMode = 0;
         else if (text == u"frame") self.m_nBackMode = 1;
         else if (text == u"mid") self.m_nBackMode = 2;
         else return E_FAIL;
         return S_OK;
       },
       DuiResult::Zero},
      {u"bkimg", [](CDlgPopup& self, const CString& text, BOOL) { return self.SetBackgroundImage(text); },
       DuiResult::Zero},
      {u"bkalpha", DuiIntField<&CDlgPopup::m_nBackAlpha>, DuiResult::Zero},
      {u"translucent", DuiIntField<&CDlgPopup::m_nTranslucent>, DuiResult::Zero},
      {u"width", DuiIntField<&CDlgPopup::m_nWidth>, DuiResult::Zero},
      {u"height", DuiIntField<&CDlgPopup::m_nHeight>, DuiResult::Zero},
      {u"framesize", DuiIntField<&CDlgPopup::m_nFrameSize>, DuiResult::Zero},
      {u"width-lt", DuiIntField<&CDlgPopup::m_nWLT>, DuiResult::Zero},
      {u"height-lt", DuiIntField<&CDlgPopup::m_nHLT>, DuiResult::Zero},
      {u"width-rb", DuiIntField<&CDlgPopup::m_nWRB>, DuiResult::Zero},
      {u"height-rb", DuiIntField<&CDlgPopup::m_nHRB>, DuiResult::Zero},
      {u"img-ecm", DuiIntField<&CDlgPopup::m_bImageUseECM>, DuiResult::Zero},
      {u"autoclose", DuiIntField<&CDlgPopup::m_bAutoClose>, DuiResult::Zero},
      {u"topmost", DuiIntField<&CDlgPopup::m_bTopMost>, DuiResult::Zero},
      {u"noframe", DuiIntField<&CDlgPopup::m_bNoFrame>, DuiResult::Zero},
  };
  return DuiSetAttribute<CDuiObject>(*this, kAttributes, name, value, loading);
}

BOOL DuiLoadPopupImage(const CString& text, BOOL ecm, Gdiplus::Image*& image) {
  // On TRUE the caller owns the image. A text without a dot is a resource number, tried as PNG and
  // then as BMP; anything else is a file name. "skin:" names are looked up first and may stand for
  // either.
  image = nullptr;
  if (text.IsEmpty()) return FALSE;
  CString source = text;
  if (text.Find(u"skin:") == 0) {
    source = DuiSystem::Instance()->GetSkin(text);
    if (source.IsEmpty()) return FALSE;
  }
  if (source.Find(u'.') < 0) {
    const UINT id = static_cast<UINT>(_wtoi(source));
    return LoadImageFromResource(id, u"PNG", ecm, image) || LoadImageFromResource(id, u"BMP", ecm, image);
  }
  return DuiSystem::Instance()->LoadImageFile(source, image, ecm) && image;
}

HRESULT CDlgPopup::SetBackgroundImage(const CString& text) {
  Gdiplus::Image* image = nullptr;
  if (!DuiLoadPopupImage(text, m_bImageUseECM, image)) return E_FAIL;
  m_pImage.reset(image);
  m_nImageWidth = static_cast<int>(image->GetWidth());
  m_nImageHeight = static_cast<int>(image->GetHeight());
  if (m_bCreated && m_hWnd) ::InvalidateRect(m_hWnd, nullptr, FALSE);
  return S_OK;
}

BOOL CDlgPopup::Load(const DuiXmlNode& node) {
  if (!node.IsValid()) return FALSE;
  // Attributes only: the children are made by LoadControls below.
  for (DuiXmlAttribute attribute = node.FirstAttribute(); attribute.IsValid(); attribute = attribute.Next())
    SetAttribute(attribute.GetName(), attribute.GetValue(), TRUE);
  // After the attributes, which set the width and height, and before the children, which may ask
  // their parent for its size.
  m_rc = CRect(0, 0, m_nWidth, m_nHeight);
  LoadControls(m_rc, node);
  if (CDuiHandler* handler = m_pDuiHandler) handler->OnInit();
  return TRUE;
}

void CDlgPopup::LoadControls(const CRect&, const DuiXmlNode& node) {
  DuiSystem::Instance()->EnumXmlChildren(node, [this](const DuiXmlNode& child) { CreateChildFromXml(child); });
  // InvalidateRect looks for overlapping controls only from here on, when the list is complete.
  m_bOpen = 1;
}

CControlBase* CDlgPopup::CreateChildFromXml(const DuiXmlNode& node) {
  CControlBase* control = DuiSystem::Instance()->CreateControlByName(node.GetName(), m_hWnd, this);
  if (!control) return nullptr;
  if (!control->Load(node)) {
    delete control;
    return nullptr;
  }
  // The control joins a list only after its own load, so look-ups do not find it while its
  // attributes are read. Areas stand apart: DrawPopup paints them first, under the controls.
  if (control->MatchClassName(u"area")) m_vecArea.push_back(control);
  else m_vecControl.push_back(control);
  return control;
}

int CDlgPopup::LoadXmlFile(const CString& name) {
  DuiXmlDocument document;
  m_strXmlName = name;
  if (DuiSystem::Instance()->LoadXmlFile(document, name)) {
    if (DuiXmlNode root = document.Child(u"popup"); root.IsValid()) Load(root);
  }
  return 1;
}

LRESULT CDlgPopup::OnBaseMessage(UINT id, UINT msg, WPARAM wParam, LPARAM lParam) {
  CControlBase* control = GetControlById(id);
  if (!control) return 0;
  if (control->GetName() == u"button.close") {
    // Posted, since the button that reports the click may still be running its own code.
    if (m_hWnd) ::PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
    m_bOpen = 0;
    return 0;
  }
  OnMessage(id, msg, wParam, lParam);
  return 0;
}

LRESULT CDlgPopup::OnMessage(UINT id, UINT msg, WPARAM wParam, LPARAM lParam) {
  // A handler may delete controls during the loop: the snapshot gives null for those gone, where
  // the live list would shift under the iteration.
  for (CControlBase* control : DuiWeakSnapshot(m_vecControl))
    if (control && control->GetID() == id) control->HandleControlMessage(id, msg, wParam, lParam);
  return 0;
}

LRESULT CDlgPopup::InvalidateRect(LPCRECT rect, BOOL update, CControlBase* control) {
  if (!control || !rect) return 0;
  if (update) control->SetUpdate(FALSE);
  CRect joined = *rect;
  if (m_bOpen) {
    // Controls later in the list are painted over this one and can hold a copy of what lay under
    // them, so those that overlap are renewed too. With a rect of (0,0,50,20) and a later control
    // at (40,10,90,30), the area (0,0,90,30) is repainted.
    bool after = false;
    for (CControlBase* other : m_vecControl) {
      if (other == control) {
        after = true;
        continue;
      }
      if (!after || !other->GetVisible()) continue;
      CRect overlap;
      const CRect otherRect = other->GetRect();
      if (!overlap.IntersectRect(otherRect, rect)) continue;
      other->SetUpdate(FALSE);
      joined.UnionRect(joined, otherRect);
    }
  }
  if (m_hWnd) ::InvalidateRect(m_hWnd, joined, TRUE);
  return 0;
}

// ---- look-ups and control operations ------------------------------------------------------------

CControlBase* CDlgPopup::GetControlById(UINT id) {
  // Depth first: each control is followed by its inner ones before the next, and the areas come
  // last. The first match wins.
  for (const std::vector<CControlBase*>* list : {&m_vecControl, &m_vecArea}) {
    for (CControlBase* control : *list) {
      if (control->GetID() == id) return control;
      if (CControlBase* inner = control->GetControlById(id)) return inner;
    }
  }
  return nullptr;
}

CControlBase* CDlgPopup::GetControlByName(const CString& name) {
  for (const std::vector<CControlBase*>* list : {&m_vecControl, &m_vecArea}) {
    for (CControlBase* control : *list) {
      if (control->GetName() == name) return control;
      if (CControlBase* inner = control->GetControlByName(name)) return inner;
    }
  }
  return nullptr;
}

CControlBase* CDlgPopup::GetOwnerControl() { return m_pOwnerControl; }

void CDlgPopup::OnWindowCreated(const CRect&) {
  for (CControlBase* control : m_vecControl) control->SetHWND(m_hWnd);
  for (CControlBase* area : m_vecArea) area->SetHWND(m_hWnd);
}

// Whatever is drawn in these two lies over the background and under the areas and controls.
void CDlgPopup::DrawPopupBackground(CDC&, const CRect&) {}
void CDlgPopup::DrawPopupContent(CDC&, const CRect&) {}
BOOL CDlgPopup::OnPopupMouseMove(CPoint) { return FALSE; }
BOOL CDlgPopup::OnPopupLButtonDown(CPoint) { return FALSE; }
BOOL CDlgPopup::OnPopupLButtonUp(CPoint) { return FALSE; }
BOOL CDlgPopup::OnPopupLButtonDblClk(CPoint) { return FALSE; }
BOOL CDlgPopup::OnPopupRButtonDown(CPoint) { return FALSE; }
BOOL CDlgPopup::OnPopupRButtonUp(CPoint) { return FALSE; }
BOOL CDlgPopup::OnPopupRButtonDblClk(CPoint) { return FALSE; }
BOOL CDlgPopup::OnPopupKeyDown(UINT, UINT, UINT) { return FALSE; }
BOOL CDlgPopup::OnPopupKeyUp(UINT, UINT, UINT) { return FALSE; }

BOOL CDlgPopup::AutoClose() {
  // Posted, not sent, so that the code that asked can finish before the window goes. Unlike
  // CloseWindow this answers TRUE even when there was no window to close.
  const BOOL posted = m_hWnd ? ::PostMessageW(m_hWnd, WM_CLOSE, 0, 0) : FALSE;
  m_bOpen = 0;
  (void)posted;
  return TRUE;
}

BOOL CDlgPopup::CloseWindow() {
  const BOOL posted = m_hWnd ? ::PostMessageW(m_hWnd, WM_CLOSE, 0, 0) : FALSE;
  m_bOpen = 0;
  return posted;
}

// The hot control follows a control that moved, appeared or went.
void CDlgPopup::FollowCursor() {
  if (!m_hWnd || !::IsWindowVisible(m_hWnd)) return;
  POINT cursor{};
  ::GetCursorPos(&cursor);
  ::ScreenToClient(m_hWnd, &cursor);
  OnMouseMove(0, CPoint(cursor));
}

CControlBase* CDlgPopup::SetControlRect(CControlBase* control, const CRect& rect) {
  if (!control) return nullptr;
  control->SetRect(rect);
  FollowCursor();
  return control;
}
CControlBase* CDlgPopup::SetControlRect(UINT id, const CRect& rect) { return SetControlRect(GetControlById(id), rect); }

CControlBase* CDlgPopup::SetControlVisible(CControlBase* control, BOOL visible) {
  if (!control) return nullptr;
  control->SetVisible(visible);
  FollowCursor();
  return control;
}
CControlBase* CDlgPopup::SetControlVisible(UINT id, BOOL visible) {
  return SetControlVisible(GetControlById(id), visible);
}

CControlBase* CDlgPopup::SetControlDisable(CControlBase* control, BOOL disable) {
  if (!control) return nullptr;
  control->SetDisable(disable);
  FollowCursor();
  return control;
}
CControlBase* CDlgPopup::SetControlDisable(UINT id, BOOL disable) {
  return SetControlDisable(GetControlById(id), disable);
}

void CDlgPopup::InvalidateControls() {
  for (CControlBase* area : m_vecArea) area->SetUpdate(FALSE);
  for (CControlBase* control : m_vecControl) control->SetUpdate(FALSE);
  if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CDlgPopup::OnTimer(UINT id) {
  if (id != m_uTimerId || !m_hWnd) return;
  for (CControlBase* control : DuiWeakSnapshot(m_vecControl))
    if (control) control->OnTimer();
}

// ---- reporting to the opener ----------------------------------------------------------------------

LRESULT CDlgPopup::SendMessageToParent(UINT msg, WPARAM wParam, LPARAM lParam) {
  CControlBase* owner = m_pOwnerControl;
  if (!owner) return 0;
  // m_uID names the receiver: a dialog or a popup that owns this one looks up its control with
  // that id, and any other owner gets the message itself. The call is direct, so the receiver may
  // close this popup while it runs; PostNcDestroy puts off the delete until the turn is over.
  if (owner->MatchClassName(u"dlg")) {
    if (auto* dialog = dynamic_cast<CDlgBase*>(static_cast<CDuiObject*>(owner))) {
      if (CControlBase* target = dialog->FindControlById(m_uID))
        return target->HandleControlMessage(m_uID, msg, wParam, lParam);
    }
    return 0;
  }
  if (owner->MatchClassName(u"popup")) {
    if (auto* popup = dynamic_cast<CDlgPopup*>(static_cast<CDuiObject*>(owner)))
      return popup->OnMessage(m_uID, msg, wParam, lParam);
    return 0;
  }
  return owner->HandleControlMessage(m_uID, msg, wParam, lParam);
}

BOOL CDlgPopup::PostMessageToParentWnd(UINT msg, WPARAM wParam, LPARAM lParam) {
  // The parent passed to Create, or its top-level window, is the owner of a WS_POPUP window and
  // not its parent, hence GW_OWNER.
  HWND parent = m_hWnd ? ::GetWindow(m_hWnd, GW_OWNER) : nullptr;
  if (!parent) return FALSE;
  return ::PostMessageW(parent, msg, wParam, lParam);
}

BOOL CDlgPopup::SendMessageToParentWnd(UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND parent = m_hWnd ? ::GetWindow(m_hWnd, GW_OWNER) : nullptr;
  if (!parent || !::IsWindow(parent)) return FALSE;
  ::SendMessageW(parent, msg, wParam, lParam);
  return TRUE;
}

// ---- window ---------------------------------------------------------------------------------------

BOOL CDlgPopup::CreatePopup(HWND parent, const CRect& screenRect, UINT messageId) {
  return Create(parent, screenRect.left, screenRect.top, screenRect.right, screenRect.bottom, messageId);
}

BOOL CDlgPopup::Create(HWND parent, int left, int top, int right, int bottom, UINT closeMessage) {
  if (m_hWnd) return FALSE;
  // CS_DBLCLKS brings the double-click messages. No brush is given, as the look comes from
  // DrawPopup.
  LPCWSTR className = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorW(nullptr, IDC_ARROW), nullptr, nullptr);
  m_nX = left;
  m_nY = top;
  m_uMessageID = closeMessage;
  // One missing side discards both: a width of 200 with a height of 0 in a rectangle of 150 by 80
  // gives 150 by 80.
  if (m_nWidth == 0 || m_nHeight == 0) {
    m_nWidth = right - left;
    m_nHeight = bottom - top;
  }
  DuiDpiScaleSize(m_nWidth, m_nHeight);
  DWORD exStyle = WS_EX_TOOLWINDOW;
  if (m_bTopMost) exStyle |= WS_EX_TOPMOST;
  // Without WS_VISIBLE the window starts hidden. If creation fails, MFC can still call
  // PostNcDestroy; m_bWindowOwnsObject is FALSE then, so the object stays with the caller, who
  // frees it as CDuiComboBox::OpenList does.
  if (!CreateEx(exStyle, className, u"", WS_POPUP, left, top, m_nWidth, m_nHeight, parent, nullptr)) return FALSE;
  // From here the window owns the object (deleted after WM_NCDESTROY).
  m_bWindowOwnsObject = TRUE;
  return TRUE;
}

void CDlgPopup::TellOwnerGone() {
  CControlBase* owner = m_pOwnerControl;
  if (!owner) return;
  // Cleared before the call, so that the owner is told once, even when the destructor comes here
  // again after PostNcDestroy.
  m_pOwnerControl = nullptr;
  if (auto* listener = dynamic_cast<IDuiPopupOwner*>(owner)) listener->OnPopupDestroyed(this);
}

void CDlgPopup::PostNcDestroy() {
  if (!m_bWindowOwnsObject || m_bDeleting) return;
  // The window is gone, but the popup's own code may still be running
  // below: a handler that one of its controls called opened a modal window,
  // and the menu closed in that window's loop when it lost the activation.
  // The popup and its controls leave everything now (their references read
  // null, the owner forgets the popup) and are freed when the turn is over.
  TellOwnerGone();
  for (const std::vector<CControlBase*>* list : {&m_vecControl, &m_vecArea})
    for (CControlBase* control : *list) control->RevokeTreeRefs();
  // When the delete runs, the destructor finds neither window nor owner and has only the children
  // left to free.
  DuiFreeAfterTurn(this, [this] { delete this; });
}

void CDlgPopup::RepaintNow() {
  if (!m_bCreated || !m_hWnd) return;
  HDC dc = ::GetDC(m_hWnd);
  DrawPopup(dc);
  ::ReleaseDC(m_hWnd, dc);
}

void CDlgPopup::DrawPopup(HDC target) {
  if (!m_bCreated || !m_hWnd) return;
  CRect client;
  ::GetClientRect(m_hWnd, &client);
  if (client.IsRectEmpty()) return;
  HDC memory = ::CreateCompatibleDC(target);
  HBITMAP bitmap = CreateDIB32(client);
  // Kept to be selected back at the end: a bitmap cannot be deleted while it is selected into a
  // DC.
  HGDIOBJ old = ::SelectObject(memory, bitmap);
  ::SetBkMode(memory, TRANSPARENT);
  CDC dc;
  dc.Attach(memory);

  if (Gdiplus::Image* image = m_pImage.get()) {
    Gdiplus::Graphics graphics(memory);
    if (m_nBackMode == 1) {
      DrawImageFrame(graphics, image, client, 0, 0, m_nImageWidth, m_nImageHeight, m_nFrameSize);
    } else if (m_nBackMode == 2) {
      DrawImageFrameEx(graphics, image, client, 0, 0, m_nImageWidth, m_nImageHeight, m_nWLT, m_nHLT, m_nWRB, m_nHRB);
    } else {
      graphics.DrawImage(image, Gdiplus::Rect(0, 0, m_nImageWidth, m_nImageHeight), 0, 0, m_nImageWidth,
                         m_nImageHeight, Gdiplus::UnitPixel);
    }
  } else if (!m_bNoFrame) {
    dc.FillSolidRect(client, kPopupFrameColor);
    // The body is one pixel smaller on each side, which leaves the frame: 100 by 50 gives a body
    // from (1,1) to (99,49).
    CRect body = client;
    body.DeflateRect(1, 1);
    dc.FillSolidRect(body, kPopupBodyColor);
  } else {
    dc.FillSolidRect(client, kPopupBodyColor);
  }

  DrawPopupBackground(dc, client);
  DrawPopupContent(dc, client);
  for (CControlBase* area : m_vecArea) area->Draw(dc, client);
  // List order is stacking order, which InvalidateRect relies on.
  for (CControlBase* control : m_vecControl) control->Draw(dc, client);

  ::SetWindowLongPtrW(m_hWnd, GWL_EXSTYLE, ::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE) | WS_EX_LAYERED);
  // UpdateLayeredWindow also places the window, so it is handed the position it has now.
  POINT position = client.TopLeft();
  ::ClientToScreen(m_hWnd, &position);
  SIZE size{client.Width(), client.Height()};
  POINT source{0, 0};
  // The low byte of m_nTranslucent fades the whole window, with 255 for no fading. It counts only
  // with ULW_ALPHA; with ULW_COLORKEY black pixels become see-through instead.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(m_nTranslucent & 0xFF), AC_SRC_ALPHA};
  DWORD flags = 0;
  if (m_nBackAlpha) flags = m_pImage ? ULW_ALPHA : ULW_COLORKEY;
  ::UpdateLayeredWindow(m_hWnd, target, &position, &size, memory, &source, RGB(0, 0, 0), &blend, flags);

  // dc must let go of the DC first, or its destructor would delete it a second time.
  dc.Detach();
  ::SelectObject(memory, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
}
