#include "dui/advanced/row_engine_links.h"

#include "dui/core/control_base.h"
#include "dui/core/control_message.h"
#include "dui/core/dui_system.h"

namespace {

// Link commands that open or show the program's own windows.
constexpr const char16_t* kWindowCommands[] = {u"dlg:", u"win:", u"close-window:", u"show-window:"};
// Addresses "link:" may hand to the shell: web pages and mail, never files.
constexpr const char16_t* kLinkSchemes[] = {u"http://", u"https://", u"mailto:"};

}  // namespace

bool IsRowLinkActionAllowed(const CString& action) {
  CString rest;
  for (const char16_t* prefix : kWindowCommands)
    if (DuiTakePrefix(action, prefix, rest)) return true;
  if (!DuiTakePrefix(action, u"link:", rest)) return false;
  for (const char16_t* scheme : kLinkSchemes) {
    const int length = CString(scheme).GetLength();
    if (rest.GetLength() > length && rest.Left(length).CompareNoCase(scheme) == 0) return true;
  }
  return false;
}

bool QueueRowLinkAction(CControlBase& control, WPARAM row, LPARAM index, const CString& action) {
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
