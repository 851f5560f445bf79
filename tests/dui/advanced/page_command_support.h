// Shared pieces of the HTML view's page-command tests: a handler that keeps
// the commands it receives, and the fixture of a dialog whose one
// "htmlviewctrl" shows the pages (the page with the link block is
// webtest::PageWithLink).
#pragma once

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "dui/advanced/html_view_ctrl.h"
#include "dui/advanced/web_controls.h"
#include "dui/core/dui_handler.h"
#include "dui/core/dui_log.h"
#include "tests/dui/advanced/web_support.h"

namespace webtest {

struct PageCommandRecord {
  CString action;
  std::vector<std::string> values;
};

// The dialog's own handler: page commands go to the parent object's. Takes
// over the text of "tp.online.service", copies the values of the others.
class PageCommandHandler : public CDuiHandler {
 public:
  LRESULT OnDuiMessage(UINT, const CString& name, UINT, WPARAM, LPARAM lParam) override {
    PageCommandRecord command{name, {}};
    if (name == u"tp.online.service") {
      std::unique_ptr<std::string> text(reinterpret_cast<std::string*>(lParam));
      command.values.push_back(*text);
    } else {
      command.values = *reinterpret_cast<std::vector<std::string>*>(lParam);
    }
    commands.push_back(command);
    return 0;
  }
  std::vector<PageCommandRecord> commands;
};

// A 300 x 200 dialog whose "htmlviewctrl" fills it but for a 10-pixel
// margin, with PageCommandHandler as the dialog's handler; the framework
// logs into "dui.log" of the program folder. [HTMLVIEW] COMMAND_HOSTS is
// read when a command comes, so a test may write it at any time before.
class HtmlViewPageTest : public WebEngineTest {
 protected:
  void SetUp() override {
    WebEngineTest::SetUp();
    if (!Started()) return;
    env_->Dui().AddControlFactory(NewHtmlViewCtrlFactoryEntry());
    log_ = env_->Folder().LinuxPath() + "/dui.log";
    DuiLogFile::Instance().SetFile(CString(platform::ToWindowsPath(log_).c_str()));
    dialog_ = advtest::MakeBodyDialog("<htmlviewctrl name=\"web\" pos=\"10,10,-10,-10\"/>", 300, 200);
    dialog_->SetDuiHandler(&handler_);
    auto* control = advtest::ControlAs<CDuiHtmlViewCtrl>(*dialog_, u"web");
    ASSERT_NE(control, nullptr);
    view_ = control->GetHtmlView();
    ASSERT_NE(view_, nullptr) << "the view window was not made";
    // A native window shows when its container shows it; the dialog's body
    // has no container here.
    control->SetControlWndVisible(TRUE);
  }
  void TearDown() override {
    CloseDialog();
    DuiLogFile::Instance().Close();
    WebEngineTest::TearDown();
  }

  bool ClickLinkUntil(const std::function<bool()>& done) {
    return webtest::ClickLinkUntil(view_->GetBrowserWnd()->GetSafeHwnd(), done);
  }

  std::string LogText() const {
    std::ifstream in(log_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  PageCommandHandler handler_;
  CHtmlWebView* view_ = nullptr;
  std::string log_;
};

}  // namespace webtest
