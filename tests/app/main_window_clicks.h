// What the main-window tests that click as a user share: the main window of
// a mode built and shown as the start-up chain shows it, and a click at the
// centre of a control, each followed by the queue run empty.
#pragma once

#include "app/main/tq_main_dlg.h"
#include "dui/core/control_base.h"
#include "platform/testing/ui_test_support.h"
#include "tests/app/support/main_window_scene.h"

namespace apptest {

inline void ClickCentre(HWND window, CControlBase* control) {
  const CRect rect = control->GetRect();
  const CPoint centre((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
  platform::testing::MouseMove(window, centre);
  platform::testing::PumpUntilIdle();
  platform::testing::Click(window, centre);
  platform::testing::PumpUntilIdle();
}

// `main` is null when the window could not be built.
struct ShownMainWindow {
  explicit ShownMainWindow(int mode, MainWindowScene::Options modules = {}) : scene(modules), main(scene.Build(mode)) {
    if (!main) return;
    scene.Show(main);
    platform::testing::PumpUntilIdle();
  }
  MainWindowScene scene;
  CTQMainDlg* main;
};

}  // namespace apptest
