// CDuiMenu: the framework's popup menu. A popup whose controls are menu
// items, separators and any other skinned controls from a "menu" document;
// it stacks its items vertically, sizes its window to them, scrolls with its
// own bar past "max-height", reports the chosen item to the owning dialog's
// handler and closes. Items with children open cascading sub-menus, which
// are menus owned by their item (see menu_item.h).
//
// Openers set autoclose to 0 before loading (the creation's activation
// changes must not close it), show the window after a successful load and
// set autoclose back to 1.
//
// A menu and the sub-menus open below it are one cascade. While a sub-menu
// is open the menu it came from does not close on deactivation (the
// sub-menu has the activation); the active menu closes the whole cascade
// when the activation leaves it (another window, or the desktop: no window
// of the program), and only itself when a menu of the cascade takes it. A
// sub-menu that ends in any way leaves the menu it came from a lone menu
// again (OnSubMenuGone), unless that one is going too.
#pragma once

#include <memory>
#include <vector>

#include "dui/advanced/dlg_popup.h"
#include "dui/core/color_object.h"

class CDuiScrollVertical;
class CMenuItem;

// A change applied to a named item once the menu's window exists.
struct MenuItemOverride {
  CString name;
  CString title;      // empty: keep
  int visible = 1;    // 0 hides the item
  int disabled = 0;   // non-zero disables it
  int check = -1;     // -1: keep, else the check state (a plain command's
                      // mark of the current choice)
};

class CDuiMenu : public CDlgPopup {
 public:
  CDuiMenu(const CString& fontName = CString(), int fontSize = 14, int fontStyle = 0);
  ~CDuiMenu() override;

  // ---- popup slots ----
  void OnWindowCreated(const CRect& client) override;
  void DrawPopupBackground(CDC& dc, const CRect& client) override;
  LRESULT OnMessage(UINT id, UINT msg, WPARAM wParam, LPARAM lParam) override;
  BOOL AutoClose() override;
  BOOL OnPopupKeyDown(UINT key, UINT repeat, UINT flags) override;

  // ---- CDuiObject ----
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  // The element's attributes and children, then the window (see the .cpp);
  // FALSE for an invalid node.
  BOOL Load(const DuiXmlNode& node) override;

  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // Loads the "menu" document `name` (the whole root, or only the element
  // named `itemName` under the root's attributes) and creates the window,
  // unshown, at (x, y). 0 when the document, the root or the element is
  // missing; then no window exists and the caller deletes the menu.
  int LoadXmlFile(const CString& name, HWND parent, int x, int y, UINT closeMessage,
                  const CString& itemName = CString());
  int LoadXmlString(const CString& text, HWND parent, int x, int y, UINT closeMessage,
                    const CString& itemName = CString());
  int LoadItemNodeByName(const DuiXmlNode& node, const CString& itemName);
  void IncludeMenuFile(const CString& file, const CString& itemName = CString());
  int AddMenuItem(const CString& title, UINT id, const CString& image, int index);
  int AddMenuItem(const CString& title, UINT id, int imageResource, int index);
  CDuiMenu* GetParentMenu();
  CMenuItem* GetMenuItemAtPoint(CPoint point);
  void LayoutItems();

  void SetRowHoverColor(const CColor& color) { m_clrRowHover = color; }
  const CColor& GetRowHoverColor() const { return m_clrRowHover; }
  void SetItemOverrides(const std::vector<MenuItemOverride>& overrides) { m_vecOverride = overrides; }
  const std::vector<MenuItemOverride>& GetItemOverrides() const { return m_vecOverride; }
  void AddItemOverride(const MenuItemOverride& record) { m_vecOverride.push_back(record); }
  const CString& GetXmlText() const { return m_strXmlText; }
  int GetMenuWidth() const { return m_nMenuWidth; }
  int GetContentHeight() const { return m_nContentHeight; }
  CDuiScrollVertical* GetScrollBar() const { return m_pScroll; }
  int GetScrollWidth() const { return m_nScrollWidth; }
  // True while one of the menu's items shows its hover look.
  BOOL HasHoveredItem();
  // True while a sub-menu of one of the menu's items is open.
  BOOL HasOpenSubMenu();
  // The windows of the cascade the menu belongs to, innermost first: the
  // outermost menu and every sub-menu open below it.
  std::vector<HWND> GetCascadeWindows();
  // One of the menu's items lost its sub-menu by the sub-menu's own end
  // (closed, destroyed): unless this menu is going too, it is a lone menu
  // again, armed to close on deactivation and active, so that it takes the
  // keys.
  void OnSubMenuGone();

 protected:
  int LoadRoot(const DuiXmlNode& root, const CString& itemName);
  void ApplyAttributes(const DuiXmlNode& node);
  void AddLegacyItems(const DuiXmlNode& node);
  void IncludeMenuDocument(const CString& file, const CString& itemName);
  HRESULT SetMenuImage(const CString& text, std::unique_ptr<Gdiplus::Image>& image, CSize& size);
  int InsertItem(CControlBase* item, int index);
  // Closed, being closed or destroyed, or hidden: the menu is going.
  bool IsLeaving() const;
  // A sub-menu that leaves the screen with the activation (closed by the
  // window manager, destroyed) hands it to the menu it came from before it
  // goes, so that no other window takes it in between: the window system
  // would give it to the sub-menu's owner, the dialog under both, and a
  // desktop's window manager picks one of its own choice once the window
  // it calls active is gone; either would close the menu as it lost the
  // activation.
  void HandBackActivation();
  int TopSpace() const { return m_nTopHeight ? m_nTopHeight : 2; }
  int BottomSpace() const { return m_nBottomHeight ? m_nBottomHeight : 2; }

  CString m_strFont;
  int m_nFontWidth = 14;
  int m_nFontStyle = 0;
  int m_nLeft = 30;
  int m_nItemHeight = 30;
  int m_nMenuWidth = 113;
  int m_nFrameWidth = 0;
  int m_nTopHeight = 0;
  int m_nBottomHeight = 0;
  int m_nSepHeight = 4;
  CPoint m_point;
  HWND m_hParentWnd = nullptr;
  CColor m_clrRowHover{0xFE479CEB};
  std::vector<MenuItemOverride> m_vecOverride;
  CString m_strXmlText;
  int m_nMaxHeight = 0;
  int m_nContentHeight = 0;
  CDuiScrollVertical* m_pScroll = nullptr;  // owned through the control list
  int m_nScrollWidth = 8;
  CColor m_clrBack{0xFFFFFFFF};
  BOOL m_bBackSet = FALSE;
  CColor m_clrText{0xFE383838};
  std::unique_ptr<Gdiplus::Image> m_pRowHoverImage;
  CSize m_sizeRowHover;
  std::unique_ptr<Gdiplus::Image> m_pArrowImage;
  CSize m_sizeArrow;
  CString m_strTitle;
  // The files being included now, outermost first.
  std::vector<CString> m_vecIncluding;
};
