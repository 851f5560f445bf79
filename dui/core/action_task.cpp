#include "dui/core/action_task.h"

#include "dui/core/control_base.h"
#include "dui/core/control_message.h"
#include "dui/core/dui_system.h"
#include "platform/user/user.h"

CDuiActionTask::CDuiActionTask(UINT uID, UINT uMsg, WPARAM wParam, LPARAM lParam, const CString& strName,
                               const CString& strAction, CDuiObject* pParent)
    : m_pParent(pParent),
      m_uID(uID),
      m_strName(strName),
      m_uMsg(uMsg),
      m_wParam(wParam),
      m_lParam(lParam),
      m_strAction(strAction) {
  SetPriority(kPriority);
  SetUITask(TRUE);
  if (!pParent) return;
  // What is needed to find the parent again later: it may be gone by the
  // time the task runs.
  m_uParentId = pParent->GetID();
  if (pParent->MatchClassName(u"dlg")) {
    m_pParentDialog = dynamic_cast<IDuiSystemDialog*>(pParent);
  } else if (auto* popup = dynamic_cast<IDuiPopupSite*>(pParent)) {
    m_hParentWnd = popup->GetPopupWindow();
  } else if (auto* control = dynamic_cast<CControlBase*>(pParent)) {
    m_pParentDialog = dynamic_cast<IDuiSystemDialog*>(control->GetParentDialogSite(TRUE));
  }
}

CDuiActionTask::~CDuiActionTask() = default;

CDuiObject* CDuiActionTask::FindLiveParent() const {
  if (!m_pParent) return nullptr;
  DuiSystem* dui = DuiSystem::GetInstancePtr();
  if (!dui) return nullptr;
  if (m_hParentWnd) return ::IsWindow(m_hParentWnd) ? m_pParent : nullptr;
  if (!m_pParentDialog || !dui->IsDialogAlive(m_pParentDialog)) return nullptr;
  CDuiObject* dialogObject = m_pParentDialog->GetSystemObject();
  if (dialogObject == m_pParent) return m_pParent;
  CControlBase* found = m_pParentDialog->FindSystemControlById(m_uParentId, FALSE);
  if (!found) found = m_pParentDialog->FindSystemControlById(m_uParentId, TRUE);
  return found && static_cast<CDuiObject*>(found) == m_pParent ? m_pParent : nullptr;
}

void CDuiActionTask::DeliverEvent(CDuiObject* parent) {
  DuiSystem* dui = DuiSystem::GetInstancePtr();
  if (!dui) return;
  CControlBase* target = nullptr;
  if (parent) {
    if (parent->GetID() == m_uID) target = dynamic_cast<CControlBase*>(parent);
    if (!target) target = dui->GetControlById(parent, m_uID);
  }
  if (target) {
    target->CallDuiHandler(m_uMsg, m_wParam, m_lParam);
    return;
  }
  dui->CallDuiHandler(m_uID, m_strName, m_uMsg, m_wParam, m_lParam);
}

int CDuiActionTask::Run(DuiFrame::DuiTaskMgr*) {
  DuiSystem* dui = DuiSystem::GetInstancePtr();
  if (!dui) return 1;
  CDuiObject* parent = FindLiveParent();
  if (m_strAction.IsEmpty()) {
    DeliverEvent(parent);
    return 1;
  }
  if (m_uMsg != CTRL_MSG_BUTTON_UP) return 1;

  CString command;
  if (DuiTakePrefix(m_strAction, u"dlg:", command)) {
    if (!command.IsEmpty()) dui->ShowDuiDialog(command, parent, CString(), TRUE, 999);
  } else if (DuiTakePrefix(m_strAction, u"win:", command)) {
    if (command.IsEmpty()) return 1;
    if (m_strAction.Find(u" -nop") >= 0) {
      command.Truncate(command.GetLength() >= 5 ? command.GetLength() - 5 : 0);
      parent = nullptr;
    }
    if (!command.IsEmpty()) dui->ShowDuiDialog(command, parent, CString(), FALSE, 999);
  } else if (DuiTakePrefix(m_strAction, u"link:", command)) {
    if (!command.IsEmpty()) DuiSystem::OpenLink(command);
  } else if (DuiTakePrefix(m_strAction, u"run:", command)) {
    DuiRunCommand run;
    if (!command.IsEmpty() && ParseRunCommand(command, run))
      DuiSystem::RunProcess(run.path, run.parameters, run.elevate, run.wait);
  } else if (DuiTakePrefix(m_strAction, u"close-window:", command)) {
    if (IDuiSystemDialog* dialog = command.IsEmpty() ? nullptr : dui->GetSystemDialog(command))
      dialog->CloseFromSystem();
  } else if (DuiTakePrefix(m_strAction, u"show-window:", command)) {
    IDuiSystemDialog* dialog = command.IsEmpty() ? nullptr : dui->GetSystemDialog(command);
    if (HWND hwnd = dialog ? dialog->GetSystemWindow() : nullptr) {
      ::SetForegroundWindow(hwnd);
      ::ShowWindow(hwnd, SW_SHOWNORMAL);
      ::ShowWindow(hwnd, SW_SHOW);
      ::UpdateWindow(hwnd);
      ::BringWindowToTop(hwnd);
    }
  }
  return 1;
}
