// The start-up chain of a start that never signs in, on the headless window
// system with the probe modules, run to its shutdown dialog and finishing
// step: the usage period that a killed run left in the record keeps the end
// that run wrote, so that the next sign-in reports that run's use, not one
// that runs on to the end of this start.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "api/local_environment.h"
#include "api/update_note.h"
#include "app/session/usage_testing.h"
#include "app/startup/tq_app.h"
#include "platform/base/utf.h"
#include "tests/app/support/startup_scene.h"

namespace {

using apptest::ModeScript;
using apptest::ScriptedMainWindow;

class StartupUsageRecordTest : public apptest::StartupChainFixture {
 protected:
  static std::string Note(const char16_t* key) {
    return platform::Utf16ToUtf8(ReadUpdateNote(u"UseTime", key).View());
  }
  void TearDown() override {
    apptesting::StartUsageRun(false);
    StartupChainFixture::TearDown();
  }
};

TEST_F(StartupUsageRecordTest, AStartThatEndsBeforeItsSignInLeavesTheKilledRunsPeriod) {
  struct Row {
    const char* name;
    int failStep;
  } rows[] = {{"update", 13}, {"agreement", 20}, {"login", 24}};
  GetLocalEnvironment().homeFolder.Empty();  // the program folder
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    apptesting::StartUsageRun(false);
    // What a run killed at 05:25:19 left: its start, and the end its
    // hourly check wrote last.
    ASSERT_TRUE(WriteUpdateNote(u"UseTime", u"LoginTime", u"2026-12-15 05:25:13"));
    ASSERT_TRUE(WriteUpdateNote(u"UseTime", u"EndTime", u"2026-12-15 06:00:00"));
    ASSERT_TRUE(WriteUpdateNote(u"UseTime", u"PostJson", CString()));
    shutdownDialogs_ = finishingSteps_ = 0;
    ModeScript script;
    SetStartupMainWindowFactory([&] { return std::make_unique<ScriptedMainWindow>(script); });
    SetStartupHooks(Hooks(row.failStep));
    {
      CTQApp app;
      EXPECT_FALSE(Run(app));
    }
    EXPECT_EQ(finishingSteps_, 1) << "the finishing step did not run";
    EXPECT_EQ(Note(u"LoginTime"), "2026-12-15 05:25:13");
    EXPECT_EQ(Note(u"EndTime"), "2026-12-15 06:00:00");
    EXPECT_EQ(Note(u"PostJson"), "");
  }
}

}  // namespace
