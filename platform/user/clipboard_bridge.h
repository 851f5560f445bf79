// How a back end connects the clipboard to the desktop's. Internal to the
// platform layer.
#pragma once

#include <string>

namespace platform {

class ClipboardBridge {
 public:
  virtual ~ClipboardBridge() = default;
  // The desktop clipboard's text; false when it holds none.
  virtual bool GetText(std::u16string& out) = 0;
  virtual void SetText(const std::u16string& text) = 0;
};

// One bridge per process (null removes it); it must outlive its use.
void SetClipboardBridge(ClipboardBridge* bridge);

}  // namespace platform
