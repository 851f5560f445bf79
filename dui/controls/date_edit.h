// Two variants of the edit that the application registers by tag:
//
// "fhl_edit" (CFocusHighLightEdit): the background shows the highlight cell
// while the pointer is over it and for as long as it holds the focus; it
// drops its native window when disabled.
//
// "mfcdatetime" (CMFCDateTime): shows a date as "%4d-%02d-%02d". It is
// read-only unless the skin clears "readonly"; then a click opens a month
// calendar (CMFCMonthCalCtrl) 2 pixels below its text, and a day picked
// there becomes its text and closes the calendar.
//
// The calendar talks to its date edit through HandleControlMessage: code 7
// (at its creation and at every other capture change; wParam the control
// id) raises the dialog and the calendar; code 6 with wParam the control id
// is a picked day (lParam the address of the cursor point in the dialog's
// client coordinates), read only when the point lies in the popup rect.
#pragma once

#include "dui/controls/dui_edit.h"
#include "platform/mfc/afxcmn.h"

class CMFCDateTime;

class CFocusHighLightEdit : public CDuiEdit {
 public:
  CFocusHighLightEdit(HWND hWnd, CDuiObject* parent);
  ~CFocusHighLightEdit() override;
  static LPCWSTR GetClassNameStatic() { return u"fhl_edit"; }
  // The application registers this creator for "fhl_edit".
  static CControlBase* CheckAndNew(LPCWSTR tag, HWND hWnd, CDuiObject* parent);
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  LPCWSTR GetBaseClassName() override;
  int HitTestInnerPart(CPoint point) override;
  void SetControlDisable(BOOL disable) override;
  BOOL SetControlFocus(BOOL focus) override;
  BOOL OnControlMouseMove(UINT flags, CPoint point) override;
  BOOL OnControlLButtonDown(UINT flags, CPoint point) override;
  BOOL OnControlLButtonUp(UINT flags, CPoint point) override;
  BOOL IsEditActive() override;
};

// The calendar window of a date edit. Its notification code is 6 until its
// own WM_NCCREATE, 7 from then on; a picked day is reported with code 6.
class CMFCMonthCalCtrl : public CMonthCalCtrl {
 public:
  static constexpr UINT kCodeCreated = 6;
  static constexpr UINT kCodeRaise = 7;
  static constexpr UINT kCodePicked = 6;

  CMFCMonthCalCtrl(CMFCDateTime* owner, UINT code, UINT controlId);
  ~CMFCMonthCalCtrl() override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  BOOL OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  UINT GetCode() const { return m_nCode; }

 private:
  void Notify(UINT code);

  DuiWeakRef<CMFCDateTime> m_pOwner;
  UINT m_nControlId = 0;
  UINT m_nCode = kCodeCreated;
  BYTE m_bCaptureToggle = 0;
};

class CMFCDateTime : public CDuiEdit {
 public:
  enum ValueMode { ModeNone = 0, ModeYesterday = 1, ModeNow = 2, ModeTomorrow = 3 };

  CMFCDateTime(HWND hWnd, CDuiObject* parent);
  ~CMFCDateTime() override;
  static LPCWSTR GetClassNameStatic() { return u"mfcdatetime"; }
  // The application registers this creator for "mfcdatetime".
  static CControlBase* CheckAndNew(LPCWSTR tag, HWND hWnd, CDuiObject* parent);
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  LPCWSTR GetBaseClassName() override;
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  BOOL OnInit() override;
  void SetControlRect(const CRect& rect) override;
  void SetControlWndVisible(BOOL visible) override;
  BOOL SetControlFocus(BOOL focus) override;
  BOOL OnControlLButtonDown(UINT flags, CPoint point) override;
  LRESULT HandleControlMessage(UINT id, UINT msg, WPARAM wParam, LPARAM lParam) override;
  void SetControlTitle(const CString& title) override;

  void ShowCalendar();
  void DestroyCalendar();

  CMFCMonthCalCtrl* GetCalendar() const { return m_pCalendar.get(); }
  const CRect& GetPopupRect() const { return m_rcPopup; }
  const SYSTEMTIME& GetDate() const { return m_date; }
  int GetValueMode() const { return m_nValueMode; }
  BOOL IsOpen() const { return m_bOpen; }

 private:
  // Copies the calendar's text back, hides it and marks it closed.
  void CloseCalendar();
  void ShowDate();

  CRect m_rcPopup;
  std::unique_ptr<CMFCMonthCalCtrl> m_pCalendar;
  int m_bOpen = 0;
  SYSTEMTIME m_date{};
  int m_nValueMode = ModeNone;
  int m_nPopupHeight = 170;
  int m_nPopupWidth = 210;
  int m_bPressedInPopup = 0;
  int m_bRelative = 1;
};
