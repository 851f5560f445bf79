// The main window as the start-up chain drives it: built for a mode while
// the login dialog still runs, shown on the first pass of the mode loop,
// run modally, and asked on its end which mode comes next (3: the program
// ends). The chain owns the object; the window itself belongs to the
// framework once built (RemoveAllDuiObjects deletes it), so Dialog() is a
// weak reference that reads null after that.
//
// MakeStartupMainWindow is the factory in force: the main window class
// (CTQMainDlg) unless a test installs its own.
#pragma once

#include <functional>
#include <memory>

#include "dui/core/dlg_base.h"
#include "dui/core/dui_weak_ref.h"

class StartupMainWindow {
 public:
  virtual ~StartupMainWindow() = default;

  // Makes the dialog object for `mode` ("dlg_main_lite" for 2,
  // "dlg_main_single_line" for 1, "dlg_main" otherwise), marks it rebuilt
  // when `rebuild`, and builds it. False when the skin has no such template.
  virtual bool Build(int mode, bool rebuild) = 0;
  // The post-build layout operation.
  virtual void LayOut() = 0;
  // Hidden until its first show: built while the login's loop still runs,
  // it would otherwise stay on the screen from its dialog base's show on.
  virtual void Hide() = 0;
  // First pass only: background image, window styles, saved placement,
  // shown, and the 1 ms timer that tells the quote module the window is
  // shown.
  virtual void ShowFirstTime() = 0;
  // The modal loop; its value is kept but not used to pick the next mode.
  virtual INT_PTR RunModal() = 0;
  // The mode the window asked for when it ended (3: exit).
  virtual int NextMode() const = 0;
  virtual CDlgBase* Dialog() const = 0;
};

using StartupMainWindowFactory = std::function<std::unique_ptr<StartupMainWindow>()>;
// Empty: the default above.
void SetStartupMainWindowFactory(StartupMainWindowFactory factory);
std::unique_ptr<StartupMainWindow> MakeStartupMainWindow();
// A plain skinned dialog of the mode's template, without the main window's
// behaviour: closing it ends the program.
std::unique_ptr<StartupMainWindow> MakePlainMainWindow();
// The main window class, whatever factory is installed (tests wrap it).
std::unique_ptr<StartupMainWindow> MakeMainDialogWindow();

// The template name of a mode.
const char16_t* MainDialogTemplate(int mode);
