// SDL thread: the keys, typed text, input-method compositions and dropped
// files that SDL reports, fed into the window system (see sdl_backend.h for
// how keys and text go together).
#pragma once

#include <string>
#include <vector>

union SDL_Event;

namespace platform::sdl {

class TypedInput {
 public:
  // Feeds in a key, text, composition or drop event; other events are left.
  void Handle(const SDL_Event& e);
  // Text input went off: a composition under way ends without a result.
  void TextInputStopped() { composing_ = false; }

 private:
  static bool NextEventIsText();
  // A composition from the input method; `start` counts code points.
  void Compose(const char* utf8, int start);

  bool composing_ = false;
  bool dropping_ = false;
  std::vector<std::u16string> dropped_;
};

}  // namespace platform::sdl
