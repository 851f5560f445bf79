// IDuiHostWnd: the window services a panel offers the controls inside it
// when no dialog window holds them (a panel that a plug-in module shows in
// a window of its own): application texts, the skin exchange, screen
// mapping and the tooltip. Controls reach the nearest one with
// CControlBase::GetPanelHost.
//
// The operation order is the interface's slot order, which plug-in modules
// rely on; the three IUnknown operations come first.
#pragma once

#include "platform/com/unknown.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/geometry.h"

class CControlBase;

class IDuiHostWnd : public IUnknown {
 public:
  virtual CString GetAppName() = 0;          // 4: string "APP_NAME"
  virtual CString GetAppPath() = 0;          // 5: the program folder
  virtual CString GetAppVersion() = 0;       // 6: string "APP_VER"
  virtual int GetLanguageId() = 0;           // 7
  virtual CString GetRegistryKey() = 0;      // 8: configuration "APP_REGISTRY"
  virtual CString GetNoticeText() = 0;       // 9: string "APP_COPYRIGHT"
  virtual CString GetHomeUrl() = 0;          // 10: string "APP_URL_HOME"
  virtual CString GetDownloadUrl() = 0;      // 11: string "APP_URL_DOWNLOAD"
  virtual int Reserved12() = 0;              // 12..15: 0
  virtual int Reserved13() = 0;
  virtual int Reserved14() = 0;
  virtual int Reserved15() = 0;
  virtual int GetRuntimeValue() = 0;         // 16: the runtime's application number
  virtual LRESULT QuerySkinType(int& kind, LPARAM value0, LPARAM value1, LPARAM value2) = 0;  // 17
  virtual LRESULT SetSkinType(int kind, LPARAM value0, LPARAM value1, const CString& text) = 0;  // 18
  virtual BOOL ClientToScreen(CPoint& point) = 0;  // 19
  virtual HWND GetDialogWnd() = 0;                 // 20
  virtual void SetTooltip(CControlBase* control, const CString& text, const CRect& rect, int width,
                          BOOL useControlWidth) = 0;  // 21
  virtual void ClearTooltip() = 0;                    // 22
  virtual void SetTooltipCtrlID(int id) = 0;          // 23
  virtual int GetTooltipCtrlID() = 0;                 // 24

 protected:
  ~IDuiHostWnd() = default;
};

// A "div" that carries a host interface: what GetPanelHost looks for on
// its walk up (the core does not know the panel class).
class IDuiHostWndSource {
 public:
  virtual IDuiHostWnd* GetHostWnd() = 0;

 protected:
  ~IDuiHostWndSource() = default;
};
