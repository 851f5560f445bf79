// The program's main window built in this process from the main skin
// ("dlg_main" of SYS\SET\TQ.ui beside the benchmark), on the headless window
// system and without modules, as the benchmarks of its paint and its pages
// use it: made once, it lives for the whole program.
#pragma once

#include <cstdlib>

#include "app/main/tq_main_dlg.h"
#include "app/plugin_abi.h"
#include "app/views/dui_my_view.h"
#include "dui/advanced/advanced_controls.h"
#include "dui/controls/basic_controls.h"
#include "dui/core/control_factory.h"
#include "dui/core/dui_system.h"
#include "dui/market/market_controls.h"

namespace bench {

// The window at width x height, shown and painted when `shown`; null when
// the skin did not build it. The size and `shown` of the first call hold.
inline CTQMainDlg* MainSkinWindow(int width, int height, bool shown) {
  static CTQMainDlg* main = [&]() -> CTQMainDlg* {
    ::setenv("PLATFORM_BACKEND", "headless", 0);
    RegisterBasicControls();
    RegisterAdvancedControls();
    RegisterMarketControls();
    RegisterDuiDialogTemplate(kDuiDialogTemplateId);
    DuiStartRecord record;
    record.nLangId = 1028;
    record.strResourceFile = u".\\SYS\\SET\\TQ.ui";
    DuiSystem* dui = new DuiSystem(record);
    auto* entry = new ControlFactoryEntry;
    entry->tag = &CDuiMyView::GetClassNameStatic;
    entry->create = &DuiCreateControl<CDuiMyView>;
    dui->AddControlFactory(entry);
    static DuiDialogBuilderOf<CTQDlg> builder;
    DuiSystem::SetDialogBuilder(&builder);
    auto* dialog = new CTQMainDlg;
    if (!dialog->CreateFromSkin()) return nullptr;
    ::SetWindowPos(dialog->m_hWnd, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    if (shown) {
      dialog->ShowWindow(SW_SHOWNORMAL);
      dialog->UpdateWindow();
    }
    return dialog;
  }();
  return main;
}

}  // namespace bench
