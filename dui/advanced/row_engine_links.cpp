/*
 * Stands between the action text of a clicked link and the framework's task queue:
 * QueueRowLinkAction asks IsRowLinkActionAllowed first and queues only what it accepts.
 */
#include "dui/advanced/row_engine_links.h"

#include "dui/core/control_base.h"
#include "dui/core/control_message.h"
#include "dui/core/dui_system.h"

namespace {

// Link commands that open or show the program's own windows.
constexpr const char16_t* kWindowCommands[] = {u"dlg:", u"win:", u"close-window:", u"show-window:"};

}  // namespace

bool IsRowLinkActionAllowed(const CString& action) {
  CString rest;
  for (const char16_t* prefix : kWindowCommands)
    if (DuiTakePrefix(action, prefix, rest)) return true;
  // The window commands pass with whatever text follows them; only "link:" has its remainder
  // examined, so the prefix alone is not enough here.
  return DuiTakePrefix(action, u"link:", rest) && DuiIsWebOrMailAddress(rest);
}

bool QueueRowLinkAction(CControlBase& control, WPARAM row, LPARAM index, const CString& action) {
  // Tested before the filter, so that a row without an action does not write a log line at every
  // click.
  if (action.IsEmpty()) return false;
  if (!IsRowLinkActionAllowed(action)) {
    DuiSystem::LogEvent(4, u"%s: the link action \"%s\" of row %d, link %d is not run (only dlg:, win:, "
                           u"close-window:, show-window: and web or mail links are)",
                        control.GetName().GetString(), action.GetString(), static_cast<int>(row),
                        static_cast<int>(index));
    return false;
  }
  DuiSystem::Instance()->AddDuiActionTask(control.GetID(), CTRL_MSG_BUTTON_UP, row, index, control.GetName(), action,
                                          control.GetParent());
  return true;
}
