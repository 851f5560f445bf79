// "layout" (CDuiLayout): a container that divides its rectangle into panes,
// one "div" panel (CDuiPanel) per "layout-div" child element, stacked top to
// bottom ("horizontal", type 0) or side by side ("vertical", type 1), with a
// divider bar after each pane that the user drags to resize it.
//
// A pane's size along the layout is its pixel position when that is not -1
// (a drag of a pixel pane or a restored layout sets it), else its "div-pos"
// item over the layout's length: plain values DPI-scaled, "-" values from
// the far end, "%" values a share of the length. A "%" pane stays a share
// when dragged, so it keeps its proportion when the layout is resized.
// Sizes are not limited by the length: later panes may lie partly outside.
//
// Divider states: 0 none, 1 over a thumb, 2 dragging (from a press on a bar
// until the release). With "split-imm" the panes follow the mouse while
// dragging; without it the move is applied at the release.
//
// The layout draws nothing but its dividers over what lies under them: the
// split picture stretched over every bar but the last, the thumb picture
// over its thumb. Their look is kept, strip by strip with what lay under
// each, and made again when it is out of date or the dividers moved; the
// rest of the layout's rectangle is left to the controls under and in it.
//
// Layout JSON: {"<layout name>": {"layout-div": [{"name": "<pane name>",
// "pos": "40.000000%" or "<pixels>" ("-1": the skin's size),
// "<pane name>": {<the pane's own layout>}}, ...]}}, names and texts in the
// thread's ANSI code page. A stored size outside its range (a share that is
// no decimal number as "%f%%" writes it or lies outside 0..100 percent,
// pixels that are not a whole number as "%d" writes it, below -1 or beyond
// the largest window the system makes) gives its pane the skin's size.
#pragma once

#include <memory>
#include <vector>

#include "dui/core/control_base_font.h"

class CDuiPanel;

struct LayoutDivision {
  DuiPositionItem position;       // "div-pos"
  int minimum = 0;                // "min-pos", pixels; 0: none
  DuiPositionItem maximum;        // "max-pos"; a value of 0: none
  int pixelPosition = -1;         // overrides `position` when not -1
  DuiWeakRef<CDuiPanel> pane;     // owned as a child control of the layout
  CRect barRect;                  // the divider after the pane
  CRect thumbRect;                // within the bar
  DuiPositionItem resetPosition;  // "reset_pos", else "div-pos"
  DuiPositionItem skinPosition;   // "div-pos" as the skin gave it
};

class CDuiLayout : public CControlBaseFont {
 public:
  enum Type { Horizontal = 0, Vertical = 1 };
  enum DividerState { NoDivider = 0, OverThumb = 1, Dragging = 2 };

  CDuiLayout(HWND hWnd, CDuiObject* parent);
  ~CDuiLayout() override;
  static LPCWSTR GetClassNameStatic() { return u"layout"; }
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  LPCWSTR GetBaseClassName() override;
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  BOOL Load(const DuiXmlNode& node) override;
  void DrawControl(CDC& dc, CRect rcUpdate) override;
  LRESULT InvalidateRect(LPCRECT rect, BOOL update, CControlBase* control) override {
    return PassChildRepaint(rect, update, control, m_bLoaded);
  }
  void SetControlRect(const CRect& rect) override;
  void OnPositionChange() override;
  void SetControlVisible(BOOL visible) override;
  void SetControlWndVisible(BOOL visible) override;
  BOOL OnControlMouseMove(UINT flags, CPoint point) override;
  BOOL OnControlLButtonDown(UINT flags, CPoint point) override;
  BOOL OnControlLButtonUp(UINT flags, CPoint point) override;
  void SaveToJson(rapidjson::Value& value, DuiJsonAllocator& allocator) override;
  void LoadFromJson(const rapidjson::Value& value) override;

  // Every pane back to its "reset_pos", and the same for the layouts placed
  // directly in the panes; then lays out again. The toolbar's reset.
  void ResetPosition();
  // The size of the division's pane along the layout.
  int GetDivisionPos(const LayoutDivision& division);
  // Moves the divider after pane `index` to `position` pixels from the
  // pane's near edge, kept within the length, the minimum and the maximum.
  // Returns the pane's new pixel position (-1 for a "%" pane), or
  // `position` when disabled or the index is out of range.
  int MoveDivision(int index, int position);

  int GetLayoutType() const { return m_nLayoutType; }
  int GetDivisionCount() const { return static_cast<int>(m_vecDivision.size()); }
  const LayoutDivision& GetDivision(int index) const { return m_vecDivision[static_cast<size_t>(index)]; }
  CDuiPanel* GetPane(int index) const { return m_vecDivision[static_cast<size_t>(index)].pane.Get(); }
  BOOL IsLoaded() const { return m_bLoaded; }
  int GetDividerState() const { return m_nDividerState; }
  BOOL IsOverDivider() const { return m_bOverDivider; }
  int GetDragIndex() const { return m_nDragIndex; }
  int GetSplitWidth() const { return m_nSplitWidth; }
  BOOL IsImmediate() const { return m_bImmediate; }
  Gdiplus::Image* GetSplitImage() const { return m_pSplitImage.get(); }
  Gdiplus::Image* GetThumbImage() const { return m_pThumbImage.get(); }

 private:
  // The layout's length along its type: height (0) or width (1).
  int Length() const;
  // The longest a pane can be along the layout: the size, along it, of the
  // largest window the system makes (a window cannot be dragged larger).
  int LongestPane() const;
  // The pointer's distance from the near edge of pane `index`.
  int DistanceFromPane(int index, CPoint point);
  // The first division whose thumb or bar holds the point, or -1.
  int DivisionAt(CPoint point, BOOL thumbsToo) const;
  // The limit "max-pos" puts on the pane within the parent's size; 0: none.
  int MaximumOf(const LayoutDivision& division) const;
  HCURSOR DividerCursor() const;
  // Shows the control's cursor at once when it changed.
  void SetDividerCursor(HCURSOR cursor);
  HRESULT LoadDividerImage(const CString& text, std::unique_ptr<Gdiplus::Image>& image, CSize& size);
  // Where each divider drawn (every one but the last) draws: its bar and
  // its thumb, cut to the layout; empty where it draws nothing.
  std::vector<CRect> DividerStrips() const;
  // Where strip `index` lies in the memory DC, which holds the strips one
  // after the other along the layout.
  CPoint StripOrigin(size_t index) const;
  // The strips' look made again: what lies under them in `dc`, the split
  // and thumb pictures drawn over it.
  void BuildDividerCache(CDC& dc);

  int m_nLayoutType = Horizontal;
  std::vector<LayoutDivision> m_vecDivision;
  BOOL m_bLoaded = FALSE;
  int m_nDividerState = NoDivider;
  BOOL m_bOverDivider = FALSE;
  int m_nDragIndex = -1;
  int m_nSplitWidth = 0;
  BOOL m_bImmediate = TRUE;
  std::unique_ptr<Gdiplus::Image> m_pSplitImage;
  CSize m_sizeSplit;
  std::unique_ptr<Gdiplus::Image> m_pThumbImage;
  CSize m_sizeThumb;
  // The strips the memory DC holds, in the window's co-ordinates.
  std::vector<CRect> m_vecCachedStrip;
};
