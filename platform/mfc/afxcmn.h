// The MFC wrappers of the common controls: CMonthCalCtrl, CDateTimeCtrl and
// CToolTipCtrl. Create registers the class (InitCommonControlsEx) first.
// A derived class sees the control's own notifications through
// OnChildNotify (reflection, see CWnd).
#pragma once

#include <memory>

#include "platform/comctl/commctrl.h"
#include "platform/mfc/wnd.h"

class CMonthCalCtrl : public CWnd {
 public:
  virtual BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  BOOL GetCurSel(LPSYSTEMTIME time) const;
  BOOL SetCurSel(const SYSTEMTIME* time);
  COLORREF GetColor(int part) const;
  COLORREF SetColor(int part, COLORREF color);
  BOOL GetToday(LPSYSTEMTIME time) const;
  void SetToday(const SYSTEMTIME* time);
  BOOL GetMinReqRect(RECT* rect) const;
};

class CDateTimeCtrl : public CWnd {
 public:
  virtual BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // A null picture restores the style's default format.
  BOOL SetFormat(LPCWSTR picture);
  // GDT_VALID, GDT_NONE or GDT_ERROR.
  DWORD GetTime(LPSYSTEMTIME time) const;
  BOOL SetTime(const SYSTEMTIME* time);
  // The drop-down calendar while it is open, else null: its own object when
  // it has one, else a wrapper this control keeps until the next call.
  CMonthCalCtrl* GetMonthCalCtrl() const;

 private:
  mutable std::unique_ptr<CMonthCalCtrl> m_calendar;
};

class CToolTipCtrl : public CWnd {
 public:
  // A tooltip owned by `parent` (the window whose tools it shows).
  virtual BOOL Create(CWnd* parent, DWORD style = 0);
  BOOL AddTool(CWnd* wnd, LPCWSTR text = LPSTR_TEXTCALLBACKW, LPCRECT toolRect = nullptr, UINT_PTR toolId = 0);
  void DelTool(CWnd* wnd, UINT_PTR toolId = 0);
  void UpdateTipText(LPCWSTR text, CWnd* wnd, UINT_PTR toolId = 0);
  void SetToolRect(CWnd* wnd, UINT_PTR toolId, LPCRECT rect);
  void GetText(CString& text, CWnd* wnd, UINT_PTR toolId = 0) const;
  int GetToolCount() const;
  void Activate(BOOL activate);
  void RelayEvent(LPMSG msg);
  // The initial delay, with the auto-pop and reshow delays that follow it.
  void SetDelayTime(UINT delay);
  void SetDelayTime(DWORD which, int time);
  int GetDelayTime(DWORD which) const;
  int SetMaxTipWidth(int width);
  int GetMaxTipWidth() const;
  void Pop();

 private:
  void FillTool(TTTOOLINFOW& info, CWnd* wnd, UINT_PTR toolId) const;
};
