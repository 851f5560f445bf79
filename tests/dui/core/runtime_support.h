// Pieces of the runtime tests: a windowless dialog stand-in the runtime can
// list, handlers that record what reaches them, and a destruction log.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dui/core/control_base.h"
#include "dui/core/dui_handler.h"
#include "dui/core/dui_system.h"
#include "dui/core/dui_system_dialog.h"
#include "dui/core/dui_timer.h"
#include "platform/base/utf.h"

namespace rttest {

// A static inside an inline function is one object for the whole program, so every source file
// that includes this header shares the log. Destructors write to it, which lets a test check
// deletions and their order without touching freed objects.
inline std::vector<std::string>& Destroyed() {
  static std::vector<std::string> log;
  return log;
}

inline std::string Narrow(const CString& text) { return platform::Utf16ToUtf8(text.View()); }

// A dialog as far as the runtime is concerned, with a control tree but no
// window of its own (a test may give it one).
class CStandInDialog : public CDuiObject, public CTimer, public IDuiSystemDialog {
 public:
  // The body gets this dialog as its parent object, so look-ups that climb from a control can
  // reach it. The name belongs to a base class and can only be assigned in the constructor's body.
  explicit CStandInDialog(const char16_t* name, const char16_t* xml = u"", UINT flags = 0)
      : m_xml(xml), m_flags(flags), m_body(nullptr, this) {
    m_strName = name;
  }
  ~CStandInDialog() override { Destroyed().push_back("dialog " + Narrow(m_strName)); }

  BOOL MatchClassName(LPCWSTR name) override { return name && CString(name) == u"dlg"; }
  void OnTimer(UINT) override {}

  CDlgBase* GetSystemDlgBase() override { return nullptr; }
  CDuiObject* GetSystemObject() override { return this; }
  CTimer* GetSystemTimer() override { return this; }
  HWND GetSystemWindow() override { return m_hWnd; }
  CString GetSystemXmlName() override { return m_xml; }
  CString GetSystemKind() override { return u"dlg"; }
  HWND GetSystemHostWindow() override { return nullptr; }
  UINT GetSystemTemplateId() override { return 102; }
  UINT GetSystemFuncFlags() override { return m_flags; }
  void SetSystemHandler(CDuiHandler* handler) override { m_pDuiHandler = handler; }
  CControlBase* FindSystemControlById(UINT id, BOOL base) override {
    // Only the body holds controls here, so a search among the base controls finds nothing.
    return base ? nullptr : m_body.GetControlById(id);
  }
  CControlBase* FindSystemControlByName(const CString& name, BOOL base) override {
    return base ? nullptr : m_body.GetControlByName(name);
  }
  void SetupForSystem(const DuiDialogSetup&) override {}
  BOOL CreateSystemWindow(HWND) override { return FALSE; }
  INT_PTR RunSystemModal() override { return 0; }
  void ShowSystemModeless(int) override {}
  void ShowSystemFront() override { ++fronts; }
  void ReloadSystemBackground() override { ++reloads; }
  void CloseFromSystem() override { ++closes; }

  // Body controls hang below this container.
  CControlBase& Body() { return m_body; }
  void SetWindow(HWND hwnd) { m_hWnd = hwnd; }

  // Counted by the overrides above, so a test can see that the runtime made the call although
  // nothing is shown.
  int fronts = 0;
  int reloads = 0;
  int closes = 0;

 private:
  CString m_xml;
  UINT m_flags;
  CControlBase m_body;
  HWND m_hWnd = nullptr;
};

// Equality covers all four fields. The message parameters are not part of it; the handler keeps
// the last pair of them.
struct Delivery {
  std::string handler;
  UINT id;
  std::string name;
  UINT msg;
  bool operator==(const Delivery&) const = default;
};

inline std::vector<Delivery>& Deliveries() {
  static std::vector<Delivery> log;
  return log;
}

// Records every message and named timer; answers `answer`.
class CRecordingHandler : public CDuiHandler {
 public:
  explicit CRecordingHandler(std::string label, LRESULT answer = 0) : m_label(std::move(label)), m_answer(answer) {}
  ~CRecordingHandler() override { Destroyed().push_back("handler " + m_label); }
  void OnInit() override { ++inits; }
  // The delivery is logged before onMessage runs, so the hook finds its own message in the log and
  // anything it triggers comes after it. m_answer is read after the hook: the hook may change the
  // answer, but it must not delete this handler.
  LRESULT OnDuiMessage(UINT uID, const CString& strName, UINT uMsg, WPARAM wParam, LPARAM lParam) override {
    Deliveries().push_back(Delivery{m_label, uID, Narrow(strName), uMsg});
    lastWParam = wParam;
    lastLParam = lParam;
    if (onMessage) onMessage();
    return m_answer;
  }
  void OnTimer(UINT uTimerID, const CString& strTimerName) override {
    timers.emplace_back(uTimerID, Narrow(strTimerName));
  }
  // Gives tests direct access to the inherited map, by reference, so entries can be added or
  // inspected.
  std::map<UINT, std::function<void()>>& TimerFunctions() { return m_mapTimerFunc; }

  std::string m_label;
  LRESULT m_answer;
  int inits = 0;
  WPARAM lastWParam = 0;
  LPARAM lastLParam = 0;
  std::function<void()> onMessage;
  std::vector<std::pair<UINT, std::string>> timers;
};

inline void ResetLogs() {
  Destroyed().clear();
  Deliveries().clear();
}

}  // namespace rttest
