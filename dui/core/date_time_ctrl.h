// "datetimectrl" (CDuiDateTimeCtrl): the framework's date-time field, a
// native window host whose window is a date-time picker (CDateTimeCtrlDui)
// made when the control is initialised, in the owning dialog, with the
// control's id. "default_empty" shows a blank field until the first date
// change; "notify_duimsg" reports the picker's key downs to the parent as
// message 13 after the picker handled them.
#pragma once

#include "dui/core/native_wnd.h"
#include "platform/mfc/afxcmn.h"
#include "platform/mfc/cdc.h"

class CDuiDateTimeCtrl;

class CDateTimeCtrlDui : public CDateTimeCtrl {
 public:
  explicit CDateTimeCtrlDui(CDuiDateTimeCtrl* owner, BYTE notify);
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  BOOL OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  void SetShowingEmpty(BYTE empty) { m_bShowingEmpty = empty; }
  BYTE IsShowingEmpty() const { return m_bShowingEmpty; }

 private:
  DuiWeakRef<CDuiDateTimeCtrl> m_owner;
  BYTE m_bNotify = 0;
  BYTE m_bShowingEmpty = 0;
};

class CDuiDateTimeCtrl : public CDuiNativeWnd {
 public:
  static constexpr int kFontHeight = 18;
  static constexpr const char16_t* kFontFace = u"微軟正黑體";

  CDuiDateTimeCtrl(HWND hWnd, CDuiObject* parent);
  ~CDuiDateTimeCtrl() override;
  static LPCWSTR GetClassNameStatic() { return u"datetimectrl"; }
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  BOOL OnInit() override;

  CDateTimeCtrlDui* GetPicker() const { return dynamic_cast<CDateTimeCtrlDui*>(m_pNativeWnd); }
  HFONT GetPickerFont() const { return static_cast<HFONT>(m_font.GetSafeHandle()); }
  BYTE GetNotify() const { return m_bNotify; }
  BYTE GetDefaultEmpty() const { return m_bDefaultEmpty; }

 private:
  CFont m_font;
  BYTE m_bNotify = 0;
  BYTE m_bDefaultEmpty = 0;
};
