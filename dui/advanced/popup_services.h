// Installs the popup services into the framework's control services: the
// "menu:" action's menu, the dialog's tray menu, the skin chooser and the
// "dlg_vol:" quantity popup. RegisterAdvancedControls
// calls it; the runtime keeps what it finds when it starts.
#pragma once

void InstallPopupServices();
