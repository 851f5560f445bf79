// "combobox" (CDuiComboBox): an edit that owns a list of items and opens a
// drop-down list (CPopupList) under itself, or above with "isReverse". The
// edit part shows the name of the selected item; the control's value is
// that item's value text, and selection is by value: the first item whose
// value equals it is the selected one. The layout JSON keeps the selection
// ("select") and, with "save-item", the whole item list.
//
// The list is reached only through its window handle: it deletes itself
// with its window and tells this control (IDuiPopupOwner); a combo box
// deleted with its list open detaches from the list first.
#pragma once

#include <vector>

#include "dui/advanced/dlg_popup.h"
#include "dui/controls/dui_edit.h"

class CPopupList;

// Told when a combo box's list closes; implemented by a parent that wraps
// a combo box (the option combo).
class IDuiListStateListener {
 public:
  virtual void OnListStateChanged(BOOL listOpen) = 0;

 protected:
  ~IDuiListStateListener() = default;
};

struct ComboListItem {
  UINT32 nResourceID = 0;
  CString strImageFile;
  CString strName;
  CString strDesc;
  CString strDescRight;
  CString strValue;
  UINT32 clrText = 0xFF000000;
  UINT32 clrDesc = 0xFF000000;
  UINT32 clrDescRight = 0xFF000000;
};

class CDuiComboBox : public CDuiEdit, public IDuiPopupOwner {
 public:
  CDuiComboBox(HWND hWnd, CDuiObject* parent);
  ~CDuiComboBox() override;
  static LPCWSTR GetClassNameStatic() { return u"combobox"; }
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  LPCWSTR GetBaseClassName() override;
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  BOOL Load(const DuiXmlNode& node) override;
  BOOL OnControlKeyDown(UINT key, UINT repeat, UINT flags) override;
  LRESULT HandleControlMessage(UINT id, UINT msg, WPARAM wParam, LPARAM lParam) override;
  void SaveToJson(rapidjson::Value& value, DuiJsonAllocator& allocator) override;
  void LoadFromJson(const rapidjson::Value& value) override;

  void OnPopupDestroyed(CDlgPopup* popup) override;

  void SetComboValue(const CString& value);
  int GetSelectedIndex() const;
  void DeleteItem(int index);
  void AddItem(const ComboListItem& item) { m_vecItems.push_back(item); }
  const std::vector<ComboListItem>& GetItems() const { return m_vecItems; }
  const CString& GetComboValue() const { return m_strValue; }
  // The open list, or null.
  CPopupList* GetPopupList() const;
  // Where the list opens, in the dialog's client co-ordinates.
  CRect GetListRect();

 private:
  HRESULT SetImageAttribute(const CString& text, int& resourceId, CString& file);
  void OpenList();
  void ChooseItem(int index);
  void CloseList();

  int m_nHeadImageId = 0;
  int m_nDeleteImageId = 0;
  CString m_strHeadImage;
  CString m_strDeleteImage;
  int m_nListHeight = 0;
  int m_nListWidth = 0;
  CString m_strScrollImage = u"skin:IDB_SCROLL_V_NORMAL";
  CString m_strXmlFile;
  HWND m_hListWnd = nullptr;
  std::vector<ComboListItem> m_vecItems;
  CString m_strValue;
  CColor m_clrHover{static_cast<DWORD>(0xE10093D1)};
  CColor m_clrList{static_cast<DWORD>(0xFFFFFFFF)};
  int m_nObjectHeight = 0;
  int m_bReverse = 0;
  int m_nItemNoFrame = 0;
  int m_bSaveItem = 0;
};
