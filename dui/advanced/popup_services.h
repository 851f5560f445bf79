// Installs the popup services into the framework's control services: the
// "menu:" action's menu and the dialog's tray menu. RegisterAdvancedControls
// calls it; the runtime keeps what it finds when it starts.
#pragma once

void InstallPopupServices();
