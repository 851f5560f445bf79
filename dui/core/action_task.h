// CDuiActionTask: a control event taken out of the control's own message
// handling (a click's action: open a dialog, start a program, close a
// window, or pass the event to the handlers). It is queued on the task
// worker, which posts it back to the main dialog; Run executes there, on the
// UI thread.
#pragma once

#include "dui/core/task_worker.h"
#include "platform/mfc/cstring.h"

class CDuiObject;
class IDuiSystemDialog;

class CDuiActionTask : public DuiFrame::IBaseTask {
 public:
  static constexpr UINT kPriority = 0x10000;

  CDuiActionTask(UINT uID, UINT uMsg, WPARAM wParam, LPARAM lParam, const CString& strName,
                 const CString& strAction, CDuiObject* pParent);
  ~CDuiActionTask() override;
  // The action runner; returns 1.
  int Run(DuiFrame::DuiTaskMgr* manager) override;

  UINT GetControlId() const { return m_uID; }
  UINT GetMessage() const { return m_uMsg; }
  const CString& GetControlName() const { return m_strName; }
  const CString& GetAction() const { return m_strAction; }
  CDuiObject* GetParentObject() const { return m_pParent; }

 private:
  // The parent object if it is still one of the runtime's (Run, on the UI
  // thread): a listed or created dialog, a control in one at any depth, or
  // a popup one of them opened.
  CDuiObject* FindLiveParent() const;
  void DeliverEvent(CDuiObject* parent);

  // Tasks are made on any thread and the parent may be gone by the time the
  // task runs: the address is only compared, never followed, until Run has
  // found it among the live objects.
  CDuiObject* m_pParent = nullptr;
  UINT m_uID = 0;
  CString m_strName;
  UINT m_uMsg = 0;
  WPARAM m_wParam = 0;
  LPARAM m_lParam = 0;
  CString m_strAction;
};
