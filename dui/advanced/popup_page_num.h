// CPopupPageNum: the page picker a paged grid opens over its pager. A
// horizontal track with page ticks and a round knob carrying the current
// page; a press, a drag of the knob or the wheel chooses a page, and every
// change goes at once to the grid (message 27, wParam the page, through
// CDlgPopup::SendMessageToParent), which shows that page. The popup stays
// open after a change and closes like any popup (deactivation, WM_CLOSE).
//
// It has no document and no child controls: everything is drawn in the
// background hook with GDI. Its owner control is the grid, held weakly by
// the base; the grid hears of the popup's end through IDuiPopupOwner and
// detaches and closes it when the grid goes first. UI thread only.
#pragma once

#include <vector>

#include "dui/advanced/dlg_popup.h"

class CPopupPageNum : public CDlgPopup {
 public:
  // The value message a page change sends to the owner.
  static constexpr UINT kPageChosenMessage = 27;
  // The track ends this far inside the popup's left and right edges.
  static constexpr int kTrackInset = 35;
  // At most this many tick intervals are labelled.
  static constexpr int kMaxTickSteps = 13;
  static constexpr int kKnobSize = 30;

  CPopupPageNum() = default;
  ~CPopupPageNum() override;

  void SetPageCount(int count) { m_nPageCount = count; }
  void SetCurrentPage(int page) { m_nCurrentPage = page; }
  int GetPageCount() const { return m_nPageCount; }
  int GetCurrentPage() const { return m_nCurrentPage; }
  BOOL IsDragging() const { return m_bDragging; }
  CRect GetTrackRect() const { return m_rcTrack; }
  CRect GetKnobRect() const { return m_rcKnob; }

  // The page at x on the track (client coordinates): 1 left of the track,
  // the last page right of it, else the nearest page (halves away from 0).
  // 1 with fewer than two pages.
  int PageAt(int x) const;
  // The pages that get a labelled tick: 1, 1 + step, ... and the last, with
  // step = ceil((pages - 1) / 13). Empty with fewer than two pages.
  std::vector<int> TickPages() const;
  // The x of page `page` on the track.
  int PageX(int page) const;

  void DrawPopupBackground(CDC& dc, const CRect& client) override;
  BOOL OnPopupMouseMove(CPoint point) override;
  BOOL OnPopupLButtonDown(CPoint point) override;
  BOOL OnPopupLButtonUp(CPoint point) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  // Takes `page` and tells the grid when it differs; true when it changed.
  bool ChoosePage(int page);
  LRESULT OnPageMouseLeave();
  LRESULT OnPageMouseWheel(short delta);
  void LayoutTrack(const CRect& client);

  int m_nPageCount = 0;
  int m_nCurrentPage = 0;
  CRect m_rcTrack;  // left and right ends, both at the vertical middle
  BYTE m_bDragging = 0;
  CRect m_rcKnob;
};
