// The fixture every client walk shares: skips without Xvfb, starts the
// walk's desktop and client (a private display, the small window manager or
// openbox when asked, the X session with XTest, the local platform peer and
// the client), signs the demo member in to the main window, and writes the
// screen of a step to <bin>/client_walk/<name>.png, also when a state the
// walk waits for does not come.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/app/smoke/local_run.h"
#include "tests/app/smoke/openbox.h"
#include "tests/app/smoke/x_session.h"

namespace smoke {

// The main window's title, and the least width that tells it from the
// login and the dialogs over it.
inline constexpr const char* kMainTitle = "雲杉股市";
inline constexpr int kMainMinWidth = 800;

// The main window when it is shown on the display of `x`. Every window is
// looked at: the login ("雲杉股市 登入") holds the main title too and stays
// on the screen for a moment after the main window came, above or below it.
inline std::optional<XWindowInfo> ShownMainWindow(XSession& x) {
  for (const XWindowInfo& window : x.Windows())
    if (window.title == kMainTitle && window.width >= kMainMinWidth) return window;
  return std::nullopt;
}

// The window titled `title` when it is shown: the main window (kMainTitle)
// as ShownMainWindow finds it, any other the first whose title contains
// `title`.
inline std::optional<XWindowInfo> ShownWindow(XSession& x, const std::string& title) {
  if (title == kMainTitle) return ShownMainWindow(x);
  return x.FindWindow(title);
}

struct WalkSetup {
  std::vector<std::string> displayOptions;  // for Xvfb, after its own
  bool windowManager = false;
  // Openbox in place of the small manager: a real desktop's, which decides
  // focus and activation itself (see openbox.h).
  bool openbox = false;
  // Written before the start, so that the client goes from the update
  // dialog straight to the login.
  bool agreementAccepted = true;
  // Variables ("NAME=value") of the peer and the client both (a clock of
  // the program's that they share).
  std::vector<std::string> environment;
  // Arguments of the peer after its own (test behaviours it offers).
  std::vector<std::string> peerArguments;
  // Prepares the program folder once the peer seeded it, before the client
  // starts.
  std::function<void(LocalRun&)> beforeClient;
};

class ClientWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!FindOnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    shots_ = BinFolder() / "client_walk";
    std::filesystem::create_directories(shots_);
  }

  // Starts the display, the window manager when asked, the X session, the
  // peer on a program folder named by `runPrefix` and the client. False
  // when the walk cannot go on: a failure, or a skip when the display has
  // no XTest.
  bool StartWalk(const std::string& runPrefix, const WalkSetup& setup = {}) {
    Start(runPrefix, setup);
    return !HasFatalFailure() && !IsSkipped();
  }

  // The walk's display (a walk that opens its own gives that).
  virtual XSession& X() { return *x_; }
  WindowManager& Manager() { return *manager_; }
  LocalRun& Run() { return *run_; }
  ChildProcess& Client() { return *client_; }
  const std::string& DisplayName() const { return display_->name(); }

  // The main window when it is shown.
  std::optional<XWindowInfo> MainWindow() { return ShownMainWindow(*x_); }

  // Awaits the usage period and the telemetry session that the sign-in
  // opens; a fatal failure when they do not come.
  void AwaitSessionOpened() {
    ASSERT_TRUE(WaitFor(
        [&] {
          auto notes = ReadUseTimeNotes(run_->Program());
          const std::vector<std::string> telemetry = run_->Telemetry();
          return notes && !notes->loginTime.empty() &&
                 std::find(telemetry.begin(), telemetry.end(), "session_b") != telemetry.end();
        },
        std::chrono::seconds(30)))
        << "no usage period or telemetry session was opened\n"
        << run_->PeerLog();
  }

  // The usage reports the peer has taken so far.
  long UsageReports() {
    const std::vector<PeerRequest> requests = run_->Requests();
    return std::count_if(requests.begin(), requests.end(), [](const PeerRequest& r) { return r.api == 127; });
  }

  // At the login: the demo member typed in and Enter (`beforeEnter` runs
  // just before it); then the main window shown. A start after a sign-in
  // was saved signs in by itself: its login shows for a moment or not at
  // all, and keys and clicks meant for it would reach the main window that
  // follows; there the walk only awaits the main window (`beforeEnter` runs
  // first all the same). A missing window is a fatal failure with the screen
  // in `<step>_0_no_login` or `<step>_0_no_main`.
  void SignInToMain(const std::string& step, const std::function<void()>& beforeEnter = {}) {
    const bool saved = SignInSaved(run_->Program());
    XWindowInfo login;
    if (!saved) {
      ASSERT_TRUE(Shown("登入", login, step + "_0_no_login", std::chrono::seconds(60))) << run_->ClientLog();
      // Typed only where the login is the window shown: typing not drawn
      // fails the walk only when the main window does not come.
      const bool typed = TypeDemoMember(*x_, login);
      if (!typed) Shot(*x_, step + "_0_not_typed");
      if (beforeEnter) beforeEnter();
      x_->Key("Return");
      ASSERT_TRUE(SeenOrShot(*x_, [&] { return MainWindow().has_value(); }, std::chrono::seconds(60),
                             step + "_0_no_main"))
          << (typed ? "" : "the demo member typed was not drawn in the login (see <step>_0_not_typed)\n")
          << run_->ClientLog() << run_->PeerLog();
      return;
    }
    if (beforeEnter) beforeEnter();
    ASSERT_TRUE(SeenOrShot(*x_, [&] { return MainWindow().has_value(); }, std::chrono::seconds(60),
                           step + "_0_no_main"))
        << "the saved sign-in did not bring the main window; the display has "
        << (x_->FindWindow("登入") ? "the login" : "no login") << "\n"
        << run_->ClientLog() << run_->PeerLog();
  }

  // The client started again on the same folder, display and environment
  // (the first one has ended); `args` as for LocalRun::StartClient.
  std::unique_ptr<ChildProcess> StartClientAgain(const std::vector<std::string>& args = {}) {
    return run_->StartClient(display_->name(), environment_, args);
  }

  // Ends `client` the normal way: the main window's close button and
  // "確定" under its question; the client then ends with 0. A question that
  // does not come is a fatal failure with the screen in `<step>_no_question`.
  void EndNormally(ChildProcess& client, const std::string& step) {
    XWindowInfo shown;
    ASSERT_TRUE(MainShown(shown, step + "_no_main")) << run_->ClientLog();
    x_->Click(shown.x + shown.width - 19, shown.y + 18);
    XWindowInfo question;
    ASSERT_TRUE(Shown("訊息通知", question, step + "_no_question")) << run_->ClientLog();
    x_->Click(question.x + question.width - 165, question.y + question.height - 31);
    EXPECT_EQ(client.WaitExit(std::chrono::seconds(30)), 0) << run_->ClientLog();
  }

  // A maximised main window (at the screen's corner) given its normal size
  // by its maximise button, so that it can move and its menus fit the
  // screen; `shown` is the window as shown after that. The program sizes
  // the window and then moves it, and the display shows the two one after
  // the other: the window is awaited off the corner at another width, and
  // never read between the two. When it does not get there, a fatal failure
  // with the screen in `shot`.
  void NormalSizeMain(XWindowInfo& shown, const std::string& shot) {
    if (shown.x > 0 || shown.y > 0) return;
    x_->Click(shown.x + shown.width - 51, shown.y + 18);
    const int maximisedWidth = shown.width;
    ASSERT_TRUE(Found(
        [&]() -> std::optional<XWindowInfo> {
          std::optional<XWindowInfo> main = MainWindow();
          if (main && main->width != maximisedWidth && (main->x > 0 || main->y > 0)) return main;
          return std::nullopt;
        },
        shown, shot))
        << run_->ClientLog();
  }

  // The main window at its normal size (`shown`) maximised by its maximise
  // button, into `big`: awaited where the program puts it, over the whole
  // screen, as it gets there in two steps (see NormalSizeMain). When it
  // does not, a fatal failure with the screen in `shot`.
  void MaximiseMain(const XWindowInfo& shown, XWindowInfo& big, const std::string& shot) {
    x_->Click(shown.x + shown.width - 51, shown.y + 18);
    ASSERT_TRUE(Found([&] { return MainWindowAt(0, 0, X().ScreenWidth(), X().ScreenHeight()); }, big, shot))
        << run_->ClientLog();
  }

  // The main window when it shows at exactly that place and size.
  std::optional<XWindowInfo> MainWindowAt(int x, int y, int width, int height) {
    std::optional<XWindowInfo> main = MainWindow();
    if (main && main->x == x && main->y == y && main->width == width && main->height == height) return main;
    return std::nullopt;
  }

  // The window that `find` finds as it shows now, into `found`: awaited
  // for `limit`, as a window comes a while after what opens it, and one just
  // seen may be gone for a moment while the window manager or the program
  // changes it (the main window after a size change). False, with the
  // screen in `shot` and the windows shown then on stderr, when it does not
  // show.
  bool Found(const std::function<std::optional<XWindowInfo>()>& find, XWindowInfo& found, const std::string& shot,
             std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::optional<XWindowInfo> seen;
    if (!SeenOrShot(X(), [&] { return (seen = find()).has_value(); }, limit, shot)) {
      std::cerr << "a window looked for did not show within " << limit.count() << " ms; the display has:";
      for (const XWindowInfo& window : X().Windows())
        std::cerr << " \"" << window.title << "\" " << window.width << "x" << window.height << "+" << window.x
                  << "+" << window.y;
      std::cerr << "\n";
      return false;
    }
    found = *seen;
    return true;
  }
  // The window titled `title` (see ShownWindow) as Found finds it.
  bool Shown(const std::string& title, XWindowInfo& shown, const std::string& shot,
             std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    return Found([&] { return ShownWindow(X(), title); }, shown, shot, limit);
  }
  bool MainShown(XWindowInfo& shown, const std::string& shot) { return Shown(kMainTitle, shown, shot); }

  void Shot(XSession& x, const std::string& name) { x.SaveScreen((shots_ / (name + ".png")).string()); }
  // Waits for a state the user would see; when it does not come, the screen
  // at that moment goes to `name`.png.
  bool SeenOrShot(XSession& x, const std::function<bool()>& condition, std::chrono::milliseconds limit,
                  const std::string& name) {
    if (WaitFor(condition, limit)) return true;
    Shot(x, name);
    return false;
  }

  std::filesystem::path shots_;

 private:
  void Start(const std::string& runPrefix, const WalkSetup& setup) {
    display_ = std::make_unique<PrivateDisplay>(setup.displayOptions);
    ASSERT_TRUE(display_->ok()) << "Xvfb did not start";
    if (setup.openbox) {
      openbox_ = std::make_unique<Openbox>(display_->name());
      ASSERT_TRUE(openbox_->ok()) << openbox_->Why();
    } else if (setup.windowManager) {
      manager_ = std::make_unique<WindowManager>(display_->name());
      ASSERT_TRUE(manager_->ok());
    }
    x_ = std::make_unique<XSession>(display_->name());
    ASSERT_TRUE(x_->ok());
    if (!x_->HasXTest()) GTEST_SKIP() << "the display has no XTest";
    run_ = std::make_unique<LocalRun>(runPrefix);
    environment_ = setup.environment;
    ASSERT_TRUE(run_->StartPeer(setup.environment, setup.peerArguments)) << run_->PeerLog();
    if (setup.agreementAccepted) run_->AcceptAgreement();
    if (setup.beforeClient) setup.beforeClient(*run_);
    client_ = run_->StartClient(display_->name(), setup.environment);
    ASSERT_TRUE(client_->started());
  }

  // Declared in the order of the start, so that they end in reverse: the
  // client first, the display last.
  std::unique_ptr<PrivateDisplay> display_;
  std::unique_ptr<Openbox> openbox_;
  std::unique_ptr<WindowManager> manager_;
  std::unique_ptr<XSession> x_;
  std::unique_ptr<LocalRun> run_;
  std::unique_ptr<ChildProcess> client_;
  std::vector<std::string> environment_;
};

}  // namespace smoke
