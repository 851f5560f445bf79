// The open-file chooser of the web module under a private Xvfb: it speaks
// the program's language (Traditional Chinese) where the system has GTK's
// translations for it, whatever language the environment names, and leaves
// the environment's language and the thread's locale as they were. The
// chooser is answered from inside its own message loop, as a user would
// answer it. Skipped without Xvfb.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <locale.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/base/module.h"
#include "platform/com/class_table.h"
#include "platform/testing/xvfb.h"
#include "platform/user/user.h"
#include "platform/web/file_chooser.h"

namespace {

// What the chooser showed, read while it was open.
struct Seen {
  bool found = false;
  std::string cancel, open;
  std::string language;
};
Seen g_seen;

// Runs inside the chooser's message loop: reads its buttons and the
// language, then cancels it.
void CALLBACK AnswerChooser(HWND, UINT, UINT_PTR id, DWORD) {
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item; item = item->next) {
    if (!GTK_IS_FILE_CHOOSER_DIALOG(item->data)) continue;
    GtkDialog* dialog = GTK_DIALOG(item->data);
    if (!gtk_widget_get_visible(GTK_WIDGET(dialog))) continue;
    ::KillTimer(nullptr, id);
    g_seen.found = true;
    g_seen.cancel = gtk_button_get_label(GTK_BUTTON(gtk_dialog_get_widget_for_response(dialog, GTK_RESPONSE_CANCEL)));
    g_seen.open = gtk_button_get_label(GTK_BUTTON(gtk_dialog_get_widget_for_response(dialog, GTK_RESPONSE_ACCEPT)));
    const char* language = std::getenv("LANGUAGE");
    g_seen.language = language ? language : "";
    gtk_dialog_response(dialog, GTK_RESPONSE_CANCEL);
    break;
  }
  g_list_free(windows);
}

class FileChooser : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The chooser keeps its settings; the test's stay in memory, not in the
    // user's desktop settings (nor failing to reach them).
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    if (platform::testing::StartXvfb().empty()) return;
    if (HMODULE module = LoadLibraryW(platform::kWebModuleName))
      choose_ = reinterpret_cast<PlatformChooseOpenFileFn>(GetProcAddress(module, kPlatformChooseOpenFileName));
  }
  void SetUp() override {
    if (!platform::testing::XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_NE(choose_, nullptr) << "the web module's chooser did not load";
    if (const char* language = std::getenv("LANGUAGE")) saved_ = language;
  }
  void TearDown() override {
    if (saved_) ::setenv("LANGUAGE", saved_->c_str(), 1);
    else ::unsetenv("LANGUAGE");
  }
  // Shows the chooser and answers it; its result.
  int Choose() {
    g_seen = Seen{};
    const char* names[] = {"圖片"};
    const char* patterns[] = {"*.png;*.jpg"};
    const PlatformOpenFileRequest request{"開啟圖片", names, patterns, 1, 0};
    ::SetTimer(nullptr, 0, 50, AnswerChooser);
    char path[4096];
    return choose_(&request, path, sizeof path);
  }

  static inline PlatformChooseOpenFileFn choose_ = nullptr;
  std::optional<std::string> saved_;
};

TEST_F(FileChooser, SpeaksTheProgramsLanguageAndLeavesTheEnvironmentsAsItWas) {
  // GTK's Traditional Chinese, where the system has it (libgtk-3-common).
  const bool translated = std::filesystem::exists("/usr/share/locale/zh_TW/LC_MESSAGES/gtk30.mo");
  const struct {
    const char* what;
    const char* language;  // LANGUAGE before; null: unset
    const char* during;
  } rows[] = {
      {"no language named", nullptr, "zh_TW"},
      {"another language named", "fr", "zh_TW:fr"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    if (row.language) ::setenv("LANGUAGE", row.language, 1);
    else ::unsetenv("LANGUAGE");
    EXPECT_EQ(Choose(), 0);  // cancelled
    ASSERT_TRUE(g_seen.found) << "no chooser was shown";
    EXPECT_EQ(g_seen.language, row.during);
    if (translated) {
      EXPECT_EQ(g_seen.cancel, "取消(_C)");
      EXPECT_EQ(g_seen.open, "開啟(_O)");
    }
    const char* after = std::getenv("LANGUAGE");
    EXPECT_EQ(after ? std::string(after) : std::string("(unset)"), row.language ? row.language : "(unset)");
    EXPECT_EQ(uselocale(nullptr), LC_GLOBAL_LOCALE);
  }
  if (!translated) GTEST_SKIP() << "the system has no Traditional Chinese translations of GTK";
}

}  // namespace
