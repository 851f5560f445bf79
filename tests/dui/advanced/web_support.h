// Shared pieces of the web controls' tests: a private Xvfb for the web
// engine, the engine's module copied into the test's program folder (modules
// load only from there), bounded waits for pages, a page with one link block
// and the fixture that puts these together.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/base/utf.h"
#include "platform/com/unknown.h"
#include "platform/testing/ui_test_support.h"
#include "platform/testing/xvfb.h"
#include "tests/dui/advanced/advanced_support.h"
#include "tests/dui/core/support/skin_support.h"

namespace webtest {

// Web process start-up is slow on a loaded machine; every wait is bounded.
inline constexpr DWORD kLoadTimeoutMs = 30000;
inline constexpr DWORD kEventTimeoutMs = 10000;

inline bool StartDisplay() { return !platform::testing::StartXvfb().empty(); }

inline void InstallWebEngine(const duitest::ProgramFolder& folder) {
  namespace fs = std::filesystem;
  const fs::path built = fs::read_symlink("/proc/self/exe").parent_path() / "libplatform_web.so";
  fs::copy_file(built, fs::path(folder.LinuxPath()) / "libplatform_web.so", fs::copy_options::overwrite_existing);
}

template <typename Done>
bool WaitFor(Done done, DWORD timeoutMs = kEventTimeoutMs) {
  return platform::testing::PumpUntil(done, timeoutMs);
}

// The text of a BSTR handed over by its getter (empty for null), freed.
inline std::u16string TakeText(BSTR text) {
  std::u16string out = text != nullptr ? text : u"";
  SysFreeString(text);
  return out;
}

// The colours of PageWithLink, whose background the tests' other pages
// share.
inline constexpr COLORREF kPageBack = RGB(0x30, 0x50, 0xD0);
inline constexpr COLORREF kLinkBlock = RGB(0xF0, 0xA0, 0x10);

// Background #3050d0, a #f0a010 link block of 120 x 60 pixels at the top
// left corner leading to `link`; `bodyAttributes` go into the body element.
inline std::string PageWithLink(const std::string& link, const std::string& title = "Form",
                                const std::string& bodyAttributes = "") {
  return "<html><head><meta charset='utf-8'><title>" + title + "</title></head>"
         "<body style='margin:0;background:#3050d0'" + (bodyAttributes.empty() ? "" : " " + bodyAttributes) + ">"
         "<a id=go href='" + link + "' style='display:block;width:120px;height:60px;background:#f0a010'></a>"
         "</body></html>";
}

// Clicks the link block of PageWithLink shown in `page` until `done` (a
// page that has just loaded may not have laid the link out yet); false when
// it never happens within kEventTimeoutMs.
inline bool ClickLinkUntil(HWND page, const std::function<bool()>& done) {
  constexpr int kAttempts = 5;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    platform::testing::Click(page, POINT{20, 20});
    if (WaitFor(done, kEventTimeoutMs / kAttempts)) return true;
  }
  return false;
}

// Waits until a 300 x 200 `dialog` shows PageWithLink in a view 10 pixels
// inside its edges: the block at (20, 20), the background at (200, 150).
// `image` keeps the last capture.
inline bool WaitForLinkPage(HWND dialog, platform::testing::PixelImage& image) {
  return WaitFor([&] {
    image = ctltest::Capture(dialog);
    return image.ColorAt(20, 20) == kLinkBlock && image.ColorAt(200, 150) == kPageBack;
  });
}

// A test of the web engine: skipped without Xvfb, else a private display, a
// program folder holding the engine's module, and the dialog the test opens,
// closed (its handler let go first) before the folder goes. A test's own
// SetUp calls this one first and returns when it skipped or failed.
class WebEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!platform::testing::XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(StartDisplay());
    env_ = std::make_unique<advtest::AdvancedEnvironment>();
    InstallWebEngine(env_->Folder());
  }
  void TearDown() override {
    CloseDialog();
    env_.reset();
  }
  bool Started() { return !IsSkipped() && !HasFatalFailure(); }

  // The "file://" URL of a file below the program folder.
  std::u16string FileUrl(const std::string& relative) const {
    return u"file://" + platform::Utf8ToUtf16(env_->Folder().LinuxPath() + "/" + relative);
  }

  void CloseDialog() {
    if (dialog_) dialog_->SetDuiHandler(nullptr);
    dialog_.reset();
  }

  std::unique_ptr<advtest::AdvancedEnvironment> env_;
  std::unique_ptr<CDlgBase> dialog_;
};

}  // namespace webtest
