// The text services' view: lines laid out in the host's client rectangle,
// positions, scrolling that keeps the caret in sight, the caret through the
// host, and drawing into the DC the host gives.
#include <algorithm>

#include "platform/gdi/gdi.h"
#include "platform/richedit/text_services_object.h"
#include "platform/mfc/geometry.h"
#include "platform/user/user.h"

namespace platform::richedit {

namespace {

// Shown for each character of a password when the host gives none.
constexpr char16_t kDefaultPasswordChar = u'*';

}  // namespace

// Asks the host each time instead of keeping a copy, so a resize shows in the next call. The
// result of TxGetClientRect is not checked: a host that leaves the rectangle alone yields an empty
// one.
RECT TextServices::Client() const {
  RECT client{};
  host_->TxGetClientRect(&client);
  return client;
}

int TextServices::WrapWidth() const {
  if (!Multiline() || !Has(TXTBIT_WORDWRAP)) return 0;
  const RECT client = Client();
  // At least 1, because 0 stands for no wrapping and ScrollToCaret tells the two cases apart by
  // this value.
  return std::max<int>(1, client.right - client.left);
}

void TextServices::Relayout() {
  layout_.Rebuild(text_.Text(), measure_, WrapWidth());
  // Keeps the first shown line inside the new layout when the text got shorter. Count() - 1 is
  // unsigned, so this relies on the layout having at least one line.
  if (firstLine_ >= layout_.Count()) firstLine_ = layout_.Count() - 1;
}

size_t TextServices::VisibleLines() const {
  const RECT client = Client();
  const int lh = std::max(1, measure_.LineHeight());
  // Counts whole lines only: 100 pixels at a line height of 16 give 6. Never below 1, so
  // ScrollToCaret can still bring the caret's line to the top of a very low rectangle.
  return static_cast<size_t>(std::max(1, static_cast<int>(client.bottom - client.top) / lh));
}

std::u16string TextServices::LineDisplay(size_t line, std::vector<size_t>& map) const {
  const user::edit::Line& l = layout_.At(line);
  const std::u16string_view text = std::u16string_view(text_.Text()).substr(l.start, l.end - l.start);
  // One entry more than the text has, so the position after the last character can be looked up
  // too.
  map.assign(text.size() + 1, 0);
  if (!Password()) {
    for (size_t i = 0; i <= text.size(); ++i) map[i] = i;
    return std::u16string(text);
  }
  WCHAR mask = 0;
  host_->TxGetPasswordChar(&mask);
  if (!mask) mask = kDefaultPasswordChar;
  // One mask character for each character, a pair included.
  std::u16string shown;
  // For a pair between "a" and "b" (four UTF-16 units) three masks are shown and the map becomes
  // 0, 1, 2, 2, 3: the pair's second half adds no mask and maps behind the one its first half
  // added.
  for (size_t i = 0; i < text.size(); ++i) {
    map[i] = shown.size();
    if (user::edit::IsLowSurrogate(text[i]) && i > 0 && user::edit::IsHighSurrogate(text[i - 1])) continue;
    shown += mask;
  }
  map[text.size()] = shown.size();
  return shown;
}

// Takes the displayed width of the line, which centred and right-aligned text needs. xOffset_
// counts for left alignment only, which is why ScrollToCaret resets it for the others.
int TextServices::LineLeft(size_t, int width) const {
  const RECT client = Client();
  switch (alignment_) {
    case PFA_CENTER: return client.left + (client.right - client.left - width) / 2;
    case PFA_RIGHT: return client.right - width;
    default: return client.left - xOffset_;
  }
}

POINT TextServices::PosFromChar(size_t pos) const {
  const size_t line = layout_.LineOf(pos);
  const user::edit::Line& l = layout_.At(line);
  std::vector<size_t> map;
  const std::u16string shown = LineDisplay(line, map);
  std::vector<int> offsets;
  measure_.Offsets(shown, offsets);
  // Positions past the line's end are held at its end, so the lookup stays within the map.
  const size_t at = map[std::min(pos, l.end) - l.start];
  const int lh = std::max(1, measure_.LineHeight());
  const RECT client = Client();
  // Both line numbers are made signed before subtracting, since a line scrolled off the top must
  // get a y above the client rectangle and not a wrapped unsigned value.
  return POINT{LineLeft(line, offsets.back()) + offsets[at],
               client.top + (static_cast<int>(line) - static_cast<int>(firstLine_)) * lh};
}

size_t TextServices::CharFromPos(POINT point) const {
  const RECT client = Client();
  const int lh = std::max(1, measure_.LineHeight());
  long long line = static_cast<long long>(firstLine_) + (point.y - client.top) / lh;
  // Division rounds toward zero, so points above the rectangle need their own formula. With a line
  // height of 16, 1 to 16 pixels above the top give the line before firstLine_, and 17 give the
  // one before that.
  if (point.y < client.top) line = static_cast<long long>(firstLine_) - 1 - (client.top - point.y - 1) / lh;
  line = std::clamp(line, 0LL, static_cast<long long>(layout_.Count()) - 1);
  const user::edit::Line& l = layout_.At(static_cast<size_t>(line));
  std::vector<size_t> map;
  const std::u16string shown = LineDisplay(static_cast<size_t>(line), map);
  std::vector<int> offsets;
  measure_.Offsets(shown, offsets);
  const int x = point.x - LineLeft(static_cast<size_t>(line), offsets.back());
  // The nearest character boundary.
  size_t best = 0;
  // On a tie the earlier position stays, as only a strictly smaller distance replaces it. The
  // winner may lie between the halves of a surrogate pair, hence the Snap below.
  for (size_t i = 0; i + l.start <= l.end; ++i) {
    if (std::abs(offsets[map[i]] - x) < std::abs(offsets[map[best]] - x)) best = i;
  }
  return text_.Snap(l.start + best);
}

// Changes only firstLine_ and xOffset_. It needs a layout that matches the text, and must run
// before PlaceCaret, which uses both values.
void TextServices::ScrollToCaret() {
  const size_t line = layout_.LineOf(text_.Caret());
  const size_t visible = VisibleLines();
  if (line < firstLine_) firstLine_ = line;
  else if (line >= firstLine_ + visible) firstLine_ = line - visible + 1;
  if (alignment_ != PFA_LEFT || WrapWidth() > 0) {
    xOffset_ = 0;
    return;
  }
  const RECT client = Client();
  const int width = client.right - client.left;
  const int x = PosFromChar(text_.Caret()).x - client.left;
  // x already includes the current xOffset_, so it serves as a correction to it. The extra third
  // of the width keeps the caret off the edge: at width 300, an x of 320 with no offset gives 121
  // and puts the caret at 199.
  if (x < 0) xOffset_ = std::max(0, xOffset_ + x - width / 3);
  else if (x >= width) xOffset_ += x - width + 1 + width / 3;
}

void TextServices::PlaceCaret() {
  if (!focused_) return;
  const POINT at = PosFromChar(text_.Caret());
  host_->TxSetCaretPos(at.x, at.y);
}

void TextServices::Repaint() {
  // No erasing is asked for, as TxDraw fills an opaque background itself. The area is marked
  // before TxViewChange, so a host that paints during that call finds it invalid.
  host_->TxInvalidateRect(nullptr, FALSE);
  host_->TxViewChange(TRUE);
}

void TextServices::RequestResize() {
  if (!(eventMask_ & ENM_REQUESTRESIZE)) return;
  const LONG height = static_cast<LONG>(layout_.Count()) * std::max(1, measure_.LineHeight());
  if (height == requestedHeight_) return;
  // Stored before the notice goes out, so that a host which resizes inside TxNotify and leads back
  // here with the same height does not start another round.
  requestedHeight_ = height;
  REQRESIZE notice{};
  notice.nmhdr.code = EN_REQUESTRESIZE;
  const RECT client = Client();
  notice.rc = RECT{client.left, client.top, client.right, client.top + height};
  host_->TxNotify(EN_REQUESTRESIZE, &notice);
}

HRESULT TextServices::TxDraw(DWORD drawAspect, LONG, void*, DVTARGETDEVICE*, HDC dc, HDC, LPCRECTL bounds, LPCRECTL,
                             LPRECT update, BOOL(CALLBACK*)(DWORD), DWORD, LONG) {
  if (drawAspect != DVASPECT_CONTENT || !dc) return E_INVALIDARG;
  const RECT client = Client();
  // The bounds and the update rectangle only limit what is painted; the lines are still placed by
  // the host's client rectangle.
  RECT area = bounds ? RECT{bounds->left, bounds->top, bounds->right, bounds->bottom} : client;
  if (update) {
    RECT both{};
    if (!IntersectRect(&both, &area, update)) return S_OK;
    area = both;
  }
  // The matching RestoreDC undoes the clipping, colours and background mode, and takes font_ out
  // of the host's DC, so every path after this point has to reach it.
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
  if (backStyle_ == TXTBACK_OPAQUE) {
    HBRUSH back = CreateSolidBrush(host_->TxGetSysColor(COLOR_WINDOW));
    FillRect(dc, &client, back);
    DeleteObject(back);
  }
  COLORREF color = color_;
  // Disabled wins over the automatic colour, and color_ counts only when neither effect is set.
  if (effects_ & CFE_DISABLED) color = host_->TxGetSysColor(COLOR_GRAYTEXT);
  else if (effects_ & CFE_AUTOCOLOR) color = host_->TxGetSysColor(COLOR_WINDOWTEXT);
  SelectObject(dc, font_ ? static_cast<HGDIOBJ>(font_) : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  const int lh = std::max(1, measure_.LineHeight());
  const bool showSelection = text_.HasSelection() && (focused_ || !Has(TXTBIT_HIDESELECTION));
  // One line more than fit whole, for the one cut off at the bottom: 100 pixels at 16 a line show
  // 6 full lines and part of a seventh.
  const size_t last = std::min(layout_.Count(), firstLine_ + VisibleLines() + 1);
  std::vector<size_t> map;
  std::vector<int> offsets;
  for (size_t i = firstLine_; i < last; ++i) {
    const int y = client.top + static_cast<int>(i - firstLine_) * lh;
    if (y >= area.bottom || y + lh <= area.top) continue;
    const user::edit::Line& l = layout_.At(i);
    const std::u16string shown = LineDisplay(i, map);
    measure_.Offsets(shown, offsets);
    const int left = LineLeft(i, offsets.back());
    SetTextColor(dc, color);
    TextOutW(dc, left, y, shown.c_str(), static_cast<int>(shown.size()));
    if (!showSelection) continue;
    // The part of the selection on this line. The whole line has been drawn in the normal colour
    // by now; the highlight covers that part, and its text is drawn again on top.
    const size_t a = std::max(text_.SelStart(), l.start), b = std::min(text_.SelEnd(), l.end);
    if (a >= b) continue;
    // Text positions become places in the displayed string, which differ when a password contains
    // surrogate pairs.
    const size_t da = map[a - l.start], db = map[b - l.start];
    const RECT selected{left + offsets[da], y, left + offsets[db], y + lh};
    FillRect(dc, &selected, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(dc, host_->TxGetSysColor(COLOR_HIGHLIGHTTEXT));
    TextOutW(dc, left + offsets[da], y, shown.c_str() + da, static_cast<int>(db - da));
  }
  RestoreDC(dc, saved);
  return S_OK;
}

HRESULT TextServices::TxGetHScroll(LONG* minPos, LONG* maxPos, LONG* pos, LONG* page, BOOL* enabled) {
  const RECT client = Client();
  if (minPos) *minPos = 0;
  if (maxPos) *maxPos = 0;
  if (pos) *pos = xOffset_;
  if (page) *page = client.right - client.left;
  if (enabled) *enabled = FALSE;
  return S_OK;
}

HRESULT TextServices::TxGetVScroll(LONG* minPos, LONG* maxPos, LONG* pos, LONG* page, BOOL* enabled) {
  const int lh = std::max(1, measure_.LineHeight());
  const size_t visible = VisibleLines();
  if (minPos) *minPos = 0;
  // Range, position and page are all in pixels, in steps of whole lines: 20 lines of 16 give a
  // maximum of 320.
  if (maxPos) *maxPos = static_cast<LONG>(layout_.Count()) * lh;
  if (pos) *pos = static_cast<LONG>(firstLine_) * lh;
  if (page) *page = static_cast<LONG>(visible) * lh;
  if (enabled) *enabled = layout_.Count() > visible;
  return S_OK;
}

// Sets the I-beam whatever the point is, so a host that wants it over the text only has to test
// the point first, for example with TxQueryHitPoint.
HRESULT TextServices::OnTxSetCursor(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, HDC, LPCRECT, INT, INT) {
  host_->TxSetCursor(LoadCursorW(nullptr, IDC_IBEAM), TRUE);
  return S_OK;
}

HRESULT TextServices::TxQueryHitPoint(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, HDC, LPCRECT client, INT x, INT y,
                                      DWORD* hit) {
  // A caller's rectangle takes precedence over the host's. PtInRect leaves out the right and
  // bottom edges, so x = 100 is outside a rectangle from 0 to 100.
  const RECT area = client ? *client : Client();
  const POINT point{x, y};
  // 0 outside, 3 over the text's area (the hit values Windows names
  // HITRESULT_OUTSIDE and HITRESULT_HIT).
  if (hit) *hit = PtInRect(&area, point) ? 3 : 0;
  return S_OK;
}

HRESULT TextServices::TxGetCurTargetX(LONG* x) {
  if (!x) return E_INVALIDARG;
  *x = PosFromChar(text_.Caret()).x;
  return S_OK;
}

HRESULT TextServices::TxGetBaseLinePos(LONG* pos) {
  if (pos) *pos = 0;
  return E_NOTIMPL;
}

// Measures the lines as they are laid out now, masks included for a password, and ignores the
// extent passed in. With word wrap the width therefore follows the present client rectangle.
HRESULT TextServices::TxGetNaturalSize(DWORD, HDC, HDC, DVTARGETDEVICE*, DWORD, const SIZEL*, LONG* width,
                                       LONG* height) {
  int widest = 0;
  std::vector<size_t> map;
  for (size_t i = 0; i < layout_.Count(); ++i) widest = std::max(widest, measure_.Width(LineDisplay(i, map)));
  if (width) *width = widest;
  if (height) *height = static_cast<LONG>(layout_.Count()) * std::max(1, measure_.LineHeight());
  return S_OK;
}

HRESULT TextServices::TxGetCachedSize(DWORD* width, DWORD* height) {
  const RECT client = Client();
  // Held at 0 before the cast, because a negative width would turn into a huge DWORD.
  if (width) *width = static_cast<DWORD>(std::max<LONG>(0, client.right - client.left));
  if (height) *height = static_cast<DWORD>(std::max<LONG>(0, client.bottom - client.top));
  return S_OK;
}

}  // namespace platform::richedit
