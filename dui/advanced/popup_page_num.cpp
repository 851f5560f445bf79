/*
 * Draws a horizontal track with page ticks and a round knob, and turns presses, drags and wheel
 * turns into page numbers. Painting comes first: DrawPopupBackground lays out the track and places
 * the knob, and the mouse handlers test points against those stored rectangles. Pages chosen by
 * mouse or wheel pass through ChoosePage, which stores the page and then tells the owner. That
 * message can end the popup, so code after it touches members only when ChoosePage returned true.
 */
#include "dui/advanced/popup_page_num.h"

#include <cmath>

#include "dui/core/dui_system.h"
#include "platform/gdi/gdi.h"
#include "platform/user/user.h"

namespace {

constexpr COLORREF kFrameColor = RGB(112, 112, 112);
constexpr COLORREF kBodyColor = RGB(31, 31, 31);
constexpr COLORREF kKnobColor = RGB(0, 128, 192);
constexpr COLORREF kKnobDragColor = RGB(0, 160, 255);
constexpr int kFontHeight = 14;
// Labels stand this far above the popup's bottom; the knob's number this
// far above the knob's centre.
constexpr int kLabelLift = 16;
// TextOutW is given the top of the text, so half of kFontHeight puts the number's middle on the
// track.
constexpr int kKnobNumberLift = 7;

CString Number(int value) {
  CString text;
  text.Format(u"%d", value);
  return text;
}

void TextAt(HDC dc, int x, int y, const CString& text) { ::TextOutW(dc, x, y, text.GetString(), text.GetLength()); }

}  // namespace

CPopupPageNum::~CPopupPageNum() = default;

// Spreads the pages evenly from the track's left end (page 1) to its right end (the last page).
// With a track from 35 to 335 and 5 pages, page 2 lies at 35 + 0.25 * 300 = 110.
int CPopupPageNum::PageX(int page) const {
  if (m_nPageCount < 2) return m_rcTrack.left;
  const double share = static_cast<double>(page - 1) / (m_nPageCount - 1);
  return m_rcTrack.left + static_cast<int>(share * (m_rcTrack.right - m_rcTrack.left));
}

int CPopupPageNum::PageAt(int x) const {
  if (m_nPageCount < 2) return 1;
  if (x < m_rcTrack.left) return 1;
  if (x > m_rcTrack.right) return m_nPageCount;
  // With the track from 35 to 335 and 5 pages, a page is 75 wide, so x = 150 gives 115 / 75 =
  // 1.53, rounded to 2, hence page 3.
  const double pageWidth = static_cast<double>(m_rcTrack.right - m_rcTrack.left) / (m_nPageCount - 1);
  if (pageWidth <= 0) return 1;
  return static_cast<int>(std::lround((x - m_rcTrack.left) / pageWidth)) + 1;
}

std::vector<int> CPopupPageNum::TickPages() const {
  std::vector<int> pages;
  if (m_nPageCount < 2) return pages;
  // 30 pages give ceil(29 / 13) = 3, so the ticks are 1, 4, ... 28 and 30. The loop stops short of
  // the last page, which is added once on its own.
  const int step = static_cast<int>(std::ceil((m_nPageCount - 1) / static_cast<double>(kMaxTickSteps)));
  pages.push_back(1);
  for (int p = 1 + step; p < m_nPageCount; p += step) pages.push_back(p);
  pages.push_back(m_nPageCount);
  return pages;
}

void CPopupPageNum::LayoutTrack(const CRect& client) {
  const int y = (client.top + client.bottom) / 2;
  // The track has no height: PageX and PageAt use its ends, and drawing uses its top as the line's
  // y.
  m_rcTrack = CRect(client.left + kTrackInset, y, client.right - kTrackInset, y);
}

void CPopupPageNum::DrawPopupBackground(CDC& dc, const CRect& client) {
  HDC hdc = dc.GetSafeHdc();
  dc.FillSolidRect(client, kFrameColor);
  CRect body = client;
  body.DeflateRect(1, 1);
  dc.FillSolidRect(body, kBodyColor);
  LayoutTrack(client);
  const int y = m_rcTrack.top;

  HPEN trackPen = ::CreatePen(PS_SOLID, 3, kFrameColor);
  HFONT font = ::CreateFontW(kFontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_STRING_PRECIS,
                             CLIP_CHARACTER_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH,
                             DuiSystem::Instance()->GetDefaultFont(u"").GetString());
  HGDIOBJ oldPen = ::SelectObject(hdc, trackPen);
  HGDIOBJ oldFont = ::SelectObject(hdc, font);
  // Only the knob selects a brush, so the present one is noted here. The old objects go back into
  // the DC before the deletes, since GDI does not delete a pen or brush that is still selected.
  HGDIOBJ oldBrush = ::GetCurrentObject(hdc, OBJ_BRUSH);
  ::MoveToEx(hdc, m_rcTrack.left, y, nullptr);
  ::LineTo(hdc, m_rcTrack.right, y);

  HPEN tickPen = nullptr;
  HPEN knobPen = nullptr;
  HBRUSH knobBrush = nullptr;
  if (m_nPageCount >= 2) {
    tickPen = ::CreatePen(PS_SOLID, 2, kFrameColor);
    ::SelectObject(hdc, tickPen);
    ::SetTextAlign(hdc, TA_CENTER);
    ::SetTextColor(hdc, kFrameColor);
    ::SetBkMode(hdc, TRANSPARENT);
    for (const int page : TickPages()) {
      const int x = PageX(page);
      ::MoveToEx(hdc, x, y - 2, nullptr);
      ::LineTo(hdc, x, y + 3);
      TextAt(hdc, x, client.bottom - kLabelLift, Number(page));
    }
    // A current page outside 1 to the page count, such as the initial 0, draws no knob.
    if (m_nCurrentPage >= 1 && m_nCurrentPage <= m_nPageCount) {
      const COLORREF color = m_bDragging ? kKnobDragColor : kKnobColor;
      knobBrush = ::CreateSolidBrush(color);
      knobPen = ::CreatePen(PS_SOLID, 1, color);
      ::SelectObject(hdc, knobBrush);
      ::SelectObject(hdc, knobPen);
      const int x = PageX(m_nCurrentPage);
      m_rcKnob = CRect(x - kKnobSize / 2, y - kKnobSize / 2, x + kKnobSize / 2, y + kKnobSize / 2);
      ::Ellipse(hdc, m_rcKnob.left, m_rcKnob.top, m_rcKnob.right, m_rcKnob.bottom);
      ::SetTextColor(hdc, RGB(255, 255, 255));
      TextAt(hdc, x, y - kKnobNumberLift, Number(m_nCurrentPage));
    }
  }
  ::SelectObject(hdc, oldPen);
  ::SelectObject(hdc, oldFont);
  ::SelectObject(hdc, oldBrush);
  ::DeleteObject(trackPen);
  ::DeleteObject(font);
  if (tickPen) ::DeleteObject(tickPen);
  if (knobPen) ::DeleteObject(knobPen);
  if (knobBrush) ::DeleteObject(knobBrush);
}

bool CPopupPageNum::ChoosePage(int page) {
  // The same page again sends nothing, so a drag within one page's span stays silent.
  if (page == m_nCurrentPage) return false;
  m_nCurrentPage = page;
  // The grid may close this popup while it shows the page.
  const DuiWeakRef<CDlgPopup> alive(this);
  SendMessageToParent(kPageChosenMessage, static_cast<WPARAM>(page), 0);
  // False also stands for a popup that is gone, even though the page did change.
  return static_cast<bool>(alive);
}

BOOL CPopupPageNum::OnPopupLButtonDown(CPoint point) {
  // A press on the knob only starts a drag and leaves the page as it is; a press elsewhere jumps
  // to the nearest page without starting one.
  if (!m_rcKnob.IsRectEmpty() && m_rcKnob.PtInRect(point)) {
    m_bDragging = 1;
    return TRUE;
  }
  return ChoosePage(PageAt(point.x));
}

BOOL CPopupPageNum::OnPopupMouseMove(CPoint point) {
  if (!m_bDragging) return FALSE;
  return ChoosePage(PageAt(point.x));
}

BOOL CPopupPageNum::OnPopupLButtonUp(CPoint) {
  if (!m_bDragging) return FALSE;
  m_bDragging = 0;
  return TRUE;
}

LRESULT CPopupPageNum::OnPageMouseLeave() {
  const DuiWeakRef<CDlgPopup> alive(this);
  OnMouseLeave();
  // The base handler may end the popup, so members are touched only while the weak reference
  // holds.
  if (!alive) return 0;
  m_bDragging = 0;
  if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, FALSE);
  return 0;
}

LRESULT CPopupPageNum::OnPageMouseWheel(short delta) {
  int page = m_nCurrentPage + (delta <= 0 ? 1 : -1);
  // The upper limit is applied first, so a page count of 0 still ends at page 1.
  if (page > m_nPageCount) page = m_nPageCount;
  if (page < 1) page = 1;
  // m_hWnd is read only after ChoosePage returned true, that is, while the popup still exists.
  if (ChoosePage(page) && m_hWnd) ::InvalidateRect(m_hWnd, nullptr, FALSE);
  return TRUE;
}

LRESULT CPopupPageNum::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_MOUSELEAVE) return OnPageMouseLeave();
  // The wheel distance is signed: the cast to short keeps 0xFF88 as -120, which moves one page on.
  if (msg == WM_MOUSEWHEEL) return OnPageMouseWheel(static_cast<short>(HIWORD(wParam)));
  return CDlgPopup::WindowProc(msg, wParam, lParam);
}
