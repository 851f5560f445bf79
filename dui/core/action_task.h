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
  // The parent object if it still exists: a dialog of the runtime's list,
  // or a control or popup found again by id below one of them.
  CDuiObject* FindLiveParent() const;
  void DeliverEvent(CDuiObject* parent);

  CDuiObject* m_pParent = nullptr;
  // Where the parent lives: its dialog (a dialog parent, or the dialog of a
  // control parent) or a popup's window. Only compared until found alive.
  IDuiSystemDialog* m_pParentDialog = nullptr;
  HWND m_hParentWnd = nullptr;
  UINT m_uParentId = 0;
  UINT m_uID = 0;
  CString m_strName;
  UINT m_uMsg = 0;
  WPARAM m_wParam = 0;
  LPARAM m_lParam = 0;
  CString m_strAction;
};
