// "scrollv" (CDuiScrollVertical) and "scrollh" (CDuiScrollHorizontal): the
// framework's own scroll bars, a bar image with a track and a thumb between
// two arrow buttons. Panels, labels, lists and grids own them as children
// and drive them through the operations below; the bar knows nothing of
// what is scrolled and tells its parent of every change.
//
// Four integers describe it: the max range, the position (0 .. max range),
// the page range (the visible part, in position units; 0 asks the layout to
// compute it from the bar's length) and the row range (one step). The thumb
// follows from them. A bar whose max range is 0 or below, or not above its
// page range, is not scrollable: it draws no thumb, hides its arrows and
// ignores the mouse.
//
// Messages to the parent: CTRL_MSG_SCROLL_POS (wParam the position) after
// every thumb movement by MoveThumb (drag, track click, arrow click);
// CTRL_MSG_SCROLL_LIMIT (lParam 1 at the start, 2 at the end) when ScrollRow
// had to clamp, and when the vertical thumb is released at either end.
// LayoutThumb(true) also hands the position to a parent control's
// UpdateScrollOffset.
//
// The bar image is a grid of cells: vertical 4 columns (track, thumb normal,
// thumb under the pointer, thumb pressed) x 3 rows (top cap, middle, bottom
// cap); horizontal the same turned: 3 columns x 4 rows.
#pragma once

#include "dui/controls/dui_button.h"
#include "dui/core/control_base_font.h"

class CDuiScroll : public CControlBaseFont {
 public:
  enum ThumbState { ThumbNormal = 0, ThumbHover = 1, ThumbPressed = 2 };
  // Length of each arrow button along the bar once an arrow image is set.
  static constexpr int kArrowSize = 14;

  ~CDuiScroll() override;
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  LPCWSTR GetBaseClassName() override;
  LRESULT OnBaseMessage(UINT id, UINT msg, WPARAM wParam, LPARAM lParam) override;
  LRESULT InvalidateRect(LPCRECT rect, BOOL update, CControlBase* control) override;
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  void SetControlRect(const CRect& rect) override;
  LRESULT HandleControlMessage(UINT id, UINT msg, WPARAM wParam, LPARAM lParam) override;
  // Moves the thumb `delta` pixels along the bar; the pixels it moved.
  virtual int MoveThumb(int delta);
  // Recomputes page, thumb and scrollability; the position.
  virtual int LayoutThumb(bool notify);

  BOOL SetScrollMaxRange(int max);
  // Not clamped, and no CTRL_MSG_SCROLL_POS: the caller knows.
  BOOL SetScrollCurrentPos(int pos);
  BOOL SetScrollSize(int page, int row = 0);
  // The arrow buttons' length along the bar (the containers' one scroll-bar
  // setting); the arrows and the thumb are laid out again.
  void SetArrowSize(int length) {
    m_nArrowSize = length < 0 ? 0 : length;
    SetControlRect(m_rc);
  }
  // Moves by n rows, clamped to 0 .. max range; true when it moved.
  bool ScrollRow(int n);

  // The first (up, left) and second (down, right) arrow's image.
  HRESULT OnAttributeUpImage(const CString& value, BOOL loading) { return OnAttributeArrowImage(0, value, loading); }
  HRESULT OnAttributeDownImage(const CString& value, BOOL loading) {
    return OnAttributeArrowImage(1, value, loading);
  }

  int GetScrollMaxRange() const { return m_nMaxRange; }
  int GetScrollCurrentPos() const { return m_nCurrentPos; }
  int GetScrollPageRange() const { return m_nPageRange; }
  int GetScrollRowRange() const { return m_nRowRange; }
  BOOL IsAutoPage() const { return m_bAutoPage; }
  BOOL IsScrollable() const { return m_bScrollable; }
  BOOL IsHover() const { return m_bHover; }
  int GetThumbState() const { return m_nThumbState; }
  int GetArrowSize() const { return m_nArrowSize; }
  CRect GetThumbRect() const { return m_rcThumb; }
  BOOL IsHorizontal() const { return m_bHorizontal; }
  // The first (up, left) or second (down, right) arrow button, or null.
  CDuiButton* GetArrow(int which);

 protected:
  CDuiScroll(HWND hWnd, CDuiObject* parent, BOOL horizontal);
  CDuiScroll(HWND hWnd, CDuiObject* parent, BOOL horizontal, UINT id, const CRect& rect, BOOL visible);

  HRESULT OnAttributeArrowImage(int which, const CString& value, BOOL loading);
  // The bar's own rules, along its axis; the two bars forward to them.
  int MoveThumbAlong(int delta);
  int LayoutThumbAlong(bool notify);
  BOOL MouseMoveAlong(CPoint point);
  BOOL LButtonDownAlong(CPoint point);
  BOOL LButtonUpAlong(CPoint point);
  void DrawAlong(CDC& dc);
  void TakeImageCells();
  void NotifyParentOffset();

  // Along the bar: start and end of the rectangle and a point's coordinate.
  int Start() const { return m_bHorizontal ? m_rc.left : m_rc.top; }
  int End() const { return m_bHorizontal ? m_rc.right : m_rc.bottom; }
  int Along(CPoint point) const { return m_bHorizontal ? point.x : point.y; }
  int Track() const { return (End() - Start()) - 2 * m_nArrowSize; }
  int ThumbLength() const;
  int ThumbStart() const { return m_bHorizontal ? m_rcThumb.left : m_rcThumb.top; }
  int ThumbEnd() const { return m_bHorizontal ? m_rcThumb.right : m_rcThumb.bottom; }
  void PlaceThumb(int start, int length);
  UINT FirstArrowId() const { return m_bHorizontal ? 3 : 1; }

  BOOL m_bHorizontal = FALSE;
  int m_nThumbState = ThumbNormal;
  BOOL m_bHover = FALSE;
  BOOL m_bScrollable = FALSE;
  int m_nArrowSize = 0;
  int m_nMaxRange = 400;
  int m_nCurrentPos = 0;
  int m_nPageRange = 0;
  int m_nRowRange = 40;
  CRect m_rcThumb;
  BOOL m_bAutoPage = FALSE;
  int m_nDragAnchor = -1;
  // Thumb inset across the bar (the vertical bar's).
  int m_nThumbInset = 0;
  // Grid cell size of the bar image.
  int m_nCellWidth = 0;
  int m_nCellHeight = 0;

 private:
  void CreateArrows();
};

class CDuiScrollVertical : public CDuiScroll {
 public:
  CDuiScrollVertical(HWND hWnd, CDuiObject* parent);
  CDuiScrollVertical(HWND hWnd, CDuiObject* parent, UINT id, const CRect& rect, BOOL visible = TRUE);
  ~CDuiScrollVertical() override;
  static LPCWSTR GetClassNameStatic() { return u"scrollv"; }
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  LPCWSTR GetBaseClassName() override;
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  void DrawControl(CDC& dc, CRect rcUpdate) override;
  BOOL OnControlMouseMove(UINT flags, CPoint point) override;
  BOOL OnControlLButtonDown(UINT flags, CPoint point) override;
  BOOL OnControlLButtonUp(UINT flags, CPoint point) override;
  BOOL SetImageFromFile(const CString& file) override;
  BOOL SetImageFromResource(UINT id, LPCWSTR type) override;
  int MoveThumb(int delta) override;
  int LayoutThumb(bool notify) override;

  // Containers that want a slimmer thumb write it directly.
  int& ThumbInset() { return m_nThumbInset; }
};

class CDuiScrollHorizontal : public CDuiScroll {
 public:
  CDuiScrollHorizontal(HWND hWnd, CDuiObject* parent);
  CDuiScrollHorizontal(HWND hWnd, CDuiObject* parent, UINT id, const CRect& rect, BOOL visible = TRUE);
  ~CDuiScrollHorizontal() override;
  static LPCWSTR GetClassNameStatic() { return u"scrollh"; }
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  LPCWSTR GetBaseClassName() override;
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  void DrawControl(CDC& dc, CRect rcUpdate) override;
  BOOL OnControlMouseMove(UINT flags, CPoint point) override;
  BOOL OnControlLButtonDown(UINT flags, CPoint point) override;
  BOOL OnControlLButtonUp(UINT flags, CPoint point) override;
  BOOL SetImageFromFile(const CString& file) override;
  BOOL SetImageFromResource(UINT id, LPCWSTR type) override;
  int MoveThumb(int delta) override;
  int LayoutThumb(bool notify) override;
};
