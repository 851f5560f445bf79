#include "app/handler_message_log.h"

#include "dui/core/dui_system.h"

void LogHandlerMessage(const char16_t* handler, UINT uID, const CString& name, UINT msg, WPARAM wParam,
                       LPARAM lParam) {
  // The message the handlers leave out: it comes with every pointer move.
  constexpr UINT kUnloggedMessage = 7;
  if (msg == kUnloggedMessage) return;
  DuiSystem::LogEvent(1, u"%s::OnDuiMessage:uID=%d, name=%s, msg=%d, wParam=%d, lParam=%d", handler,
                      static_cast<int>(uID), name.GetString(), static_cast<int>(msg), static_cast<int>(wParam),
                      static_cast<int>(lParam));
}
