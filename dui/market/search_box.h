// "search_box" (CDuiSearchBox): a one-line search field of five built-in
// children: a background rectangle ("search_box.bk"), an edit with a
// placeholder ("search_box.edit"), a cancel button that clears the text
// ("search_box.cancel_btn"), a divider ("search_box.divide") and a search
// button ("search_box.search_btn"). Enter, the search button, or typing
// past "auto_search" characters sends CTRL_MSG_SEARCH (wParam 0, lParam the
// text, valid during the call) to the handler under the box's name; the
// placeholder counts as no text.
//
// "alert_searchbox" (CDuiAlertSearchBox): the same box with an alert frame
// colour and skin kept for its owner; Enter does not bring the placeholder
// back, and the cancel button clears only while it shows its close image.
//
// The handler hears each child message once, under the child's own name;
// the box's base handling runs only for the box's own messages. A skin
// element named like a built-in child restyles it; other elements add
// children. A built-in child whose factory is missing is absent.
#pragma once

#include "dui/core/control_base_font.h"
#include "dui/core/dui_weak_ref.h"

class CDuiButton;
class CDuiEdit;

class CDuiSearchBox : public CControlBaseFont {
 public:
  CDuiSearchBox(HWND hWnd, CDuiObject* parent);
  ~CDuiSearchBox() override;
  static LPCWSTR GetClassNameStatic() { return u"search_box"; }
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  LPCWSTR GetBaseClassName() override;
  LRESULT OnBaseMessage(UINT id, UINT msg, WPARAM wParam, LPARAM lParam) override;
  LRESULT InvalidateRect(LPCRECT rect, BOOL update, CControlBase* control) override;
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  BOOL Load(const DuiXmlNode& node) override;
  BOOL OnInit() override;
  LRESULT HandleControlMessage(UINT id, UINT msg, WPARAM wParam, LPARAM lParam) override;
  // The box's title is the edit's text.
  void SetTitle(const CString& title) override;
  HRESULT SetFontByName(const CString& name, BOOL loading) override;
  // After the font control's slots.
  virtual void OnEditMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  virtual void OnCancelMessage(UINT msg, WPARAM wParam, LPARAM lParam);

  void DoSearch();
  void AutoSearch();
  void RestoreDefaultText();
  void UpdateCancelButton();

  CDuiEdit* GetEdit() const { return m_pEdit.Get(); }
  CDuiButton* GetCancelButton() const { return m_pBtnCancel.Get(); }
  CDuiButton* GetSearchButton() const { return m_pBtnSearch.Get(); }
  const CString& GetDefaultText() const { return m_strDefaultText; }
  int GetAutoSearch() const { return m_nAutoSearch; }
  DWORD GetFrameColor() const { return m_clrFrame; }
  DWORD GetTextColor() const { return m_clrText; }
  DWORD GetBackColor() const { return m_clrBack; }

 protected:
  // Whether the edit shows something other than the placeholder.
  bool HasOwnText();
  // True when the cancel button's click clears the text.
  virtual bool CancelClears() { return true; }

  DWORD m_clrFrame = 0xFF000000;
  DWORD m_clrText = 0xFF000000;
  DWORD m_clrBack = 0xFF000000;
  CString m_strDefaultText;
  DuiWeakRef<CDuiEdit> m_pEdit;
  DuiWeakRef<CDuiButton> m_pBtnCancel;
  DuiWeakRef<CDuiButton> m_pBtnSearch;
  int m_nAutoSearch = -1;
  CString m_strFontName;
  // Enter puts the placeholder back into an empty edit (not the alert box).
  bool m_bRestoreOnEnter = true;

 private:
  void BuildChildren();
};

class CDuiAlertSearchBox : public CDuiSearchBox {
 public:
  CDuiAlertSearchBox(HWND hWnd, CDuiObject* parent);
  ~CDuiAlertSearchBox() override;
  static LPCWSTR GetClassNameStatic() { return u"alert_searchbox"; }
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  LPCWSTR GetBaseClassName() override;
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;

  DWORD GetAlertFrameColor() const { return m_clrAlertFrame; }
  const CString& GetAlertSkin() const { return m_strAlertSkin; }
  const CString& GetCloseImage() const { return m_strCloseImage; }

 protected:
  bool CancelClears() override;

 private:
  DWORD m_clrAlertFrame = 0xFF000000;
  CString m_strAlertSkin;
  CString m_strCloseImage;
};
