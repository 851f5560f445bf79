// Keys that the rich edit and the web view leave to a Simplified Chinese
// input method while it is active.
#pragma once

#include "platform/base/wintypes.h"
#include "platform/user/messages.h"

// The language of a Simplified Chinese keyboard layout (the low word of its
// HKL).
inline constexpr WORD kLangChineseSimplified = 0x0804;

// F1 to F16.
inline bool IsFunctionKey(UINT key) {
  constexpr UINT kLastFunctionKey = 0x7F;  // F16
  return key >= VK_F1 && key <= kLastFunctionKey;
}
