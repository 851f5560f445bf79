// "optcombobox" (CDuiOptComboBox): a dark, rounded drop-down selector made
// of three built-in children: a rounded frame ("opt_combo.bk", a "rect"), a
// combo box holding the items, the value and the list ("opt_combo.combo")
// and an arrow ("opt_combo.arrow") that points down while the list is
// closed and up while it is open. With "crhover" the frame, arrow and text
// take that colour while the mouse is over the box. Clicking the arrow
// opens the list. The layout JSON is the combo box's.
//
// A skin element named like a built-in child restyles it; other elements
// add children. A built-in child whose factory is missing is absent.
#pragma once

#include "dui/advanced/combo_box.h"
#include "dui/core/control_base_font.h"
#include "dui/core/dui_weak_ref.h"

class CDuiArrow;
class CRectangle;

class CDuiOptComboBox : public CControlBaseFont, public IDuiListStateListener {
 public:
  CDuiOptComboBox(HWND hWnd, CDuiObject* parent);
  ~CDuiOptComboBox() override;
  static LPCWSTR GetClassNameStatic() { return u"optcombobox"; }
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  LPCWSTR GetBaseClassName() override;
  LRESULT OnBaseMessage(UINT id, UINT msg, WPARAM wParam, LPARAM lParam) override;
  LRESULT InvalidateRect(LPCRECT rect, BOOL update, CControlBase* control) override;
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  BOOL Load(const DuiXmlNode& node) override;
  BOOL OnInit() override;
  BOOL OnLButtonDown(UINT flags, CPoint point) override;
  BOOL OnControlMouseMove(UINT flags, CPoint point) override;
  BOOL OnControlLButtonDown(UINT flags, CPoint point) override;
  LRESULT HandleControlMessage(UINT id, UINT msg, WPARAM wParam, LPARAM lParam) override;
  void SaveToJson(rapidjson::Value& value, DuiJsonAllocator& allocator) override;
  void LoadFromJson(const rapidjson::Value& value) override;

  // The arrow points up while the list is open, down otherwise; an open
  // list has the release, so the arrow shows its normal look then.
  void UpdateArrowDirection();
  void OnListStateChanged(BOOL listOpen) override;

  CRectangle* GetFrame() const { return m_pFrame.Get(); }
  CDuiArrow* GetArrow() const { return m_pArrow.Get(); }
  CDuiComboBox* GetComboBox() const { return m_pCombo.Get(); }
  BOOL IsHover() const { return m_bHover; }
  BOOL IsListOpen() const;

 private:
  void BuildChildren();
  // Opens the list when the point is on the arrow.
  void ClickArrow(CPoint point);
  void ApplyColors(DWORD frame, DWORD arrow, DWORD text);

  BOOL m_bHover = FALSE;
  DuiWeakRef<CRectangle> m_pFrame;
  DuiWeakRef<CDuiArrow> m_pArrow;
  DuiWeakRef<CDuiComboBox> m_pCombo;
  DWORD m_clrFrameNormal = 0xFF000000;
  DWORD m_clrArrowNormal = 0xFF000000;
  DWORD m_clrTextNormal = 0xFF000000;
  DWORD m_clrHover = 0xFF000000;
  // Hover colours apply only once "crhover" named one.
  BOOL m_bHoverEnabled = FALSE;
};
