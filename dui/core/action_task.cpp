/*
 * Runs a control's event after the control has finished handling it. Run first looks for the
 * stored parent among the live dialogs, their popups and their control trees, and works with null
 * when it is not found. With an empty action string the message goes to the target control or,
 * failing that, to the runtime's handler; otherwise the prefix of the action picks what is done.
 * The trees are walked without a lock, so Run has to stay on the UI thread that changes them.
 */
#include "dui/core/action_task.h"

#include "dui/core/control_base.h"
#include "dui/core/dlg_base.h"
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
}

CDuiActionTask::~CDuiActionTask() = default;

namespace {

// Parent chains are short; a deeper tree is not searched further.
constexpr int kMaxDepth = 64;

// Object may already be freed, so it is compared by address and not dereferenced. The walk starts
// at depth 0 and goes down while depth is below kMaxDepth, so the last level looked at is 64.
bool TreeHolds(const std::vector<CControlBase*>& controls, const CDuiObject* object, int depth) {
  for (CControlBase* control : controls) {
    if (static_cast<const CDuiObject*>(control) == object || control->GetPopup() == object) return true;
    if (depth < kMaxDepth &&
        (TreeHolds(control->GetControls(), object, depth + 1) || TreeHolds(control->GetAreas(), object, depth + 1)))
      return true;
  }
  return false;
}

bool DialogHolds(IDuiSystemDialog* dialog, const CDuiObject* object) {
  if (!dialog) return false;
  if (dialog->GetSystemObject() == object) return true;
  CDlgBase* dlg = dialog->GetSystemDlgBase();
  if (!dlg) return false;
  if (dlg->GetPopup() == object) return true;
  // Body and base controls are kept in separate lists, so a parent in any of the four has to count
  // as live.
  for (const auto* list : {&dlg->GetBodyControls(), &dlg->GetBodyAreas(), &dlg->GetBaseControls(),
                           &dlg->GetBaseAreas()}) {
    if (TreeHolds(*list, object, 0)) return true;
  }
  return false;
}

}  // namespace

CDuiObject* CDuiActionTask::FindLiveParent() const {
  if (!m_pParent) return nullptr;
  DuiSystem* dui = DuiSystem::GetInstancePtr();
  if (!dui) return nullptr;
  for (int i = 0; i < dui->GetDuiDialogCount(); ++i) {
    if (DialogHolds(dui->GetSystemDialogAt(i), m_pParent)) return m_pParent;
  }
  for (IDuiSystemDialog* dialog : dui->GetCreatedDialogs()) {
    if (DialogHolds(dialog, m_pParent)) return m_pParent;
  }
  return nullptr;
}

void CDuiActionTask::DeliverEvent(CDuiObject* parent) {
  DuiSystem* dui = DuiSystem::GetInstancePtr();
  if (!dui) return;
  CControlBase* target = nullptr;
  if (parent) {
    // The parent itself is tried before a search below it. If it has the id but is no
    // CControlBase, the cast gives null and the lookup by id still runs.
    if (parent->GetID() == m_uID) target = dynamic_cast<CControlBase*>(parent);
    if (!target) target = dui->GetControlById(parent, m_uID);
  }
  if (target) {
    target->CallDuiHandler(m_uMsg, m_wParam, m_lParam);
    return;
  }
  // Reached when the parent is gone or has no control with this id; the id and name then stand in
  // for the object.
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
  // An action belongs to the release alone. Without this test a click, which sends a button-down
  // and a button-up, could run its action twice.
  if (m_uMsg != CTRL_MSG_BUTTON_UP) return 1;

  CString command;
  if (DuiTakePrefix(m_strAction, u"dlg:", command)) {
    if (!command.IsEmpty()) dui->ShowDuiDialog(command, parent, CString(), TRUE, 999);
  } else if (DuiTakePrefix(m_strAction, u"win:", command)) {
    if (command.IsEmpty()) return 1;
    if (m_strAction.Find(u" -nop") >= 0) {
      // Takes the five characters of the switch off the end: "win:a.xml -nop" leaves "a.xml",
      // opened without a parent, while "win: -nop" leaves nothing and opens nothing.
      command.Truncate(command.GetLength() >= 5 ? command.GetLength() - 5 : 0);
      parent = nullptr;
    }
    if (!command.IsEmpty()) dui->ShowDuiDialog(command, parent, CString(), FALSE, 999);
  } else if (DuiTakePrefix(m_strAction, u"link:", command)) {
    if (!command.IsEmpty() && DuiAcceptLinkAction(command, m_strName)) DuiSystem::OpenLink(command);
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
