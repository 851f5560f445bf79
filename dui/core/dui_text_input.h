// Text a control takes whole, as the input method commits it: the dialog
// looks this interface up on its focus control and hands it the committed
// text (keys alone cannot carry Chinese). Controls that draw their own text
// implement it beside their control class.
#pragma once

#include "platform/mfc/cstring.h"

class IDuiTextInput {
 public:
  // True when the control took the text.
  virtual BOOL OnTextInput(const CString& text) = 0;

 protected:
  ~IDuiTextInput() = default;
};
