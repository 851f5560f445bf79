// A client that crashes for real, under the small window manager: signed
// in, it gets SIGSEGV from kill, as a fault would arrive. The report its
// crash filter starts ("TQ /crashreport <dump>") shows "錯誤回報" on the
// display; the user describes the problem, leaves a name, phone and e-mail
// and presses "傳送": the feedback reaches the local peer's "/feedback", the
// dialog ends, the report exits and the crashed client ends with its
// signal. The next start is not held up by the report: it signs in, crashes
// again, and "取消" ends that report with nothing sent. Then the report of
// the same dump, started as the filter starts it, twice: while it is up a
// client starts to its login (no hand-over to the report, whose crashed
// client is gone); Enter in a field leaves it up, and Escape and Alt+F4
// each end it as "取消" does. A PNG of every step goes to
// <bin>/client_walk/crash_*.png.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/app/smoke/local_run.h"
#include "tests/app/smoke/walk_fixture.h"
#include "tests/app/smoke/x_session.h"

namespace {

namespace fs = std::filesystem;
using smoke::Settle;
using smoke::WaitFor;
using std::chrono::seconds;

constexpr const char* kFeedbackTitle = "錯誤回報";
constexpr int kEndedBySegv = 128 + SIGSEGV;

// A running report of the program in `program`: its process and the dump
// it reports.
struct RunningReport {
  pid_t pid = 0;
  std::string dump;
};

std::optional<RunningReport> FindReport(const fs::path& program) {
  const std::string path = (program / "TQ").string();
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "cmdline", std::ios::binary);
    std::vector<std::string> args;
    for (std::string arg; std::getline(in, arg, '\0');) args.push_back(arg);
    if (args.size() == 3 && args[0] == path && args[1] == "/crashreport")
      return RunningReport{static_cast<pid_t>(std::stoi(name)), args[2]};
  }
  return std::nullopt;
}

std::size_t CountOf(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class ClientWalkCrashTest : public smoke::ClientWalk {
 protected:
  std::optional<smoke::XWindowInfo> Feedback() { return X().FindWindow(kFeedbackTitle); }

  // The feedback dialog shown and drawn; a fatal failure with the screen in
  // `<step>_no_feedback` when it does not come.
  smoke::XWindowInfo WaitForFeedback(const std::string& step) {
    smoke::XSession& x = X();
    auto drawn = [&] {
      const auto dialog = Feedback();
      return dialog && x.Coverage(dialog->x, dialog->y, dialog->width, dialog->height) > 0.02;
    };
    smoke::XWindowInfo dialog;
    [&] {
      ASSERT_TRUE(SeenOrShot(x, drawn, seconds(60), step + "_no_feedback")) << Run().ClientLog();
      ASSERT_TRUE(Shown(kFeedbackTitle, dialog, step + "_feedback_gone")) << Run().ClientLog();
    }();
    Shot(x, step + "_feedback");
    return dialog;
  }

  // The dialog gone from the display and its report process ended.
  void ExpectReportEnded(const std::string& step) {
    EXPECT_TRUE(SeenOrShot(X(), [&] { return !Feedback().has_value(); }, seconds(20), step + "_feedback_stays"))
        << Run().ClientLog();
    EXPECT_TRUE(WaitFor([&] { return !FindReport(Run().Program()).has_value(); }, seconds(20)))
        << Run().ClientLog();
  }

  std::size_t FeedbackPosts() { return CountOf(Run().PeerLog(), "platform_peer https POST /feedback"); }

  // Clicks a point of the dialog given from its top left corner (a
  // negative coordinate from its right or bottom edge, as the skin places
  // its buttons).
  void ClickIn(const smoke::XWindowInfo& dialog, int x0, int y0) {
    X().Click(dialog.x + (x0 < 0 ? dialog.width + x0 : x0), dialog.y + (y0 < 0 ? dialog.height + y0 : y0));
    Settle();
  }
  void TypeWords(const std::vector<std::string>& words) {
    for (std::size_t i = 0; i < words.size(); ++i) {
      if (i > 0) X().Key("space");
      X().Type(words[i]);
    }
    Settle();
  }

  // Where the project's skin puts the fields and buttons of the dialog.
  static constexpr int kFieldX = 200;
  static constexpr int kDescription[2] = {60, 200};
  static constexpr int kNameY = 325, kPhoneY = 361, kMailY = 397;
  static constexpr int kSend[2] = {-70, -28};
  static constexpr int kCancel[2] = {-180, -28};
};

TEST_F(ClientWalkCrashTest, ACrashShowsTheFeedbackDialogAndItsEndsEndTheReport) {
  if (!StartWalk("tq_smoke_crash", {.windowManager = true})) return;
  smoke::XSession& x = X();
  smoke::LocalRun& run = Run();

  // 1. Signed in, the client crashes: the report shows the dialog.
  ASSERT_NO_FATAL_FAILURE(SignInToMain("crash_1"));
  Client().Signal(SIGSEGV);
  const smoke::XWindowInfo first = WaitForFeedback("crash_1");
  ASSERT_FALSE(HasFatalFailure());
  const std::optional<RunningReport> report = FindReport(run.Program());
  ASSERT_TRUE(report.has_value()) << "no report process";
  EXPECT_TRUE(fs::exists(run.Program() / "SYS" / "DMP" / report->dump));
  EXPECT_TRUE(Client().Running()) << "the crashed client waits for its report";

  // 2. Described and sent.
  ClickIn(first, kDescription[0], kDescription[1]);
  TypeWords({"quotes", "froze", "then", "closed"});
  ClickIn(first, kFieldX, kNameY);
  TypeWords({"amy"});
  ClickIn(first, kFieldX, kPhoneY);
  TypeWords({"0912345678"});
  ClickIn(first, kFieldX, kMailY);
  TypeWords({"amy"});
  Shot(x, "crash_2_typed");
  ClickIn(first, kSend[0], kSend[1]);
  ASSERT_NO_FATAL_FAILURE(ExpectReportEnded("crash_2"));
  EXPECT_EQ(Client().WaitExit(seconds(30)), kEndedBySegv) << run.ClientLog();
  Shot(x, "crash_2_sent");
  EXPECT_TRUE(WaitFor([&] { return FeedbackPosts() == 1; }, seconds(10))) << run.PeerLog();
  const std::string sentLog = run.ClientLog();
  // The report's trace: the typed values masked, the peer's reply.
  EXPECT_NE(sentLog.find("crash report post feedback: MD5="), std::string::npos) << sentLog;
  EXPECT_NE(sentLog.find("&feedback=***&username=***&phoneNo=***&email=***&id=VRK"), std::string::npos) << sentLog;
  EXPECT_NE(sentLog.find("crash report feedback response: {\"code\":\"0000\"}"), std::string::npos) << sentLog;
  EXPECT_EQ(sentLog.find("froze"), std::string::npos);

  // 3. The next start signs in; it crashes again, and "取消" ends that
  // report with nothing sent.
  std::unique_ptr<smoke::ChildProcess> second = StartClientAgain();
  ASSERT_TRUE(second->started());
  ASSERT_NO_FATAL_FAILURE(SignInToMain("crash_3"));
  second->Signal(SIGSEGV);
  const smoke::XWindowInfo again = WaitForFeedback("crash_3");
  ASSERT_FALSE(HasFatalFailure());
  ClickIn(again, kDescription[0], kDescription[1]);
  TypeWords({"not", "sent"});
  ClickIn(again, kCancel[0], kCancel[1]);
  ASSERT_NO_FATAL_FAILURE(ExpectReportEnded("crash_3"));
  EXPECT_EQ(second->WaitExit(seconds(30)), kEndedBySegv) << run.ClientLog();
  Shot(x, "crash_3_cancelled");

  // 4. The report of that dump, started as the crash filter starts it: a
  // client started while it is up goes to its login, Enter in a field ends
  // nothing, and each key a user presses to leave ends it as "取消" does.
  struct KeyCase {
    std::string step;
    std::string modifier, key;
  };
  const KeyCase keys[] = {{"crash_4_escape", "", "Escape"}, {"crash_5_alt_f4", "Alt_L", "F4"}};
  for (const KeyCase& k : keys) {
    SCOPED_TRACE(k.step);
    std::unique_ptr<smoke::ChildProcess> direct = StartClientAgain({"/crashreport", report->dump});
    ASSERT_TRUE(direct->started());
    const smoke::XWindowInfo dialog = WaitForFeedback(k.step);
    ASSERT_FALSE(HasFatalFailure());
    if (&k == &keys[0]) {
      // Had the report taken the single-instance lock, this start would
      // hand its command line over to it and end.
      std::unique_ptr<smoke::ChildProcess> beside = StartClientAgain();
      smoke::XWindowInfo login;
      ASSERT_TRUE(Shown("登入", login, k.step + "_client_blocked", seconds(60))) << run.ClientLog();
      Shot(x, k.step + "_client_beside");
      EXPECT_TRUE(beside->Running());
      EXPECT_TRUE(Feedback().has_value()) << "the report ended when a client started beside it";
      beside->Kill();
      ASSERT_TRUE(SeenOrShot(x, [&] { return !x.FindWindow("登入").has_value() && !MainWindow().has_value(); },
                             seconds(10), k.step + "_client_stays"));
      // Words typed and Enter in the name field: the dialog stays.
      ClickIn(dialog, kDescription[0], kDescription[1]);
      TypeWords({"half", "typed"});
      ClickIn(dialog, kFieldX, kNameY);
      TypeWords({"amy"});
      x.Key("Return");
      Settle(700);
      Shot(x, k.step + "_after_enter");
      EXPECT_TRUE(Feedback().has_value()) << "Enter in a field ended the dialog";
      EXPECT_TRUE(direct->Running());
    } else {
      // The title, which takes no click, brings the dialog the keyboard.
      ClickIn(dialog, 200, 20);
    }
    if (k.modifier.empty()) x.Key(k.key);
    else x.KeyWith(k.modifier, k.key);
    ASSERT_NO_FATAL_FAILURE(ExpectReportEnded(k.step));
    EXPECT_EQ(direct->WaitExit(seconds(20)), 0);
    Shot(x, k.step + "_ended");
  }
  Settle(1000);
  EXPECT_EQ(FeedbackPosts(), 1u) << run.PeerLog();
  EXPECT_EQ(run.StopPeer(seconds(20)), 0);
}

}  // namespace
