// CMenuItem ("menuitem"): one row of a popup menu. A plain command, a check
// item (optionally in a radio group) or a separator. A plain command may be
// marked as the current choice (the window's mode, its page): it shows a
// tick in its left column and still acts as a command. It draws all its looks
// at once into its memory bitmap and shows the one of its state, reports
// presses and releases to its menu, and an item with child elements opens
// them as a cascading sub-menu when the mouse rests on it.
//
// The sub-menu is a popup owned by its own window: the item keeps only the
// window handle, hears of its end through IDuiPopupOwner, and when the item
// goes first it detaches itself from the sub-menu before closing it.
#pragma once

#include "dui/advanced/dlg_popup.h"
#include "dui/core/color_object.h"
#include "dui/core/control_base_font.h"

class CDuiMenu;

// A check item's press: wParam the check state before the click, lParam 1.
inline constexpr UINT kMenuCheckMessage = 4;
// The dialog whose text-loaded sub-menus open on the side with room.
inline constexpr char16_t kLiteMainDialogXml[] = u"xml\\dlg_main_lite.xml";

class CMenuItem : public CControlBaseFont, public IDuiPopupOwner {
 public:
  // Looks, also the index of each look in the memory bitmap.
  enum State { kNormal = 0, kHover = 1, kChecked = 2, kDisabled = 3, kCheckedHover = 4, kCheckedDisabled = 5 };

  CMenuItem(HWND hWnd, CDuiObject* parent);
  CMenuItem(HWND hWnd, CDuiObject* parent, UINT id, const CRect& rect, const CString& title, const CString& font,
            int fontSize, int fontStyle);
  ~CMenuItem() override;
  static LPCWSTR GetClassNameStatic() { return u"menuitem"; }

  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  LPCWSTR GetBaseClassName() override;
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  BOOL Load(const DuiXmlNode& node) override;
  void DrawControl(CDC& dc, CRect rcUpdate) override;
  void SetControlDisable(BOOL disable) override;
  BOOL OnControlMouseMove(UINT flags, CPoint point) override;
  BOOL OnControlLButtonDown(UINT flags, CPoint point) override;
  BOOL OnControlLButtonUp(UINT flags, CPoint point) override;

  // ---- IDuiPopupOwner ----
  void OnPopupDestroyed(CDlgPopup* popup) override;

  int SetCheck(int checked);
  int GetCheck() const { return m_bChecked; }
  // The current-choice tick of a plain command (check items and separators
  // keep none); repaints when it changes.
  void SetMarked(BOOL marked);
  BOOL IsMarked() const { return m_bMarked; }
  int GetState() const { return m_nState; }
  BOOL IsCheckItem() const { return m_bSelect; }
  BOOL IsSeparator() const { return m_bSeparator; }
  BOOL HasSubMenu() const { return m_bHasSubMenu; }
  const CString& GetGroup() const { return m_strGroup; }
  const CString& GetValue() const { return m_strValue; }
  const CString& GetSourceFile() const { return m_strSourceFile; }
  void SetSourceFile(const CString& file) { m_strSourceFile = file; }
  CDuiMenu* GetParentMenu();
  void ShowSubMenu();
  // The open sub-menu (null when none); reached through its window.
  CDuiMenu* GetSubMenu() const;
  HWND GetSubMenuWindow() const { return m_hSubMenu; }
  void ForgetSubMenu() { m_hSubMenu = nullptr; }

  // Set by the menu's layout.
  void SetFrameWidth(int width) { m_nFrameWidth = width; }
  void SetTextColor(const CColor& color) { m_clrText = color; }
  void SetLeftColumn(int left) { m_nLeft = left; }
  // The images belong to the menu.
  void SetHoverLook(Gdiplus::Image* image, CSize size, const CColor& color);
  void SetArrowImage(Gdiplus::Image* image, CSize size);

 protected:
  void UncheckGroup();
  void SetState(int state);
  void RenderLooks(CDC& dc, int width, int height, int looks);
  void CloseSubMenu();
  void DrawMark(Gdiplus::Graphics& graphics, int x, int height, DWORD argb);

  int m_nState = kNormal;
  int m_bChecked = 0;
  BOOL m_bMarked = FALSE;
  BOOL m_bDown = FALSE;
  BOOL m_bSelect = FALSE;
  BOOL m_bSeparator = FALSE;
  BOOL m_bHasSubMenu = FALSE;
  HWND m_hSubMenu = nullptr;
  CString m_strSourceFile;
  int m_nLeft = 30;
  int m_nFrameWidth = 0;
  CString m_strGroup;
  CString m_strValue;
  CColor m_clrHover{0xFE479CEB};
  Gdiplus::Image* m_pHoverImage = nullptr;  // the menu's
  CSize m_sizeHover;
  Gdiplus::Image* m_pArrowImage = nullptr;  // the menu's
  CSize m_sizeArrow;
  CColor m_clrText{0xFE383838};
  CColor m_clrDisable{0xFE808080};
  int m_nTextOffset = -1;
};
