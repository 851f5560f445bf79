/*
 * Shows and edits text in a dialog control without a window of its own: the Windows text services
 * keep and draw the text, while this class feeds them messages and draws the frame and two
 * pictures around it. Attributes are stored first; OnInit then builds the host from them, and
 * SetControlRect gives it the space between the pictures. Messages reach the services through
 * TxSendMessage, which does nothing while there is no host. Mouse, focus and disable handlers keep
 * an edit state and a button state, which pick the picture frames to draw.
 */
#include "dui/advanced/rich_edit.h"

#include <string>

#include "dui/advanced/ime_keys.h"
#include "dui/advanced/rich_edit_host.h"
#include "dui/controls/image_text.h"
#include "dui/core/control_message.h"
#include "dui/core/draw_helpers.h"
#include "dui/core/dui_attributes.h"
#include "dui/core/dui_system.h"
#include "dui/core/dui_weak_ref.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/user/user.h"

namespace {

// Around the text: from the left picture, from the top and bottom, and
// before the picture button.
constexpr int kTextLeftGap = 6;
constexpr int kTextVerticalGap = 4;
constexpr int kTextRightGap = 3;
// The pictures' distance from the frame's left and right edges.
constexpr int kPictureGap = 2;
constexpr int kFrameCorner = 4;
constexpr UINT kF5 = 0x74;
constexpr UINT kOemKeys = 0x80;
constexpr WPARAM kOnButton = 1;
constexpr WPARAM kOnText = 2;

bool KeyHeld(int key) { return (::GetKeyState(key) & 0x8000) != 0; }

// Turns 0xAARRGGBB into a COLORREF, whose red is the low byte: 0xFF112233 becomes 0x00332211,
// without the alpha.
COLORREF RgbOf(DWORD argb) { return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF); }

}  // namespace

CDuiRichEdit::CDuiRichEdit(HWND hWnd, CDuiObject* parent) : CDuiPanel(hWnd, parent) { m_bTabStop = TRUE; }

CDuiRichEdit::~CDuiRichEdit() {
  // The caret lives on the dialog's window: it goes with the focus.
  if (m_bFocused) TxSendMessage(WM_KILLFOCUS, 0, 0, nullptr);
  if (CTxtWinHost* host = m_pHost) {
    // The member is cleared before the host is let go, so a call that comes back during the
    // teardown finds no services. DetachOwner precedes Release because the host is reference
    // counted and may outlive this control.
    m_pHost = nullptr;
    host->DetachOwner();
    host->Release();
  }
}

BOOL CDuiRichEdit::MatchClassName(LPCWSTR name) {
  return DuiClassName(name) == u"richedit" || CDuiPanel::MatchClassName(name);
}
LPCWSTR CDuiRichEdit::GetClassName() { return u"richedit"; }
LPCWSTR CDuiRichEdit::GetBaseClassName() { return CDuiPanel::GetClassName(); }

// ---- attributes ----------------------------------------------------------------------------------

HRESULT CDuiRichEdit::LoadFramedImage(const CString& text, FramedImage& target) {
  target = FramedImage{};
  std::unique_ptr<Gdiplus::Image> image(LoadImageText(text, m_bImageUseECM));
  if (!image) return E_FAIL;
  const int width = static_cast<int>(image->GetWidth());
  const int height = static_cast<int>(image->GetHeight());
  if (width <= 0 || height <= 0) return E_FAIL;
  // A strip at least three times as wide as high holds four pictures, any
  // other image square ones.
  target.frames = width >= 3 * height ? 4 : width / height;
  // A 96x16 image gives 4 frames of 24, a 32x16 image 2 frames of 16. A 10x16 image gives 10 / 16
  // = 0, raised to 1 here so that the division below is valid.
  if (target.frames < 1) target.frames = 1;
  target.frameWidth = width / target.frames;
  target.frameHeight = height;
  target.image = std::move(image);
  return S_OK;
}

HRESULT CDuiRichEdit::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  using Self = CDuiRichEdit;
  // The entries only store values or load pictures. CreateTextHost reads the style fields once, so
  // they have to be set before OnInit to shape the services.
  static constexpr DuiAttribute<Self> kAttributes[] = {
      {u"password", DuiBoolField<&Self::m_bPassword>, DuiResult::Loading},
      {u"multiline", DuiBoolField<&Self::m_bMultiline>, DuiResult::Loading},
      {u"wantreturn", DuiBoolField<&Self::m_bWantReturn>, DuiResult::Loading},
      {u"wantctrlreturn", DuiBoolField<&Self::m_bWantCtrlReturn>, DuiResult::Loading},
      {u"hscrollbar", DuiBoolField<&Self::m_bHScrollBar>, DuiResult::Loading},
      {u"vscrollbar", DuiBoolField<&Self::m_bVScrollBar>, DuiResult::Loading},
      {u"autohscroll", DuiBoolField<&Self::m_bAutoHScroll>, DuiResult::Loading},
      {u"autovscroll", DuiBoolField<&Self::m_bAutoVScroll>, DuiResult::Loading},
      {u"readonly", DuiBoolField<&Self::m_bReadOnly>, DuiResult::Loading},
      {u"rich", DuiBoolField<&Self::m_bRich>, DuiResult::Loading},
      {u"wordwrap", DuiBoolField<&Self::m_bWordWrap>, DuiResult::Loading},
      {u"file", DuiExpandedTextField<&Self::m_strFile>, DuiResult::Loading},
      {u"maxchar", DuiIntField<&Self::m_nMaxChar>, DuiResult::Loading},
      {u"startchar", DuiIntField<&Self::m_nStartChar>, DuiResult::Loading},
      {u"endchar", DuiIntField<&Self::m_nEndChar>, DuiResult::Loading},
      {u"crtext", [](Self& self, const CString& text, BOOL) { self.m_clrText = ParseColor(text, 0); },
       DuiResult::Loading},
      {u"left-image", [](Self& self, const CString& text, BOOL) { return self.LoadFramedImage(text, self.m_left); },
       DuiResult::Loading},
      {u"small-image",
       [](Self& self, const CString& text, BOOL) { return self.LoadFramedImage(text, self.m_small); },
       DuiResult::Loading},
      // Accepted; it filters nothing.
      {u"number", [](Self&, const CString&, BOOL) {}, DuiResult::Loading},
  };
  return DuiSetAttribute<CDuiPanel>(*this, kAttributes, name, value, loading);
}

// ---- the text services ---------------------------------------------------------------------------

BOOL CDuiRichEdit::OnInit() {
  CreateTextHost();
  // SetControlRect may have run before there was a host, so the stored text rectangle is handed
  // over now.
  if (m_pHost) m_pHost->SetClientRect(m_rcText);
  return CDuiPanel::OnInit();
}

void CDuiRichEdit::CreateTextHost() {
  if (m_pHost) return;
  DWORD style = ES_MULTILINE;
  if (m_bVScrollBar) style |= WS_VSCROLL | ES_DISABLENOSCROLL;
  if (m_bHScrollBar) style |= WS_HSCROLL | ES_DISABLENOSCROLL;
  if (m_bAutoVScroll) style |= ES_AUTOVSCROLL;
  if (m_bAutoHScroll) style |= ES_AUTOHSCROLL;
  if (!m_bMultiline) style &= ~ES_MULTILINE;
  if (m_bReadOnly) style |= ES_READONLY;
  if (m_bPassword) style |= ES_PASSWORD;
  if (m_uAlignment == kDuiAlignCenter) style |= ES_CENTER;
  else if (m_uAlignment == kDuiAlignRight) style |= ES_RIGHT;
  m_dwStyle = style;

  auto* host = new CTxtWinHost(this);
  if (!host->Init(style, m_bRich, m_nMaxChar)) {
    // Without the services the control draws its frame and takes no typing.
    host->DetachOwner();
    // m_pHost is still null here, so the rest of the class sees no services: TxSendMessage returns
    // 1 and DrawControl stops after the pictures.
    host->Release();
    return;
  }
  // Set before the messages below, because TxSendMessage reaches the services through m_pHost.
  m_pHost = host;
  host->SetTransparent(true);
  LRESULT options = 0;
  TxSendMessage(EM_GETLANGOPTIONS, 0, 0, &options);
  // The other language options are kept. Without IMF_AUTOFONT the services do not switch fonts by
  // themselves when the keyboard layout changes.
  options = (options & ~static_cast<LRESULT>(IMF_AUTOFONT)) | IMF_AUTOKEYBOARD | IMF_DUALFONT;
  TxSendMessage(EM_SETLANGOPTIONS, 0, options, nullptr);
  host->SetInPlaceActive(SUCCEEDED(host->GetTextServices()->OnTxInPlaceActivate(nullptr)));
  host->SetRichText(m_bRich != FALSE);
  host->SetWordWrap(m_bWordWrap != FALSE);
  host->SetColor(RgbOf(m_clrText.GetColor()));
  host->SetMaxLength(static_cast<DWORD>(m_nMaxChar < 1 ? kDefaultMaxChar : m_nMaxChar));
  host->SetFont(m_strFont, m_nFontWidth, m_fontStyle);
  LoadTextFile();
  // The selection comes last because LoadTextFile replaces the text and moves the selection, and
  // the positions count within the loaded text.
  CHARRANGE range{m_nStartChar, m_nEndChar};
  TxSendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range), nullptr);
  m_bCreated = TRUE;
}

void CDuiRichEdit::LoadTextFile() {
  if (m_strFile.IsEmpty()) return;
  BYTE* buffer = nullptr;
  DWORD size = 0;
  // The skin-file search keeps to the program folder.
  if (!DuiSystem::Instance()->LoadFileToBuffer(m_strFile, buffer, size)) {
    DuiSystem::LogEvent(4, u"CDuiRichEdit file %s not found", m_strFile.GetString());
    return;
  }
  // UTF-16LE: a byte-order mark is skipped, an odd last byte dropped.
  size_t from = size >= 2 && buffer[0] == 0xFF && buffer[1] == 0xFE ? 2 : 0;
  std::u16string text;
  text.reserve((size - from) / 2 + 1);
  for (; from + 1 < size; from += 2) text += static_cast<char16_t>(buffer[from] | (buffer[from + 1] << 8));
  delete[] buffer;
  // The range 0 to -1 selects the whole text, so the replacement leaves nothing of the old.
  // EM_REPLACESEL reads up to the first null character, and its wParam of 0 means the change
  // cannot be undone.
  CHARRANGE all{0, -1};
  TxSendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&all), nullptr);
  TxSendMessage(EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text.c_str()), nullptr);
}

BOOL CDuiRichEdit::HasTextServices() const { return m_pHost && m_pHost->GetTextServices(); }

LRESULT CDuiRichEdit::TxSendMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  ITextServices* services = m_pHost ? m_pHost->GetTextServices() : nullptr;
  // Without services the result is not written, so callers start it with a defined value.
  if (!services) return 1;
  if (msg == WM_KEYDOWN && wParam == VK_RETURN) {
    // Enter needs wantreturn, and with Ctrl held wantctrlreturn as well; otherwise it is
    // swallowed. When allowed it becomes WM_CHAR, which works because VK_RETURN, 0x0D, is also the
    // carriage return character.
    if (!m_bWantReturn || (KeyHeld(VK_CONTROL) && !m_bWantCtrlReturn)) return 0;
    msg = WM_CHAR;
  }
  LRESULT ignored = 0;
  return services->TxSendMessage(msg, wParam, lParam, result ? result : &ignored);
}

void CDuiRichEdit::OnTxNotify(DWORD code, void* data) {
  // Passes on one range of rich edit notifications, less three codes. The data must start with an
  // NMHDR, since the header is filled in place below.
  if (!data || code < 0x700 || code > 0x70C || code == EN_REQUESTRESIZE || code == 0x705 || code == 0x707) return;
  HWND owner = m_hWnd;
  if (!owner || !::IsWindow(owner)) return;
  auto* header = static_cast<NMHDR*>(data);
  header->hwndFrom = owner;
  header->idFrom = static_cast<UINT_PTR>(::GetWindowLongW(owner, GWL_ID));
  header->code = code;
  ::SendMessageW(owner, WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header));
}

BOOL CDuiRichEdit::OnTextInput(const CString& text) {
  if (!HasTextServices() || m_bIsDisable || !IsControlVisible()) return FALSE;
  // Each UTF-16 unit is a WM_CHAR of its own. The Enter rule in TxSendMessage looks at WM_KEYDOWN,
  // so a carriage return in the text is not held back by wantreturn.
  for (int i = 0; i < text.GetLength(); ++i) TxSendMessage(WM_CHAR, text[i], 0, nullptr);
  return TRUE;
}

CString CDuiRichEdit::GetText() {
  LRESULT length = 0;
  TxSendMessage(WM_GETTEXTLENGTH, 0, 0, &length);
  if (length <= 0 || !HasTextServices()) return CString();
  // One unit more for the terminator: a length of 5 needs a buffer of 6, and WM_GETTEXT then
  // reports 5 copied, which the resize below keeps.
  std::u16string buffer(static_cast<size_t>(length) + 1, u'\0');
  LRESULT copied = 0;
  TxSendMessage(WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()), &copied);
  buffer.resize(static_cast<size_t>(copied));
  return CString(buffer.c_str());
}

void CDuiRichEdit::SetControlTitle(const CString& title) {
  m_strTitle = title;
  if (!m_pHost) return;
  CHARRANGE all{0, -1};
  TxSendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&all), nullptr);
  TxSendMessage(EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(title.GetString()), nullptr);
}

// ---- layout, focus and states --------------------------------------------------------------------

void CDuiRichEdit::SetControlRect(const CRect& rect) {
  m_rc = rect;
  // With rect 0,0,200,30 and both pictures 16 wide the text gets 22,4,181,26. The rectangle is
  // worked out only here, so a picture loaded later moves the text at the next call.
  m_rcText = CRect(rect.left + m_left.frameWidth + kTextLeftGap, rect.top + kTextVerticalGap,
                   rect.right - m_small.frameWidth - kTextRightGap, rect.bottom - kTextVerticalGap);
  if (m_pHost) m_pHost->SetClientRect(m_rcText);
}

void CDuiRichEdit::SetControlWndVisible(BOOL) {}

void CDuiRichEdit::SetControlDisable(BOOL disable) {
  // Both sides are negated so that any nonzero BOOL counts as the same true value.
  if (!m_bIsDisable == !disable) return;
  CDuiPanel::SetControlDisable(disable);
  m_nEditState = m_nButtonState = disable ? Disabled : (m_bFocused ? Pressed : Normal);
  RedrawRect(m_rc, FALSE);
  if (m_pHost) m_pHost->SetDisabled(disable != FALSE);
}

BOOL CDuiRichEdit::SetControlFocus(BOOL focus) {
  CDuiPanel::SetControlFocus(focus);
  const int oldEdit = m_nEditState, oldButton = m_nButtonState;
  m_bFocused = focus ? TRUE : FALSE;
  // Pressed is also the focused look; the mouse handlers leave it alone while m_bFocused is set.
  m_nEditState = m_nButtonState = focus ? Pressed : Normal;
  if (m_pHost && m_pHost->GetTextServices()) {
    ITextServices* services = m_pHost->GetTextServices();
    m_pHost->SetInPlaceActive(SUCCEEDED(services->OnTxInPlaceActivate(nullptr)));
    TxSendMessage(focus ? WM_SETFOCUS : WM_KILLFOCUS, 0, 0, nullptr);
  }
  if (m_nEditState != oldEdit || m_nButtonState != oldButton) RedrawRect(m_rc, FALSE);
  return TRUE;
}

// The area must match where DrawControl puts the picture. With m_rc 0,0,200,30 and a 16x16 frame
// it is 182,7,198,23.
CRect CDuiRichEdit::SmallButtonRect() const {
  const int left = m_rc.right - m_small.frameWidth - kPictureGap;
  const int top = m_rc.top + (m_rc.Height() - m_small.frameHeight) / 2;
  return CRect(left, top, left + m_small.frameWidth, top + m_small.frameHeight);
}

// Callers save both states before changing them, so the control repaints only on a real change and
// the result tells whether it did.
BOOL CDuiRichEdit::RepaintIfChanged(int oldEdit, int oldButton) {
  if (m_nEditState == oldEdit && m_nButtonState == oldButton) return FALSE;
  UpdateControl();
  return TRUE;
}

BOOL CDuiRichEdit::OnControlMouseMove(UINT, CPoint point) {
  if (m_bIsDisable) return FALSE;
  const int oldEdit = m_nEditState, oldButton = m_nButtonState;
  if (m_rc.PtInRect(point)) {
    if (m_nEditState != Pressed) m_nEditState = Hover;
    if (m_small.image && SmallButtonRect().PtInRect(point)) {
      if (m_nButtonState != Pressed) m_nButtonState = Hover;
    } else if (!m_bFocused) {
      m_nButtonState = Normal;
    }
  } else if (!m_bFocused) {
    m_nEditState = m_nButtonState = Normal;
  }
  return RepaintIfChanged(oldEdit, oldButton);
}

BOOL CDuiRichEdit::OnControlLButtonDown(UINT, CPoint point) {
  if (m_bIsDisable || !m_rc.PtInRect(point)) return FALSE;
  const int oldEdit = m_nEditState, oldButton = m_nButtonState;
  const bool onButton = m_small.image && SmallButtonRect().PtInRect(point);
  // Both parts look pressed wherever the press falls; wParam tells the receiver which part was
  // hit.
  m_nEditState = m_nButtonState = Pressed;
  // The receiver may destroy this control, so after the message members are read only if the weak
  // reference still holds.
  const DuiWeakRef<CDuiRichEdit> alive(this);
  SendMessage(CTRL_MSG_EDIT_CLICK, onButton ? kOnButton : kOnText, kEditClickDown);
  if (!alive) return TRUE;
  return RepaintIfChanged(oldEdit, oldButton);
}

BOOL CDuiRichEdit::OnControlLButtonUp(UINT, CPoint point) {
  if (m_bIsDisable) return FALSE;
  const int oldEdit = m_nEditState, oldButton = m_nButtonState;
  if (!m_rc.PtInRect(point)) {
    // A release outside sends no click message; it only puts the look back, unless the focus holds
    // it.
    if (!m_bFocused) m_nEditState = m_nButtonState = Normal;
    return RepaintIfChanged(oldEdit, oldButton);
  }
  const bool onButton = m_small.image && SmallButtonRect().PtInRect(point);
  if (!m_bFocused) m_nEditState = m_nButtonState = Hover;
  const DuiWeakRef<CDuiRichEdit> alive(this);
  SendMessage(CTRL_MSG_EDIT_CLICK, onButton ? kOnButton : kOnText, kEditClickUp);
  if (!alive) return TRUE;
  return RepaintIfChanged(oldEdit, oldButton);
}

// ---- keys ----------------------------------------------------------------------------------------

BOOL CDuiRichEdit::OnControlKeyDown(UINT key, UINT, UINT) {
  if (!IsFocusControl()) return FALSE;
  HKL layout = ::GetKeyboardLayout(0);
  const bool functionKey = IsFunctionKey(key);
  // With a Simplified Chinese input method active, function keys and codes with bit 0x80 set, such
  // as 0xBC for the comma, are left unhandled here, while letters such as 0x41 go on.
  if (LOWORD(reinterpret_cast<ULONG_PTR>(layout)) == kLangChineseSimplified && ::ImmIsIME(layout) &&
      ::ImmGetDescriptionW(layout, nullptr, 0) > 0 && (functionKey || (key & kOemKeys)))
    return FALSE;
  const DuiWeakRef<CDuiRichEdit> alive(this);
  if (functionKey) {
    TxSendMessage(WM_KEYDOWN, key, 0, nullptr);
    if (key == kF5 && alive && m_hWnd) {
      MSG message{m_hWnd, WM_CHAR, kF5, 0, 0, {0, 0}};
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
    return FALSE;
  }
  TxSendMessage(WM_KEYDOWN, key, 0, nullptr);
  // Enter ends here because TxSendMessage has already turned it into WM_CHAR or swallowed it.
  if (!alive || key == VK_RETURN) return TRUE;
  // The character the keyboard gives for the key in the present Shift,
  // Caps Lock and Ctrl state; keys without one type nothing.
  BYTE state[256] = {};
  ::GetKeyboardState(state);
  WCHAR chars[4] = {};
  const int count = ::ToUnicode(key, 0, state, chars, 4, 0);
  // ToUnicode gives 0 for a key without a character and a negative count for a dead key; the loop
  // runs for neither.
  for (int i = 0; i < count; ++i) {
    // Ctrl+C gives 0x03 and Escape 0x1B; such control characters are not typed, as the WM_KEYDOWN
    // above has already carried the key.
    if (chars[i] < 0x20 || chars[i] == 0x7F) continue;
    TxSendMessage(WM_CHAR, chars[i], 0, nullptr);
  }
  return TRUE;
}

// ---- drawing -------------------------------------------------------------------------------------

void CDuiRichEdit::DrawControl(CDC& dc, CRect rcUpdate) {
  {
    // The block ends the Graphics object before TxDraw uses the same DC, so GDI+ output is not
    // mixed with the text drawing.
    Gdiplus::Graphics graphics(dc.m_hDC);
    if (m_pImage && m_nPicWidth > 0)
      DrawImageFrame(graphics, m_pImage.get(), m_rc, m_nEditState * m_nPicWidth, 0, m_nPicWidth, m_nPicHeight,
                     kFrameCorner);
    auto drawPicture = [&](const FramedImage& picture, int left) {
      if (!picture.image) return;
      // A picture with fewer frames than states shows its first one: with 2 frames, state 2 falls
      // back to frame 0.
      const int frame = m_nButtonState < picture.frames ? m_nButtonState : 0;
      const int top = m_rc.top + (m_rc.Height() - picture.frameHeight) / 2;
      graphics.DrawImage(picture.image.get(), Gdiplus::Rect(left, top, picture.frameWidth, picture.frameHeight),
                         frame * picture.frameWidth, 0, picture.frameWidth, picture.frameHeight, Gdiplus::UnitPixel);
    };
    drawPicture(m_left, m_rc.left + kPictureGap);
    drawPicture(m_small, m_rc.right - m_small.frameWidth - kPictureGap);
  }
  ITextServices* services = m_pHost ? m_pHost->GetTextServices() : nullptr;
  CRect overlap;
  // The text is drawn only when the update area touches the control; the frame and pictures above
  // do not depend on it.
  if (!services || !overlap.IntersectRect(&rcUpdate, &m_rc)) return;
  const RECTL bounds{m_rcText.left, m_rcText.top, m_rcText.right, m_rcText.bottom};
  services->TxDraw(DVASPECT_CONTENT, 0, nullptr, nullptr, dc.m_hDC, nullptr, &bounds, nullptr, &rcUpdate, nullptr, 0,
                   TXTVIEW_ACTIVE);
}
