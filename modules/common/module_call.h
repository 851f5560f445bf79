// How a stand-in module's export begins: it notes its call for the tests
// and, where it answers, takes the answer a test forces before its own.
#pragma once

#include <cstdint>
#include <type_traits>

#include "modules/common/call_text.h"
#include "modules/common/module_testing.h"

namespace module_calls {

// Notes the call of `module`'s export `call` with its arguments.
template <typename... Args>
void NoteCall(const char* module, const char* call, const Args&... args) {
  if (Noting()) Note(module, call, CallText(args...));
}

// Notes the call; true, with `answer` set, when a test forces the answer.
template <typename R, typename... Args>
bool ForcedCall(const char* module, const char* call, R& answer, const Args&... args) {
  NoteCall(module, call, args...);
  std::intptr_t forced = 0;
  if (!Forced(call, forced)) return false;
  if constexpr (std::is_pointer_v<R>)
    answer = reinterpret_cast<R>(forced);
  else if constexpr (std::is_same_v<R, bool>)
    answer = forced != 0;
  else
    answer = static_cast<R>(forced);
  return true;
}

// An export with nothing of its own to answer: the forced answer, else
// `neutral`.
template <typename R, typename... Args>
R NeutralCall(const char* module, const char* call, R neutral, const Args&... args) {
  R answer = neutral;
  ForcedCall(module, call, answer, args...);
  return answer;
}

// Notes the module's unloading (for the probes' journal) as its static
// objects go.
class UnloadNote {
 public:
  explicit UnloadNote(const char* module) : module_(module) {}
  ~UnloadNote() { Note(module_, "unload", std::string()); }
  UnloadNote(const UnloadNote&) = delete;
  UnloadNote& operator=(const UnloadNote&) = delete;

 private:
  const char* module_;
};

}  // namespace module_calls
