/*
 * Answers message boxes without showing them: MessageBoxW builds a record, gets an answer from the
 * handler or DefaultAnswer, prints it to stderr and logs it. One mutex guards the handler and the
 * log, which live on the heap and are never destroyed, so calls during program exit still find
 * them.
 */
#include "platform/user/message_box.h"

#include <cstdio>
#include <mutex>

#include "platform/base/utf.h"
#include "platform/user/messages.h"

namespace platform {
namespace {
std::mutex& Lock() {
  static auto* m = new std::mutex;
  return *m;
}
std::function<int(const MessageBoxRecord&)>& Handler() {
  static auto* h = new std::function<int(const MessageBoxRecord&)>;
  return *h;
}
std::vector<MessageBoxRecord>& Log() {
  static auto* l = new std::vector<MessageBoxRecord>;
  return *l;
}

int DefaultAnswer(UINT type) {
  static const std::vector<int> buttons[] = {
      {IDOK}, {IDOK, IDCANCEL}, {IDABORT, IDRETRY, IDIGNORE}, {IDYES, IDNO, IDCANCEL}, {IDYES, IDNO},
      {IDRETRY, IDCANCEL}, {IDCANCEL, IDTRYAGAIN, IDCONTINUE}};
  const UINT kind = type & MB_TYPEMASK;
  const auto& set = kind < 7 ? buttons[kind] : buttons[0];
  // MB_YESNOCANCEL with MB_DEFBUTTON2 is 0x103: kind 3, index 1, so IDNO. An index past the last
  // button falls back to the first.
  const size_t def = (type & MB_DEFMASK) >> 8;
  return set[def < set.size() ? def : 0];
}
}  // namespace

void SetMessageBoxHandler(std::function<int(const MessageBoxRecord&)> handler) {
  std::lock_guard lock(Lock());
  Handler() = std::move(handler);
}

std::vector<MessageBoxRecord> MessageBoxLog() {
  std::lock_guard lock(Lock());
  return Log();
}

void ClearMessageBoxLog() {
  std::lock_guard lock(Lock());
  Log().clear();
}

}  // namespace platform

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  platform::MessageBoxRecord record{owner, text ? text : u"", caption ? caption : u"Error", type, 0};
  std::function<int(const platform::MessageBoxRecord&)> handler;
  {
    std::lock_guard lock(platform::Lock());
    // Copied so that it runs without the lock; a handler that opens another box or replaces itself
    // would otherwise deadlock.
    handler = platform::Handler();
  }
  record.answer = handler ? handler(record) : platform::DefaultAnswer(type);
  std::fprintf(stderr, "MessageBox [%s] %s -> %d\n", platform::Utf16ToUtf8(record.caption).c_str(),
               platform::Utf16ToUtf8(record.text).c_str(), record.answer);
  std::lock_guard lock(platform::Lock());
  platform::Log().push_back(record);
  return record.answer;
}
