// Second process for the file chooser's settings test: opens the web
// module's chooser once, as GetOpenFileNameW does, and closes it as soon as
// it is on the screen. Its standard error joins its standard output, which
// the test reads: what GLib says on the terminal, then "shown", then
// "settings <GSETTINGS_BACKEND as the process ended up with, or (unset)>"
// and "result <what the chooser gave>". GTK's settings are flushed before
// the report, so that a write that fails has said so by then.
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/base/module.h"
#include "platform/com/class_table.h"
#include "platform/user/user.h"
#include "platform/web/file_chooser.h"

namespace {

void CALLBACK CloseShownChooser(HWND, UINT, UINT_PTR id, DWORD) {
  GList* windows = gtk_window_list_toplevels();
  GtkWindow* shown = nullptr;
  for (GList* item = windows; item; item = item->next) {
    if (GTK_IS_FILE_CHOOSER_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data)))
      shown = GTK_WINDOW(item->data);
  }
  g_list_free(windows);
  if (!shown) return;
  ::KillTimer(nullptr, id);
  std::printf("shown\n");
  std::fflush(stdout);
  gtk_window_close(shown);
}

}  // namespace

int main() {
  ::dup2(1, 2);
  const HMODULE module = LoadLibraryW(platform::kWebModuleName);
  const auto choose =
      module ? reinterpret_cast<PlatformChooseOpenFileFn>(GetProcAddress(module, kPlatformChooseOpenFileName)) : nullptr;
  if (!choose) {
    std::printf("no chooser\n");
    return 1;
  }
  ::SetTimer(nullptr, 0, 50, CloseShownChooser);
  const char* names[] = {"圖片"};
  const char* patterns[] = {"*.png"};
  const PlatformOpenFileRequest request{"開啟圖片", names, patterns, 1, 0};
  char path[4096];
  const int result = choose(&request, path, sizeof path);
  g_settings_sync();
  const char* store = std::getenv("GSETTINGS_BACKEND");
  std::printf("settings %s\nresult %d\n", store ? store : "(unset)", result);
  std::fflush(stdout);
  return 0;
}
