#include "app/handler_message_log.h"

#include "dui/controls/dui_edit.h"
#include "dui/core/control_message.h"
#include "dui/core/dui_handler.h"
#include "dui/core/dui_system.h"

namespace {

bool IsSecretKey(CDuiHandler* handler, const CString& name, UINT msg) {
  if (msg != MSG_KEY_DOWN && msg != MSG_KEY_UP) return false;
  if (!handler) return false;
  const auto* edit = dynamic_cast<const CDuiEdit*>(handler->GetControl(name));
  return edit && edit->HoldsSecretInput();
}

}  // namespace

void LogHandlerMessage(CDuiHandler* handler, const char16_t* handlerName, UINT uID, const CString& name,
                       UINT msg, WPARAM wParam, LPARAM lParam) {
  // The message the handlers leave out: it comes with every pointer move.
  constexpr UINT kUnloggedMessage = 7;
  if (msg == kUnloggedMessage) return;
  // Not even the line: how many keys went to a password edit is its length.
  if (IsSecretKey(handler, name, msg)) return;
  DuiSystem::LogEvent(1, u"%s::OnDuiMessage:uID=%d, name=%s, msg=%d, wParam=%d, lParam=%d", handlerName,
                      static_cast<int>(uID), name.GetString(), static_cast<int>(msg), static_cast<int>(wParam),
                      static_cast<int>(lParam));
}
