/*
 * Runs a text field that paints itself from plain fields and puts a native edit window over its
 * text area while the user types. Attributes fill the fields, SetControlRect derives the text area
 * from the rectangle and the image widths, and both DrawControl and NativePlacement start from
 * that area. m_strTitle is the text that gets painted: typing comes back into it through
 * OnNativeTextChange, and SetControlTitle pushes a new title out to the window. Mouse and focus
 * handlers note the two look states on entry, change them, and let RepaintIfChanged decide about a
 * repaint. Messages to the handler may delete the control, so the input methods hold a weak
 * reference across them.
 */
#include "dui/controls/dui_edit.h"

#include <string>

#include "dui/controls/edit_filter.h"
#include "dui/controls/image_text.h"
#include "dui/controls/native_edit.h"
#include "dui/core/draw_helpers.h"
#include "dui/core/dui_attributes.h"
#include "dui/core/dui_layout_json.h"

namespace {

// The background strip is a nine-grid with corners this wide.
constexpr int kFrameCorner = 4;
// The native window is this tall; a single-line one is centred on it.
constexpr int kNativeHeight = 24;
constexpr BYTE kNativeCharSet = 134;
constexpr BYTE kNativePitchAndFamily = 32;

// Compares exact words, so an empty or unknown value means left. NativeStyle tests the same two
// words; a new alignment has to go into both, or the text jumps when the native window appears
// over it.
Gdiplus::StringAlignment AlignmentOf(const CString& align) {
  if (align == u"center") return Gdiplus::StringAlignmentCenter;
  if (align == u"right") return Gdiplus::StringAlignmentFar;
  return Gdiplus::StringAlignmentNear;
}

}  // namespace

CDuiEdit::CDuiEdit(HWND hWnd, CDuiObject* parent) : CControlBaseFont(hWnd, parent) {
  m_bTabStop = TRUE;
  // One cell per ImageState value, 0 to 3: DrawControl multiplies the cell width by m_nBackState
  // to find its cell in the strip.
  SetImageCount(4);
  m_rc = CRect();
}

CDuiEdit::~CDuiEdit() {
  // The window goes before the font: it was given m_fontNative by SetFont and goes on using that
  // handle without owning it.
  DestroyNativeEdit();
  DestroyNativeFont();
}

BOOL CDuiEdit::MatchClassName(LPCWSTR name) {
  return DuiClassName(name) == u"edit" || CControlBaseFont::MatchClassName(name);
}
LPCWSTR CDuiEdit::GetClassName() { return u"edit"; }
LPCWSTR CDuiEdit::GetBaseClassName() { return CControlBaseFont::GetClassName(); }

HRESULT CDuiEdit::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  using Self = CDuiEdit;
  // The lambdas capture nothing and receive the control as `self`, so one constant table serves
  // all edits.
  static constexpr DuiAttribute<Self> kAttributes[] = {
      {u"password",
       [](Self& self, const CString& text, BOOL) {
         // Only a true value touches m_bSecretInput. Setting password to false later unmasks the
         // text, but HoldsSecretInput() goes on answering true.
         self.m_bPassword = ParseBoolAttribute(text);
         if (self.m_bPassword) self.m_bSecretInput = TRUE;
       },
       DuiResult::One},
      {u"multiline", DuiBoolField<&Self::m_bMultiline>, DuiResult::One},
      {u"wantreturn", DuiBoolField<&Self::m_bWantReturn>, DuiResult::One},
      {u"autohscroll", DuiBoolField<&Self::m_bAutoHScroll>, DuiResult::One},
      {u"autovscroll", DuiBoolField<&Self::m_bAutoVScroll>, DuiResult::One},
      {u"hscroll", DuiBoolField<&Self::m_bHScroll>, DuiResult::One},
      {u"vscroll", DuiBoolField<&Self::m_bVScroll>, DuiResult::One},
      {u"number", DuiBoolField<&Self::m_bNumber>, DuiResult::One},
      {u"readonly", DuiBoolField<&Self::m_bReadOnly>, DuiResult::One},
      {u"maxchar", DuiIntField<&Self::m_nMaxChar>, DuiResult::One},
      {u"left-image",
       [](Self& self, const CString& text, BOOL loading) { return self.OnAttributeLeftImage(text, loading); },
       DuiResult::Loading},
      {u"right-image",
       [](Self& self, const CString& text, BOOL loading) { return self.OnAttributeRightImage(text, loading); },
       DuiResult::Loading},
      {u"small-image",
       [](Self& self, const CString& text, BOOL loading) { return self.OnAttributeSmallImage(text, loading); },
       DuiResult::Loading},
      {u"crtext", [](Self& self, const CString& text, BOOL) { self.m_clrText = ParseColor(text); }, DuiResult::One},
      {u"crback", DuiSetColorField<&Self::m_clrBack, &Self::m_bBackColorSet>, DuiResult::Loading},
      {u"crtip", [](Self& self, const CString& text, BOOL) { self.m_clrTip = ParseColor(text); }, DuiResult::One},
      {u"editalign", DuiExpandedTextField<&Self::m_strAlign>, DuiResult::One},
      {u"editauction", DuiExpandedTextField<&Self::m_strAuction>, DuiResult::One},
      {u"smallImg-click", DuiBoolField<&Self::m_bSmallImageClickMode>, DuiResult::One},
      {u"filter",
       [](Self& self, const CString& text, BOOL) -> HRESULT {
         // A negative number stands for an unknown name; the filter set before then stays in
         // force.
         const int filter = EditFilterFromName(text);
         if (filter < 0) return E_FAIL;
         self.m_nFilter = filter;
         return S_OK;
       },
       DuiResult::Zero},
      {u"selfont", DuiBoolField<&Self::m_bLargerFont>, DuiResult::One},
      {u"select_all", DuiBoolField<&Self::m_bSelectAll>, DuiResult::One},
  };
  return DuiSetAttribute<CControlBaseFont>(*this, kAttributes, name, value, loading);
}

// ---- side images ------------------------------------------------------------

HRESULT CDuiEdit::LoadSideImage(SideImage& side, const CString& value, BOOL) {
  // `side` is not touched until the new picture has loaded, so a value that fails leaves the
  // earlier image and its cells in place.
  CString resolved;
  if (!ResolveImageText(value, resolved)) return E_FAIL;
  Gdiplus::Image* image = LoadImageText(resolved, m_bImageUseECM);
  if (!image) return E_FAIL;
  // The SideImage owns the picture from here and deletes the one it held. The raw pointer stays
  // good for reading the size below.
  side.image.reset(image);
  const int width = static_cast<int>(image->GetWidth());
  const int height = static_cast<int>(image->GetHeight());
  // The number of cells follows from the shape. Up to a ratio below 3 the cells are square: 40x20
  // gives 40 / 20 = 2 cells of 20x20. The height test comes first because it keeps the division
  // from dividing by zero.
  if (height > 0 && width / height < 3) {
    side.cellWidth = height;
    side.cellHeight = height;
    side.cellCount = width / height;
  } else {
    // A wide strip holds one cell for each of the four states: 120x20 gives four cells of 30x20. A
    // width below 4 gives cell width 0, which DrawSideImage skips.
    side.cellWidth = width / 4;
    side.cellHeight = height;
    side.cellCount = 4;
  }
  return S_OK;
}

HRESULT CDuiEdit::OnAttributeLeftImage(const CString& value, BOOL loading) {
  // The text area does not move yet: SetControlRect reads the cell width the next time it runs.
  return LoadSideImage(m_left, value, loading);
}

HRESULT CDuiEdit::OnAttributeRightImage(const CString& value, BOOL loading) {
  return LoadSideImage(m_right, value, loading);
}

HRESULT CDuiEdit::OnAttributeSmallImage(const CString& value, BOOL loading) {
  const HRESULT result = LoadSideImage(m_small, value, loading);
  // Leaves the button flag alone along with the old picture. Past this point m_small.image is set,
  // which the click mode below relies on.
  if (result == E_FAIL) return result;
  // The mode is read at the moment the picture loads, so "smallImg-click" has to be set before
  // "small-image" to have an effect on it.
  if (m_bSmallImageClickMode) {
    // One picture used as a button.
    m_small.cellWidth = static_cast<int>(m_small.image->GetWidth());
    m_small.cellHeight = static_cast<int>(m_small.image->GetHeight());
    // With a count of 1, DrawSideImage falls back to cell 0 for the other states, so the button
    // keeps one look.
    m_small.cellCount = 1;
    m_bSmallImageClick = TRUE;
  } else {
    // Four cells mean a look for each state, hence a button. With fewer the picture is decoration,
    // and a press on it counts as a press on the text.
    m_bSmallImageClick = m_small.cellCount == 4;
  }
  return result;
}

// Draws the cell for the image state at its own width, but stretched or squeezed to `height`,
// which may differ from the cell's.
void CDuiEdit::DrawSideImage(Gdiplus::Graphics& graphics, const SideImage& side, int x, int y, int height) {
  if (!side.image || side.cellWidth <= 0) return;
  // A picture with fewer cells than states shows its first one: with 2 cells, state 2 (active)
  // fails 2 < 2 and gives cell 0. With 4 cells of 16, state 3 reads from x = 48.
  const int cell = m_nImageState < side.cellCount ? m_nImageState : 0;
  graphics.DrawImage(side.image.get(), Gdiplus::Rect(x, y, side.cellWidth, height), cell * side.cellWidth, 0,
                     side.cellWidth, side.cellHeight, Gdiplus::UnitPixel);
}

// ---- drawing ----------------------------------------------------------------

void CDuiEdit::DrawControl(CDC& dc, CRect) {
  // Painting goes from back to front: strip, back colour, side images, text. The update rectangle
  // is ignored and the whole control is drawn.
  Gdiplus::Graphics graphics(dc.m_hDC);
  if (Gdiplus::Image* strip = GetImage(); strip && GetPictureWidth() > 0) {
    // The source starts at cell width times background state: with cells 30 wide, state 2 reads
    // from x = 60.
    DrawImageFrame(graphics, strip, m_rc, GetPictureWidth() * m_nBackState, 0, GetPictureWidth(), GetPictureHeight(),
                   kFrameCorner);
  }
  // The fill stays 2 pixels inside the control, so the edge of the strip remains visible as a
  // border around the colour.
  if (m_bBackColorSet) {
    Gdiplus::SolidBrush brush(Gdiplus::Color(m_clrBack.GetColor()));
    graphics.FillRectangle(&brush, m_rc.left + 2, m_rc.top + 2, m_rc.Width() - 4, m_rc.Height() - 4);
  }
  // Centred by height: a 16 high cell in a 30 high control starts (30 - 16) / 2 = 7 below the top.
  DrawSideImage(graphics, m_left, m_rc.left + 4, m_rc.top + (m_rc.Height() - m_left.cellHeight) / 2, m_left.cellHeight);
  DrawSideImage(graphics, m_right, m_rc.right - m_right.cellWidth - 10,
                m_rc.top + (m_rc.Height() - m_right.cellHeight) / 2, m_right.cellHeight);
  if (m_small.image) {
    const int band = m_rc.Height() - 4;
    const int h = m_small.cellHeight;
    // A picture higher than the band starts at the band's top and is squeezed into it: in a 30
    // high control the band is 26, so a 40 high cell is drawn 26 high.
    const int y = m_rc.top + 2 + (band < h ? 0 : (band - h) / 2);
    const int rest = m_rc.bottom - 2 - y;
    const int drawn = rest - (rest < h ? 0 : (rest - h) / 2);
    DrawSideImage(graphics, m_small, m_rc.right - m_small.cellWidth - 2, y, drawn);
  }

  Gdiplus::FontFamily family(m_strFont.GetString());
  const int size = m_nFontWidth + (m_bLargerFont ? 2 : 0);
  Gdiplus::Font font(&family, static_cast<Gdiplus::REAL>(size), m_fontStyle, Gdiplus::UnitPixel);
  graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
  Gdiplus::StringFormat format;
  format.SetAlignment(AlignmentOf(m_strAlign));
  if (m_bMultiline) {
    format.SetLineAlignment(Gdiplus::StringAlignmentNear);
  } else {
    format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
    // GDI+ leaves trailing spaces out of the measured width by default. Counting them keeps spaces
    // just typed from being lost when the line is centred or right-aligned.
    format.SetFormatFlags(Gdiplus::StringFormatFlagsNoWrap | Gdiplus::StringFormatFlagsMeasureTrailingSpaces);
  }
  // The top moves down 2 and the height shrinks by 2, so the bottom edge stays that of m_rcText.
  const Gdiplus::RectF layout(static_cast<Gdiplus::REAL>(m_rcText.left), static_cast<Gdiplus::REAL>(m_rcText.top + 2),
                              static_cast<Gdiplus::REAL>(m_rcText.Width()),
                              static_cast<Gdiplus::REAL>(m_rcText.Height() - 2));
  if (!m_strTitle.IsEmpty()) {
    // One star per UTF-16 unit, in a copy made for drawing; m_strTitle keeps the real text.
    const CString shown = m_bPassword ? CString(u'*', m_strTitle.GetLength()) : m_strTitle;
    Gdiplus::SolidBrush brush(Gdiplus::Color(m_clrText.GetColor()));
    graphics.DrawString(shown.GetString(), shown.GetLength(), &font, layout, &format, &brush);
  } else if (!m_strTooltip.IsEmpty()) {
    Gdiplus::SolidBrush brush(Gdiplus::Color(m_clrTip.GetColor()));
    graphics.DrawString(m_strTooltip.GetString(), m_strTooltip.GetLength(), &font, layout, &format, &brush);
  }
}

// ---- geometry ---------------------------------------------------------------

void CDuiEdit::SetControlRect(const CRect& rect) {
  // Compared before m_rc is overwritten. The text area below is worked out even for an equal
  // rectangle, so images loaded since the last call get their room.
  const bool changed = rect != m_rc;
  m_rc = rect;
  // For a control 0,0 to 200,30 with a left cell 16 wide and a small image 20 wide, the text area
  // is 22,4 to 177,26.
  m_rcText = CRect(rect.left + m_left.cellWidth + 6, rect.top + 4, rect.right - m_small.cellWidth - 3,
                   rect.bottom - 4);
  // Even a pure move drops the native window; the next ShowNativeEdit makes one at the new place.
  // The text is not lost, as m_strTitle has followed the typing.
  if (changed && m_pEdit) DestroyNativeEdit();
}

// The place where a pointer counts as on the small image: centred and 2 pixels off the right edge.
// A 20x16 cell in a control 0,0 to 200,30 gives 178,7 to 198,23.
CRect CDuiEdit::GetSmallImageRect() const {
  const int top = m_rc.top + (m_rc.Height() - m_small.cellHeight) / 2;
  return CRect(m_rc.right - m_small.cellWidth - 2, top, m_rc.right - 2, top + m_small.cellHeight);
}

BOOL CDuiEdit::IsOnSmallImage(CPoint point) const {
  return m_small.image && GetSmallImageRect().PtInRect(point);
}

// Answers 1 when the pointer's place and the image state disagree: on the small image while the
// look is normal, or off it while the look is not. An active edit answers 0, since hovering does
// not change its image state.
int CDuiEdit::HitTestInnerPart(CPoint point) {
  if (m_nImageState == ImageActive) return 0;
  const bool onSmall = IsOnSmallImage(point);
  return ((!onSmall && m_nImageState != ImageNormal) || (onSmall && m_nImageState == ImageNormal)) ? 1 : 0;
}

BOOL CDuiEdit::RepaintIfChanged(int oldImage, int oldBack) {
  // The old values must be taken before the caller changes anything, or the comparison finds no
  // difference.
  if (oldImage == m_nImageState && oldBack == m_nBackState) return FALSE;
  UpdateControl(TRUE);
  return TRUE;
}

// ---- the native window ------------------------------------------------------

CRect CDuiEdit::NativePlacement() {
  CRect rect = m_rcText;
  if (m_bMultiline) {
    rect.top += 2;
  } else {
    rect.top += (m_rc.Height() - kNativeHeight) / 2;
    if (m_nFontWidth > 12) rect.top -= 1;
  }
  // A parent that is not a control makes the cast null, and the rectangle then stays as it is.
  if (auto* parent = dynamic_cast<CControlBase*>(m_pParent)) {
    // A scrolling panel moves the point by its scroll offset.
    CPoint corner = rect.TopLeft();
    parent->TransformPoint(corner);
    if (corner != rect.TopLeft()) rect.OffsetRect(corner.x - rect.left, corner.y - rect.top);
  }
  return rect;
}

// Read when the window is created, so a change to one of these attributes shows up only in the
// next native window.
DWORD CDuiEdit::NativeStyle() const {
  DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
  if (m_bWantReturn) style |= ES_WANTRETURN;
  if (m_bMultiline) style |= ES_MULTILINE;
  if (m_bAutoHScroll) style |= ES_AUTOHSCROLL;
  if (m_bAutoVScroll) style |= ES_AUTOVSCROLL;
  // This style stops other characters from being typed; it does not stop them from being pasted.
  if (m_bNumber) style |= ES_NUMBER;
  if (m_bReadOnly) style |= ES_READONLY;
  if (m_strAlign == u"center") style |= ES_CENTER;
  else if (m_strAlign == u"right") style |= ES_RIGHT;
  return style;
}

// Makes or re-places the native window and gives it the focus. Filling a new window can run the
// handler, so a caller that goes on afterwards needs its own weak reference.
void CDuiEdit::ShowNativeEdit() {
  // A read-only or disabled edit gets no window here and goes on being painted by DrawControl.
  if (m_bReadOnly || m_bIsDisable) return;
  const CRect placement = NativePlacement();
  if (m_pEdit) {
    m_pEdit->ShowWindow(SW_SHOWNOACTIVATE);
    CRect now;
    m_pEdit->GetWindowRect(&now);
    if (HWND parent = ::GetParent(m_pEdit->m_hWnd)) {
      // GetWindowRect answers in screen coordinates while the placement is in the parent's client
      // area, so both corners are converted before the two are compared.
      POINT corners[2] = {{now.left, now.top}, {now.right, now.bottom}};
      ::MapWindowPoints(nullptr, parent, corners, 2);
      now = CRect(corners[0].x, corners[0].y, corners[1].x, corners[1].y);
    }
    if (now != placement) m_pEdit->MoveWindow(&placement);
  } else {
    TestMainThread();
    HWND dialog = GetDialogWnd();
    // Without a dialog to hold it no window is made; m_pEdit stays null and a later call tries
    // again.
    if (!dialog) return;
    std::unique_ptr<CVarkelEdit4Dui> edit;
    const CColorRef back = MakeColorRefFromEntry(m_clrBack);
    const CColorRef text = MakeColorRefFromEntry(m_clrText);
    // The top byte is alpha: 0x00FFFFFF counts as transparent, 0xFFFFFFFF does not.
    const BOOL transparent = (m_clrBack.GetColor() >> 24) == 0;
    // An input kind wins over the colours, which are passed on to that class as well.
    if (!m_strAuction.IsEmpty()) edit = std::make_unique<CAuctionEdit>(this, back, text, transparent, m_strAuction);
    else if (m_bBackColorSet || m_clrText.GetColor() != 0xFF000000)
      edit = std::make_unique<CColorEdit>(this, back, text, transparent);
    else edit = std::make_unique<CVarkelEdit4Dui>(this);
    // The new object stays in the local pointer until its window exists. If creation fails it is
    // deleted here and m_pEdit is still null.
    if (!edit->Create(NativeStyle(), placement, CWnd::FromHandle(dialog), m_uID)) return;
    m_pEdit = std::move(edit);
    // The font outlives the windows: a move destroys only the window, and the next one takes the
    // same font until SetFont drops it.
    if (!m_fontNative.m_hObject) {
      // Integer arithmetic on the font size: 12 gives 18, 14 gives 21 - 2 = 19. A positive height
      // asks CreateFont for a cell height, not a character height.
      const int height = m_nFontWidth * 18 / 12 - (m_nFontWidth > 12 ? 2 : 0);
      // The style bits are those of the GDI+ FontStyle that DrawControl uses: 1 bold, 2 italic, 4
      // underline, 8 strikeout.
      m_fontNative.CreateFont(height, 0, 0, 0, (m_fontStyle & 1) ? FW_BOLD : FW_NORMAL, (m_fontStyle & 2) ? 1 : 0,
                              (m_fontStyle & 4) ? 1 : 0, (m_fontStyle & 8) ? 1 : 0, kNativeCharSet, 0, 0, 0,
                              kNativePitchAndFamily, m_strFont.GetString());
    }
    m_pEdit->SetFont(&m_fontNative, TRUE);
    // The text's change notice goes to the handler ("edittextchange"),
    // which may delete this edit or take its native window away (a move,
    // a first back colour, a font): then there is nothing left to set up.
    const CVarkelEdit4Dui* created = m_pEdit.get();
    const DuiWeakRef<CDuiEdit> alive(this);
    m_pEdit->SetWindowText(m_strTitle);
    // `alive` has to be tested first, because m_pEdit is itself a member of the control that may
    // be gone.
    if (!alive || m_pEdit.get() != created) return;
    if (m_bPassword) m_pEdit->SetPasswordChar(u'*');
    // The limit holds for typing and pasting; a title already longer than it is not cut.
    if (m_nMaxChar > 0) m_pEdit->LimitText(m_nMaxChar);
    const int length = m_pEdit->GetWindowTextLength();
    // From the end to the end: the caret stands behind the text with nothing selected.
    m_pEdit->SetSel(length, -1);
  }
  ::ShowScrollBar(m_pEdit->m_hWnd, SB_VERT, m_bVScroll);
  ::ShowScrollBar(m_pEdit->m_hWnd, SB_HORZ, m_bHScroll);
  m_pEdit->EnableWindow(!m_bIsDisable);
  m_pEdit->SetReadOnly(m_bReadOnly);
  // Comes last because taking the focus sends messages at once, and by now the window is placed
  // and filled.
  m_pEdit->SetFocus();
}

void CDuiEdit::HideNativeEdit() {
  TestMainThread();
  // Only hides: window, text and caret are kept for the next show. The handle test covers a window
  // that has already gone, for instance with its dialog.
  if (m_pEdit && ::IsWindow(m_pEdit->m_hWnd)) m_pEdit->ShowWindow(SW_HIDE);
}

void CDuiEdit::DestroyNativeEdit() {
  if (!m_pEdit) return;
  TestMainThread();
  // Taken out first: destroying the window may come back here.
  std::unique_ptr<CVarkelEdit4Dui> edit = std::move(m_pEdit);
  // The object is deleted when `edit` leaves scope, after its window. The text remains in
  // m_strTitle.
  if (::IsWindow(edit->m_hWnd)) edit->DestroyWindow();
}

void CDuiEdit::DestroyNativeFont() {
  // DeleteObject clears the handle, which is what tells ShowNativeEdit to make a new font. Both
  // callers destroy the window first.
  if (m_fontNative.m_hObject) m_fontNative.DeleteObject();
}

void CDuiEdit::SetBackColor(DWORD argb) {
  const bool wasSet = m_bBackColorSet != 0;
  m_clrBack = CColor(argb);
  // The first colour needs another window class, so the window is dropped and made again on the
  // next show. A later one is handed over: 0xFF112233 becomes RGB(0x11, 0x22, 0x33). Without a
  // window the colour is just stored.
  if (wasSet && m_pEdit) {
    if (auto* color = dynamic_cast<CColorEdit*>(m_pEdit.get()))
      color->SetBackColor(RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF));
  } else if (!wasSet && m_pEdit) {
    DestroyNativeEdit();
  }
  m_bBackColorSet = 1;
}

void CDuiEdit::OnNativeTextChange(const CString& text) {
  // Stored directly, since SetControlTitle would write the text back into the window and move the
  // caret. It is stored before the message, so the handler reads the new text; nothing is touched
  // after it.
  m_strTitle = text;
  if (m_bTextChangeEvent) SendMessage(CTRL_MSG_EDIT_TEXT_CHANGE, 0, 0);
}

// ---- state changes ----------------------------------------------------------

void CDuiEdit::SetControlWndVisible(BOOL visible) {
  // Showing also takes the focus, as ShowNativeEdit ends with SetFocus. That is why CDuiPanel
  // passes FALSE to its edits.
  if (visible) ShowNativeEdit();
  else HideNativeEdit();
}

void CDuiEdit::SetControlDisable(BOOL disable) {
  // The negations compare truth values, so two different nonzero values count as the same state.
  if (!m_bIsDisable == !disable) return;
  m_bIsDisable = disable;
  // Enabling goes back to the active look if m_bActive was kept while the edit was disabled.
  m_nImageState = m_nBackState = disable ? ImageDisabled : (m_bActive ? ImageActive : ImageNormal);
  UpdateControl(TRUE);
}

BOOL CDuiEdit::SetControlFocus(BOOL focus) {
  const DuiWeakRef<CDuiEdit> alive(this);
  CControlBaseFont::SetControlFocus(focus);
  if (!alive) return FALSE;
  // With `true`, losing the focus leaves a disabled edit in its disabled cell; OnControlFocus
  // passes false and returns to the normal one.
  return ShowFocusChange(focus, ImageActive, true);
}

BOOL CDuiEdit::OnControlFocus(BOOL focus) {
  CControlBaseFont::OnControlFocus(focus);
  return ShowFocusChange(focus, ImageActive, false);
}

BOOL CDuiEdit::ShowFocusChange(BOOL focus, int focusedState, bool keepDisabledLook) {
  const int oldImage = m_nImageState, oldBack = m_nBackState;
  if (focus) {
    m_bActive = 1;
    // Set before the window is shown, so a handler that runs meanwhile already finds the edit
    // active.
    m_nImageState = m_nBackState = focusedState;
    // Showing the native window may reach the handler, which may delete
    // this edit.
    const DuiWeakRef<CDuiEdit> alive(this);
    ShowNativeEdit();
    if (!alive) return TRUE;
  } else {
    m_bActive = 0;
    if (!keepDisabledLook || !m_bIsDisable) m_nImageState = m_nBackState = ImageNormal;
    HideNativeEdit();
  }
  return RepaintIfChanged(oldImage, oldBack);
}

BOOL CDuiEdit::IsEditActive() { return m_nImageState == ImageActive; }

// ---- keys and wheel ---------------------------------------------------------

BOOL CDuiEdit::OnKeyDown(UINT key, UINT repeat, UINT modifier) {
  if (!m_bIsVisible || !m_bRresponse) return FALSE;
  const DuiWeakRef<CDuiEdit> alive(this);
  // The handler hears of the key first, but its answer is not used: OnControlKeyDown decides
  // whether the key was taken.
  SendIfSubscribed(m_bKeyDownEvent, MSG_KEY_DOWN, key, modifier);
  if (!alive) return TRUE;
  return OnControlKeyDown(key, repeat, modifier);
}

BOOL CDuiEdit::OnKeyUp(UINT key, UINT repeat, UINT modifier) {
  const DuiWeakRef<CDuiEdit> alive(this);
  const BOOL handled = m_bKeyUpEvent ? (CallDuiHandler(MSG_KEY_UP, key, modifier) != 0) : FALSE;
  if (!alive) return TRUE;
  // The single bar is deliberate in effect: both sides are evaluated, so the base sees the key
  // even when the handler has taken it.
  return handled | CControlBaseFont::OnControlKeyUp(key, repeat, modifier);
}

BOOL CDuiEdit::OnControlKeyDown(UINT key, UINT, UINT) {
  // Return is claimed only once a native window exists and "wantreturn" is on; other keys are left
  // unhandled.
  if (key == VK_RETURN && m_pEdit) return m_bWantReturn;
  return FALSE;
}

BOOL CDuiEdit::OnControlScroll(BOOL vertical, UINT flags, CPoint point, int) {
  // The weak reference reads as null once the target is deleted, and the wheel is then left to
  // others. With a target the wheel counts as taken, whatever the target answers.
  CControlBase* target = m_pWheelTarget;
  if (!target) return FALSE;
  target->OnControlScroll(vertical, flags, point);
  return TRUE;
}

// ---- mouse ------------------------------------------------------------------

BOOL CDuiEdit::OnControlMouseMove(UINT, CPoint point) {
  if (m_bIsDisable) return FALSE;
  const DuiWeakRef<CDuiEdit> alive(this);
  const int oldImage = m_nImageState, oldBack = m_nBackState;
  if (m_rc.PtInRect(point)) {
    // The background follows the pointer even in an active edit; only the image state below is
    // protected.
    m_nBackState = ImageHover;
    if (m_nImageState != ImageActive) {
      if (IsOnSmallImage(point)) {
        m_nImageState = ImageHover;
      } else {
        // Sent when the pointer moves off the small image onto the text, while the old state still
        // shows that it was there.
        if (m_nImageState != ImageNormal) SendMessage(CTRL_MSG_EDIT_IMAGE_LEAVE, 1, 2);
        if (!alive) return TRUE;
        m_nImageState = ImageNormal;
      }
    }
  } else {
    if (m_nImageState != ImageNormal) SendMessage(CTRL_MSG_EDIT_IMAGE_LEAVE, 1, 2);
    if (!alive) return TRUE;
    if (m_nImageState != ImageActive) m_nImageState = m_nBackState = ImageNormal;
  }
  return RepaintIfChanged(oldImage, oldBack);
}

BOOL CDuiEdit::OnControlLButtonDown(UINT, CPoint point) {
  if (m_bIsDisable) return FALSE;
  const DuiWeakRef<CDuiEdit> alive(this);
  const int oldImage = m_nImageState, oldBack = m_nBackState;
  if (!m_rc.PtInRect(point)) {
    m_nImageState = m_nBackState = ImageNormal;
  } else if (m_bSmallImageClick && IsOnSmallImage(point)) {
    m_bSmallPressed = 1;
    // The small image works as a switch: one press makes the edit active, the next one turns it
    // off and shows the hover cell.
    m_bActive = !m_bActive;
    m_nImageState = m_bActive ? ImageActive : ImageHover;
    // The first number names the part, 1 for the small image and 2 for the text; the second is 1
    // for a press and 2 for a release.
    SendMessage(CTRL_MSG_EDIT_CLICK, 1, 1);
    if (!alive) return TRUE;
    HideNativeEdit();
  } else {
    // A press on the text switches the small image's active state off before typing starts.
    if (m_bActive) {
      m_bActive = 0;
      m_nImageState = ImageHover;
    }
    ShowNativeEdit();
    if (!alive) return TRUE;
    // Sent after ShowNativeEdit, so the handler can already reach the native window if one was
    // made.
    SendMessage(CTRL_MSG_EDIT_CLICK, 2, 1);
    if (!alive) return TRUE;
  }
  return RepaintIfChanged(oldImage, oldBack);
}

BOOL CDuiEdit::OnControlLButtonUp(UINT, CPoint point) {
  if (m_bIsDisable) return FALSE;
  const DuiWeakRef<CDuiEdit> alive(this);
  const int oldImage = m_nImageState, oldBack = m_nBackState;
  if (m_rc.PtInRect(point)) {
    // Selects the whole text, replacing the caret position at the end that ShowNativeEdit left on
    // the press.
    if (m_pEdit && m_bSelectAll) m_pEdit->SetSel(0, -1);
    m_nBackState = ImageHover;
    if (m_bSmallImageClick && IsOnSmallImage(point)) {
      // m_bActive was switched by the press; the release just turns it into a look.
      m_nImageState = m_bActive ? ImageActive : ImageHover;
      SendMessage(CTRL_MSG_EDIT_CLICK, 1, 2);
    } else {
      m_nImageState = m_bActive ? ImageActive : ImageNormal;
      SendMessage(CTRL_MSG_EDIT_CLICK, 2, 2);
    }
    // One test covers both messages above, as no member is used between them and here.
    if (!alive) return TRUE;
  } else if (!m_bActive) {
    // A release outside resets an inactive edit; an active one keeps its look.
    m_nImageState = m_nBackState = ImageNormal;
  }
  m_bSmallPressed = 0;
  return RepaintIfChanged(oldImage, oldBack);
}

// ---- messages, text and font ------------------------------------------------

BOOL CDuiEdit::AddDuiMsgEvent(const CString& word) {
  if (CControlBaseFont::AddDuiMsgEvent(word)) return TRUE;
  if (word != u"edittextchange") return FALSE;
  // Without this subscription OnNativeTextChange still stores the text but sends no message.
  m_bTextChangeEvent = TRUE;
  return TRUE;
}

LRESULT CDuiEdit::HandleControlMessage(UINT id, UINT msg, WPARAM wParam, LPARAM lParam) {
  return CControlBaseFont::HandleControlMessage(id, msg, wParam, lParam);
}

void CDuiEdit::SetControlTitle(const CString& title) {
  CControlBaseFont::SetControlTitle(title);
  if (m_pEdit && ::IsWindow(m_pEdit->m_hWnd)) {
    // As in ShowNativeEdit: the change notice may delete this edit or its
    // native window.
    const CVarkelEdit4Dui* shown = m_pEdit.get();
    const DuiWeakRef<CDuiEdit> alive(this);
    m_pEdit->SetWindowText(title);
    if (!alive || m_pEdit.get() != shown) return;
    const int length = m_pEdit->GetWindowTextLength();
    // Equal start and end select nothing and put the caret behind the new text.
    m_pEdit->SetSel(length, length);
  }
}

void CDuiEdit::SetFont(const CString& face, int size, int style) {
  // The window goes before the font it uses. The next ShowNativeEdit builds both again from the
  // values the base is given here.
  DestroyNativeEdit();
  DestroyNativeFont();
  CControlBaseFont::SetFont(face, size, style);
}

void CDuiEdit::SaveToJson(rapidjson::Value& value, DuiJsonAllocator& allocator) {
  // A hidden edit leaves no entry in the saved layout.
  if (!IsControlVisible()) return;
  if (!value.IsObject()) value.SetObject();
  rapidjson::Value own(rapidjson::kObjectType);
  // A password stays out of saved layouts.
  if (!m_bPassword) own.AddMember("text", DuiJsonText(m_strTitle, allocator), allocator);
  // A password edit still puts its entry, without a "text" member.
  DuiJsonPutOwn(value, m_strName, own, allocator);
}

void CDuiEdit::LoadFromJson(const rapidjson::Value& value) {
  if (m_bPassword) return;
  const rapidjson::Value* own = DuiJsonFindOwn(value, m_strName);
  CString text;
  // A missing entry or one without a readable text leaves the current title as it is.
  if (own && DuiJsonReadText(*own, "text", text)) SetTitle(text);
}
