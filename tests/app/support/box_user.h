// A user who answers the boxes a main-window test opens, played on a thread
// timer so that it acts inside whatever modal loop runs: each shown box of
// one template gets the next planned button, pressed with real mouse input;
// optionally the user first presses the main window's close button while
// answers are left. UI thread only.
#pragma once

#include <functional>
#include <vector>

#include "dui/core/dlg_base.h"

namespace apptest {

// What the user saw of one box.
struct SeenBox {
  CString text;          // its "msgbox.text"
  bool mainShown = false;
  int savedLayouts = 0;  // TQDlg_SaveLayoutSetting calls so far
};

struct BoxUser {
  const char16_t* box = u"dlg_CloseWindow";  // template of the boxes to answer
  bool pressesClose = false;
  // How the user asks to leave when pressesClose is set: the close button
  // when empty, else this (a key, a close request).
  std::function<void()> leaves;
  CDlgBase* main = nullptr;
  std::vector<const char16_t*> answers;
  std::vector<SeenBox> seen;
  bool asking = false;  // a close press waits for its box
  HWND answered = nullptr;
};

// Plays `user` every 100 ms of the window system's clock while it lives.
class PlayingUser {
 public:
  explicit PlayingUser(BoxUser& user);
  ~PlayingUser();
  PlayingUser(const PlayingUser&) = delete;
  PlayingUser& operator=(const PlayingUser&) = delete;

 private:
  UINT_PTR timer_ = 0;
};

// The box of template `xml` while it is shown, else null.
CDlgBase* ShownBox(const char16_t* xml);
// The shown button `name` of a box: in its shown button group (the message
// boxes carry one per type), in its body or in its title bar; else null.
CControlBase* VisibleButton(CDlgBase* box, const char16_t* name);

// Real mouse input on a control of a dialog; the running loop delivers it.
void QueueClick(CDlgBase* dialog, CControlBase* control);

}  // namespace apptest
