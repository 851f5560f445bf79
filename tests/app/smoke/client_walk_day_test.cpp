// A trading day of the client as it ships, run at speed: the client, the
// local platform peer and this walk share one PLATFORM_CLOCK from just
// before 08:00 of a weekday (day_schedule.h: slow for the sign-in, then at
// 60, a simulated minute in a real second, and at 600 through the quiet
// hours), to 00:30 of the next day. The demo member signs in through
// XTest; a sign-in that is not done by 07:59 fails the walk's own set-up,
// with the real time it took, and no duty is judged. Every simulated
// quarter hour the walk switches the toolbar's page and opens and closes
// the member centre. At 10:00 the peer's platform and telemetry listeners
// go away for a quarter hour. At 00:30 the client is ended the normal way
// and started again.
//
// Then every timed duty is read back from what the day left: the quote
// module's notes of the shell's calls, the application log's day files,
// the analytics event file, the peer's record of what it received, and the
// usage record as the walk saw it change. day_checks.h says what each duty
// must show; the summary of expected and seen times and counts, and the
// client's resources at 09:00, 13:30, 23:00 and 00:30, goes to the output
// and to client_walk/day_summary.txt. Skips when Xvfb or XTest is missing.
#include <gtest/gtest.h>

#include <time.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/smoke/day_checks.h"
#include "tests/app/smoke/day_evidence.h"
#include "tests/app/smoke/day_schedule.h"
#include "tests/app/smoke/local_run.h"
#include "tests/app/smoke/process_sample.h"
#include "tests/app/smoke/walk_clock.h"
#include "tests/app/smoke/walk_fixture.h"

namespace {

namespace fs = std::filesystem;
using smoke::ClockText;
using smoke::Settle;
using smoke::XWindowInfo;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr std::int64_t kMinuteMs = 60 * 1000;
constexpr std::int64_t kQuarterMs = 15 * kMinuteMs;
// The usage-time reports the peer refuses: the first (the 15:00 report, so
// that its retry is seen) and the third (the report at the end of the day,
// so that the run leaves a record for the next start).
constexpr const char* kRefusedUsageReports = "1,3";
// Where the title bar's "會員中心" and the toolbar's page buttons are, from
// the main window's corner (a window of its normal size).
constexpr int kMemberButtonX = 180 + 268, kTitleBarY = 18, kToolbarY = 50;
int PageButtonX(int page) { return 20 + 30 * (page - 1); }
constexpr const char* kMemberTitle = "會員中心";

// Today in Taipei when it is a weekday, else the Friday before: the day
// the clock starts on ("YYYY-MM-DD").
std::string TradingDay() {
  time_t now = ::time(nullptr) + 8 * 3600;
  std::tm tm{};
  gmtime_r(&now, &tm);
  const int back = tm.tm_wday == 0 ? 2 : tm.tm_wday == 6 ? 1 : 0;
  now -= back * 86400;
  gmtime_r(&now, &tm);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return text;
}

std::string StartText() {
  char text[16];
  std::snprintf(text, sizeof text, "T%02d:%02d", smoke::kDayStartHour, smoke::kDayStartMinute);
  return text;
}

class DayWalk : public smoke::ClientWalk {
 protected:
  void SetUp() override {
    smoke::ClientWalk::SetUp();
    if (IsSkipped()) return;
    day_ = TradingDay();
    clock_ = std::make_unique<smoke::WalkClock>(day_ + StartText(), smoke::DayRatesText());
    clockStarted_ = std::chrono::steady_clock::now();
    ASSERT_EQ(clock_->error(), "");
    int y = 0, m = 0, d = 0;
    std::sscanf(day_.c_str(), "%d-%d-%d", &y, &m, &d);
    midnight_ = *smoke::LocalMs(y, m, d, 0, 0, 0, 0);
  }
  void TearDown() override { clock_.reset(); }

  // `hour` (24 and on: the next day) and `minute` of the walk's day.
  std::int64_t At(int hour, int minute) const { return midnight_ + (hour * 60 + minute) * kMinuteMs; }
  std::int64_t Now() const { return clock_->NowMs(); }

  // Notes what changes while the walk waits: the usage record, the whole
  // UpdateNote.ini, and the titles of the windows shown.
  void Look() {
    if (auto notes = smoke::ReadUseTimeNotes(Run().Program()); notes && (seen_.usage.empty() || !(*notes == seen_.usage.back().notes)))
      seen_.usage.push_back({Now(), *notes});
    const std::string file = smoke::ReadFile(Run().Program() / "USER" / "UPDATE" / "UpdateNote.ini");
    if (file != lastNoteFile_) {
      seen_.noteFileChanges.push_back(Now());
      lastNoteFile_ = file;
    }
    for (const XWindowInfo& w : X().Windows()) seen_.titles.insert(w.title);
  }
  void WaitLooking(std::int64_t until) {
    while (Now() < until) {
      Look();
      std::this_thread::sleep_for(std::min(milliseconds(50), clock_->RealUntil(until)));
    }
    Look();
  }

  void Sample(const std::string& label) {
    const std::optional<XWindowInfo> main = MainWindow();
    smoke::ProcessSample sample =
        smoke::SampleProcess(Client().pid(), DisplayName(), main ? main->id : 0);
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(Run().Program()))
      if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), Run().Program()).string());
    seen_.samples.push_back({label, Now(), sample, files});
  }

  // The quarter hour's work of a user: the other page of the toolbar, then
  // the member centre opened and closed by its ✕.
  void Act(const XWindowInfo& main, int quarter) {
    smoke::DayAction action;
    action.at = Now();
    action.page = 1 + quarter % 2;
    X().Click(main.x + PageButtonX(action.page), main.y + kToolbarY);
    Settle(150);
    X().Click(main.x + kMemberButtonX, main.y + kTitleBarY);
    std::optional<XWindowInfo> centre;
    auto centreShown = [&] { return (centre = X().FindWindow(kMemberTitle)).has_value(); };
    action.opened = smoke::WaitFor(centreShown, seconds(10));
    // Read again after a moment: the window manager may still be placing it.
    if (action.opened && (Settle(150), smoke::WaitFor(centreShown, seconds(10)))) {
      X().Click(centre->x + centre->width - 21, centre->y + 20);
      action.closed = smoke::WaitFor([&] { return !X().FindWindow(kMemberTitle).has_value(); }, seconds(10));
    }
    action.done = Now();
    seen_.actions.push_back(action);
  }

  std::string day_;
  std::chrono::steady_clock::time_point clockStarted_;
  std::int64_t midnight_ = 0;
  std::unique_ptr<smoke::WalkClock> clock_;
  smoke::DaySeen seen_;
  std::string lastNoteFile_;
};

TEST_F(DayWalk, EveryTimedDutyOnceAtItsTimeAndNothingGrowsOrIsLost) {
  const auto wallStart = std::chrono::steady_clock::now();
  smoke::WalkSetup setup;
  setup.windowManager = true;
  setup.environment = clock_->Environment();
  setup.peerArguments = {"--refuse-usage-time", kRefusedUsageReports};
  setup.beforeClient = smoke::InstallJournalQuoteModule;
  if (!StartWalk("tq_smoke_day", setup)) return;
  const auto clientStarted = std::chrono::steady_clock::now();
  ASSERT_NO_FATAL_FAILURE(SignInToMain("day_0"));
  seen_.mainShown = Now();
  const auto realMs = [](auto from) {
    return std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - from).count();
  };
  const auto secondsText = [](long long ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(ms) / 1000);
    return std::string(text);
  };
  // The walk cannot judge the day's duties when the morning came before
  // the main window: its own set-up failed, on a machine too busy for it.
  const std::int64_t signInBy = At(smoke::kSignInByHour, smoke::kSignInByMinute);
  ASSERT_TRUE(seen_.mainShown < signInBy)
      << "the walk's set-up: the main window came at " << ClockText(seen_.mainShown) << ", "
      << secondsText(realMs(clientStarted)) << " real seconds after the client started ("
      << secondsText(realMs(clockStarted_))
      << " after the clock); the walk gives the sign-in " << secondsText(smoke::SignInAllowanceRealMs())
      << " real seconds, to " << ClockText(signInBy) << " (machine load " << smoke::MachineLoad()
      << " on " << std::thread::hardware_concurrency() << " processors); no duty was judged";
  seen_.signInRealMs = realMs(clientStarted);
  seen_.mainShownRealMs = smoke::MonotonicNs() / 1000000;
  XWindowInfo shown;
  ASSERT_TRUE(MainShown(shown, "day_0_no_main")) << Run().ClientLog();
  ASSERT_NO_FATAL_FAILURE(NormalSizeMain(shown, "day_0_not_normal_size"));

  // The day, a quarter hour at a time, to 00:15.
  int quarter = 0;
  seen_.processors = std::thread::hardware_concurrency();
  for (std::int64_t mark = At(8, 0); mark <= At(24, 15); mark += kQuarterMs, ++quarter) {
    WaitLooking(mark);
    seen_.loads.push_back(smoke::MachineLoad());
    if (mark == At(9, 0)) Sample("09:00");
    if (mark == At(13, 30)) Sample("13:30");
    if (mark == At(23, 0)) Sample("23:00");
    if (mark == At(9, 0)) Shot(X(), "day_1_main_window_0900");
    if (mark == At(10, 15)) {
      ASSERT_TRUE(Run().SetPeerOffline(false)) << Run().PeerLog();
      seen_.peerBack = Now();
    }
    // A turn that comes late (the hour ran ahead while the last one
    // waited for a window) is left out rather than crowding the next.
    if (Now() < mark + 5 * kMinuteMs) Act(shown, quarter);
    else seen_.skippedActions.push_back(mark);
    if (mark == At(10, 0)) {
      // The peer goes once the turn's events have reached it (the next
      // telemetry tick, within 30 simulated seconds).
      WaitLooking(Now() + kMinuteMs);
      ASSERT_TRUE(Run().SetPeerOffline(true)) << Run().PeerLog();
      seen_.peerGone = Now();
    }
    if (mark == At(24, 15)) Shot(X(), "day_2_main_window_after_midnight");
  }
  WaitLooking(At(24, 30));
  Sample("00:30");

  // Ended the normal way, started again: the record the day left is sent.
  seen_.firstEnd = Now();
  seen_.firstEndRealMs = smoke::MonotonicNs() / 1000000;
  ASSERT_NO_FATAL_FAILURE(EndNormally(Client(), "day_3_end"));
  seen_.firstClientOutput = Run().ClientLog();
  std::unique_ptr<smoke::ChildProcess> again = StartClientAgain();
  ASSERT_TRUE(again->started());
  seen_.restarted = Now();
  ASSERT_NO_FATAL_FAILURE(SignInToMain("day_4"));
  WaitLooking(Now() + 5 * kMinuteMs);
  Shot(X(), "day_4_main_window_after_restart");
  seen_.secondEnd = Now();
  ASSERT_NO_FATAL_FAILURE(EndNormally(*again, "day_5_end"));
  EXPECT_EQ(Run().StopPeer(seconds(20)), 0);
  seen_.wallSeconds =
      std::chrono::duration_cast<seconds>(std::chrono::steady_clock::now() - wallStart).count();

  // What the day left, checked duty by duty.
  smoke::DayFiles files;
  files.program = Run().Program();
  files.day = midnight_;
  files.peerRecord = smoke::ReadPeerRecord(Run().PeerRecord());
  files.notes = smoke::StampedLines(smoke::ReadFile(Run().Program() / "module_calls.txt"));
  files.mainWindowLog = smoke::MainWindowLog(Run().Program());
  files.secondClientOutput = Run().ClientLog();
  files.clockVariable = clock_->Variable();
  smoke::DaySummary summary;
  smoke::CheckTheDay(files, seen_, summary);
  const std::string text = summary.Text(day_, seen_);
  std::printf("%s", text.c_str());
  std::ofstream(shots_ / "day_summary.txt") << text;
}

}  // namespace
