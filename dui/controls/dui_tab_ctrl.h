// "tabctrl" (CDuiTabCtrl): a band of tab headers along the top (horizontal)
// or the left edge (vertical) and one page per tab. A page is a "div" the
// control makes itself and keeps among its children; only the selected
// tab's page is visible. Tabs come from "tab" child elements, from a tab
// file ("tabxml"), or from the insert operations.
//
// Each tab has a header rectangle, a title, an optional picture (its own
// strip or a frame of the control's shared strip), an action run when it
// is selected, and an optional small button inside the header ("img-tabbtn",
// a close button in most skins). The control tracks the hovered, selected
// and previously selected tab, slides pages when "animate" is set, shows a
// tooltip for a clipped title, and keeps its selection in the layout JSON.
//
// Drawing (dui_tab_draw.cpp): the band is rendered once into the control's
// memory picture in three looks (normal, hover, selected) plus a clean copy
// of them for the tab buttons; an ordinary repaint copies three rectangles
// from it, so a hover move redraws no text or picture.
//
// Messages to the parent: CTRL_MSG_BUTTON_DOWN (wParam the tab) when a tab
// is selected or an outlink tab clicked, CTRL_MSG_TAB_BUTTON (wParam the tab)
// when a tab button is pressed.
#pragma once

#include <memory>
#include <vector>

#include "dui/core/color_object.h"
#include "dui/core/control_base_font.h"

struct DuiTabItem {
  BOOL visible = TRUE;
  std::shared_ptr<Gdiplus::Image> image;  // the tab's own strip
  int frameWidth = 0;
  int frameHeight = 0;
  int frameCount = 3;
  int imageIndex = -1;  // frame of the control's strip, -1 for none
  CRect header;
  CString title;
  CString action;
  int id = 0;
  CString name;
  BOOL outlink = FALSE;
  CRect button;  // relative to the control's top-left corner
  int buttonState = 0;  // 0 normal, 1 hover, 2 pressed
  BOOL titleClipped = FALSE;
  CControlBase* page = nullptr;  // a child of the control
};

class CDuiTabCtrl : public CControlBaseFont {
 public:
  enum TabType { Horizontal = 0, Vertical = 1 };
  enum ImageMode { ModeNormal = 0, ModeExtrude = 1, ModeMid = 2 };

  CDuiTabCtrl(HWND hWnd, CDuiObject* parent);
  ~CDuiTabCtrl() override;
  static LPCWSTR GetClassNameStatic() { return u"tabctrl"; }
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  LPCWSTR GetBaseClassName() override;
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  BOOL Load(const DuiXmlNode& node) override;
  void DrawControl(CDC& dc, CRect rcUpdate) override;
  void DrawSubControls(CDC& dc, CRect rcUpdate) override;
  // The pages' repaint requests go on to the parent; while the pages
  // slide, they are drawn shifted from where their controls stand, so the
  // whole control is drawn again.
  LRESULT InvalidateRect(LPCRECT rect, BOOL update, CControlBase* control) override;
  void SetControlRect(const CRect& rect) override;
  void SetControlVisible(BOOL visible) override;
  void SetControlWndVisible(BOOL visible) override;
  BOOL OnControlMouseMove(UINT flags, CPoint point) override;
  BOOL OnControlLButtonDown(UINT flags, CPoint point) override;
  BOOL OnControlScroll(BOOL vertical, UINT flags, CPoint point, int delta) override;
  BOOL OnControlKeyDown(UINT key, UINT repeat, UINT modifier) override;
  BOOL OnControlKeyUp(UINT key, UINT repeat, UINT modifier) override;
  BOOL OnControlTimer() override;
  void NotifyHideWindows() override;
  void NotifyShowWindows() override;
  void SaveToJson(rapidjson::Value& value, DuiJsonAllocator& allocator) override;
  void LoadFromJson(const rapidjson::Value& value) override;
  // The tab control's own slots.
  virtual void RemoveTabByName(const CString& name);
  virtual void RemoveTab(int index);
  virtual int SelectTab(int index);
  virtual BOOL LoadTabFile(const CString& file);
  virtual BOOL SetTabView(const CString& viewFile, int index);

  // False when the point lies in the header band but on no visible header.
  BOOL AcceptChildScroll(BOOL down, CPoint point);

  BOOL InsertItem(int index, const DuiTabItem& item);
  BOOL InsertTabImageFile(int index, int id, const CString& name, const CString& title, const CString& action,
                          const CString& picture, CControlBase* page, int frameCount, BOOL outlink, int width);
  BOOL InsertTabImageIndex(int index, int id, const CString& name, const CString& title, const CString& action,
                           int imageIndex, CControlBase* page, BOOL outlink, int width);
  BOOL InsertTabImageResource(int index, int id, const CString& name, const CString& title, const CString& action,
                              UINT resourceId, CControlBase* page, int frameCount, BOOL outlink, int width,
                              LPCWSTR type);
  int FindTab(const CString& name) const;
  int SetSelectItem(int index, BOOL notify);
  void SetItemWidth(int width, int minWidth, BOOL refresh);
  void SetItemHeight(int height, int minHeight, BOOL refresh);
  void RefreshTabs();
  void SetTabTooltip(int index, const CString& text);

  int GetTabCount() const { return static_cast<int>(m_vecItem.size()); }
  const DuiTabItem& GetItem(int index) const { return m_vecItem[static_cast<size_t>(index)]; }
  int GetSelectItem() const { return m_nSelectIndex; }
  int GetHoverItem() const { return m_nHoverItem; }
  int GetPreviousItem() const { return m_nOldIndex; }
  int GetTooltipItem() const { return m_nTipItem; }
  int GetTabHeight() const { return m_nTabHeight; }
  int GetTabWidth() const { return m_nTabWidth; }
  int GetCurrentItemWidth() const { return m_nCurItemWidth; }
  int GetCurrentItemHeight() const { return m_nCurItemHeight; }
  BOOL IsAnimating() const { return m_bRunTime; }
  int GetSlideOffsetX() const { return m_nAnimateX; }
  int GetSlideOffsetY() const { return m_nAnimateY; }
  int GetAnimateCount() const { return m_nAnimateCount; }
  BOOL IsLoaded() const { return m_bInit; }
  // How many times the band was rendered into the memory picture.
  int GetBandRenders() const { return m_nBandRenders; }

 protected:
  // The header layout of every tab (RefreshTabs step 2).
  void LayoutHeaders(bool resetButtons);
  void ApplySizeRule();
  void ShowSelectedPage(BOOL focus);
  void UpdateTooltipFor(int index);
  void LoadTabsFromXml(const DuiXmlNode& node, int& count, bool& allVisible);
  void InsertFromElement(const DuiXmlNode& node, int id, const CString& name, const CString& title,
                         CControlBase* page);
  // Applies the element's "visible"/"show" and "active" to the tab just added.
  void ApplyVisibleAndActive(const DuiXmlNode& node, int count, bool& allVisible);
  void ApplyHeaderStartSize();
  HRESULT LoadPicture(std::unique_ptr<Gdiplus::Image>& picture, const CString& value);
  void RemoveTabAt(int index);
  // Replaces a page in the child list and the tab record (the old page is
  // not deleted).
  void ReplacePage(int index, CControlBase* page);
  CRect HeaderBand() const;
  void QueueAction(int index);
  // Drawing (dui_tab_draw.cpp).
  void RenderBand(CDC& dc);
  void DrawBandRow(Gdiplus::Graphics& graphics, int row, int rowOrigin);
  void DrawTabButtons(CDC& dc);
  void CopyBand(CDC& dc);
  int SlideStep() const;

  int m_nTabType = Horizontal;
  std::vector<DuiTabItem> m_vecItem;
  std::vector<CRect> m_vecRcSeperator;
  CColor m_clrText{0xE1FFFFFF};
  CColor m_clrTextHover{DWORD{0}};  // 0: the normal colour
  CColor m_clrTextDown{DWORD{0}};
  int m_nCurItemWidth = 0;
  int m_nItemWidth = 0;
  int m_nItemWidthMin = 0;
  int m_nTabHeight = 0;
  int m_nCurItemHeight = 0;
  int m_nItemHeight = 0;
  int m_nItemHeightMin = 0;
  int m_nTabWidth = 0;
  BOOL m_bInit = FALSE;
  int m_nHoverItem = 0;
  int m_nSelectIndex = 0;
  int m_bAnimateChangeTab = 0;
  int m_nOldIndex = -1;
  int m_nAnimateCount = 10;
  int m_nAnimateX = 0;
  int m_nAnimateY = 0;
  BOOL m_bRunTime = FALSE;
  int m_nTabLeftPading = 0;
  int m_nTabRightPading = 0;
  int m_nTabTopPading = 0;
  int m_nTabBottomPading = 0;
  int m_nTabBtnPosCount = 0;
  DuiPositionItem m_posTabBtn[4];
  int m_nImageMode = ModeNormal;
  int m_nWLT = 0;
  int m_nHLT = 0;
  int m_nWRB = 0;
  int m_nHRB = 0;
  int m_bTabTooltip = 1;
  int m_nTipItem = -1;
  int m_nSepWidth = -1;
  int m_nSpace = 0;
  int m_bFocus = 1;
  std::unique_ptr<Gdiplus::Image> m_pImageSeperator;
  CSize m_sizeSeperator;
  std::unique_ptr<Gdiplus::Image> m_pImageHover;
  CSize m_sizeHover;  // one frame
  std::unique_ptr<Gdiplus::Image> m_pImageTabBtn;
  CSize m_sizeTabBtn;  // one frame
  int m_nBandRenders = 0;
  // Tab files being loaded into this control: a load inside one is not the
  // skin's own load (no page is shown, loaded is not set).
  int m_nTabFileDepth = 0;
};
