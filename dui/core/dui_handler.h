// CDuiHandler: the base of every object that reacts to what the controls of a
// skinned window do. Controls send their messages up; the framework hands
// each to a handler by control id and name (OnDuiMessage). Handlers also get
// the framework's named timers (OnTimer) and may keep one-shot timer
// functions that fire once on their timer (RunTimerFunction).
//
// Plug-in modules create handlers of their own and hand them to the shell as
// CDuiHandler pointers, so the order of the virtual operations is fixed:
// reserved slots keep their place and do nothing by default. A handler in
// the runtime's handler list belongs to the runtime, which deletes it.
#pragma once

#include <functional>
#include <map>
#include <memory>

#include "dui/core/control_base.h"
#include "dui/core/dui_weak_ref.h"
#include "platform/base/wintypes.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/geometry.h"

class CDlgBase;

class CDuiHandler : public DuiWeakTarget {
 public:
  CDuiHandler();
  CDuiHandler(const CDuiHandler&) = delete;
  CDuiHandler& operator=(const CDuiHandler&) = delete;

  // Slots, in order.
  virtual ~CDuiHandler();                                                      // 1
  virtual void SetText(const CString& text);                                   // 2
  virtual void Reserved03(const CString&, const CString&) {}                   // 3
  virtual void Reserved04(UINT) {}                                             // 4
  virtual void SetExtraText(const CString& text);                              // 5
  virtual void OnInit();                                                       // 6
  virtual void Reserved07() {}                                                 // 7
  // The dialog closes with OK only when this answers non-zero.
  virtual UINT OnOKCheck();                                                    // 8
  virtual LRESULT OnDuiMessage(UINT uID, const CString& strName, UINT uMsg, WPARAM wParam,
                               LPARAM lParam);                                 // 9
  virtual void OnTimer(UINT uTimerID, const CString& strTimerName);            // 10
  virtual void Reserved11(UINT, UINT) {}                                       // 11
  virtual void Reserved12(const CString&) {}                                   // 12
  virtual void Reserved13(const CString&) {}                                   // 13
  virtual void Reserved14(UINT) {}                                             // 14
  // A split-tab page handler receives the pages a panel loads.
  virtual void AddSplitPage(const CString& page);                              // 15
  virtual void SaveToJson(rapidjson::Value& value, DuiJsonAllocator& allocator);  // 16
  virtual void LoadFromJson(const rapidjson::Value& value);                    // 17
  virtual void Reserved18(const CString&, const CString&) {}                   // 18
  // Before a "close-check-window" close asks for confirmation.
  virtual void OnCloseCheck();                                                 // 19
  virtual void Reserved20(UINT) {}                                             // 20
  virtual void Reserved21(UINT) {}                                             // 21
  virtual void Reserved22() {}                                                 // 22
  virtual void Reserved23() {}                                                 // 23
  virtual void Reserved24() {}                                                 // 24
  virtual void Reserved25(UINT) {}                                             // 25
  virtual void Reserved26(const CString&, const CString&) {}                   // 26
  virtual CRect Reserved27(UINT) { return CRect(-1, -1, -1, -1); }             // 27
  // Fires the one-shot function stored under the timer id, if any.
  virtual void RunTimerFunction(UINT uTimerID);                                // 28
  virtual void OnSplitPageEvent(UINT code);                                    // 29
  virtual LRESULT Reserved30(UINT, UINT, UINT) { return 0; }                   // 30

  void SetDuiObject(CDuiObject* object) { m_pDuiObject = object; }
  CDuiObject* GetDuiObject() const { return m_pDuiObject; }
  void SetHandlerName(const CString& name) { m_strHandlerName = name; }
  const CString& GetHandlerName() const { return m_strHandlerName; }
  const CString& GetText() const { return m_strText; }
  const CString& GetExtraText() const { return m_strExtraText; }

  // The control of that name below the handler's object (the runtime's
  // look-up by name); null when there is none.
  CControlBase* GetControl(const CString& name);
  // The dialog that owns the control with that id below the handler's
  // object, walking on through popups to the popup's dialog.
  CDlgBase* GetControlDialog(UINT uID);

 protected:
  DuiWeakRef<CDuiObject> m_pDuiObject;  // not owned
  CString m_strText;
  CString m_strExtraText;
  // Filled by handler code under the id AddDuiTimer returned; the base only
  // fires and erases.
  std::map<UINT, std::function<void()>> m_mapTimerFunc;
  std::shared_ptr<void> m_pShared;
  CString m_strHandlerName;
  CString m_strText3;
  CString m_strText4;
  BYTE m_bFlag = 1;
};

// Framework timers of the main dialog (the first dialog of the runtime), for
// handlers. Handlers pass user data 1 so that the timer reaches every handler
// by name. 0 and an application-log line when there is no main dialog.
UINT AddDuiTimer(UINT uElapse, const CString& strTimerName, int nUserData);
void KillDuiTimer(UINT uTimerID);
void RemoveDuiTimer(const CString& strTimerName);
