// The start-up chain on bad program files, on the headless window system:
// skin archives that are corrupt, missing or lack a template the chain
// builds, and settings tables that cannot be read. Each run ends through
// the shutdown dialog and the finishing step, or goes on to the main window
// where the file is not needed to get there; never a crash or a hang, and a
// log line names what was wrong.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <functional>
#include <string>
#include <vector>

#include "app/module/module_host.h"
#include "app/startup/tq_app.h"
#include "dui/core/dui_system.h"
#include "foundation/query_tables.h"
#include "foundation/singleton_manager.h"
#include "tests/app/support/startup_scene.h"
#include "tests/dui/core/support/skin_support.h"
#include "tests/foundation/support/fixed_date_log.h"

namespace {

namespace fs = std::filesystem;
using apptest::ModeScript;
using apptest::ScriptedMainWindow;

// The staged skin ("tq", "patch") the build packed into TQ.ui or Patch.ui,
// as zip items.
std::vector<duitest::ZipItem> SkinItems(const std::string& skin) {
  std::vector<duitest::ZipItem> items;
  const fs::path stage = fs::path(APP_SKIN_STAGE) / skin;
  for (const auto& entry : fs::recursive_directory_iterator(stage)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    items.push_back({fs::relative(entry.path(), stage).generic_string(),
                     std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>())});
  }
  return items;
}

// The skin whose resource description no longer names `templateName`.
std::string SkinWithout(const std::string& skin, const std::string& templateName) {
  std::vector<duitest::ZipItem> items = SkinItems(skin);
  for (duitest::ZipItem& item : items) {
    if (item.name != "xml/resource.xml") continue;
    std::string kept;
    std::istringstream lines(item.data);
    for (std::string line; std::getline(lines, line);)
      if (line.find("name=\"" + templateName + "\"") == std::string::npos) kept += line + "\n";
    item.data = kept;
  }
  return duitest::BuildZip(items);
}

class StartupBadInputTest : public apptest::StartupChainFixture {
 protected:
  // Runs the chain with every dialog answered OK except those named in
  // `real`, which run (and so are built from the skin).
  BOOL RunWithRealDialogs(const std::vector<std::u16string>& real, ModeScript* script) {
    StartupHooks hooks = Hooks();
    hooks.answerDialog = [real](const char16_t* dialog) {
      for (const std::u16string& name : real)
        if (name == dialog) return -1;
      return static_cast<int>(IDOK);
    };
    SetStartupHooks(std::move(hooks));
    if (script) SetStartupMainWindowFactory([script] { return std::make_unique<ScriptedMainWindow>(*script); });
    const std::size_t logged = testsupport::FixedDateLog::Get().Text().size();
    CTQApp app;
    const BOOL result = Run(app);
    log_ = testsupport::FixedDateLog::Get().Text().substr(logged);
    return result;
  }

  std::string log_;
};

struct SkinCase {
  const char* name;
  const char* file;  // below the program folder
  std::function<std::string()> bytes;  // nullptr: the file is removed
  std::vector<std::u16string> realDialogs;
  const char* logged;  // a piece of the log line the run must leave
};

TEST_F(StartupBadInputTest, BadSkinsEndInTheShutdownDialog) {
  const SkinCase cases[] = {
      {"main skin not a zip", "SYS/SET/TQ.ui", [] { return std::string("PK\3\4 not really a zip archive"); },
       {u"dlg_license"}, "TQ.ui"},
      {"main skin missing", "SYS/SET/TQ.ui", nullptr, {u"dlg_license"}, "TQ.ui"},
      {"main skin cut short", "SYS/SET/TQ.ui", [] { return apptest::ReadBuiltFile("SYS/SET/TQ.ui").substr(0, 4000); },
       {u"dlg_license"}, "TQ.ui"},
      {"no agreement template", "SYS/SET/TQ.ui", [] { return SkinWithout("tq", "dlg_license"); }, {u"dlg_license"},
       "dlg_license"},
      {"no login template", "SYS/SET/TQ.ui", [] { return SkinWithout("tq", "dlg_login_new"); }, {u"dlg_login_new"},
       "dlg_login_new"},
      {"update skin not a zip", "SYS/SET/Patch.ui", [] { return std::string(512, '\x5A'); }, {u"dlg_patch"},
       "Patch.ui"},
      {"no update template", "SYS/SET/Patch.ui", [] { return SkinWithout("patch", "dlg_patch"); }, {u"dlg_patch"},
       "dlg_patch"},
  };
  for (const SkinCase& c : cases) {
    SCOPED_TRACE(c.name);
    shutdownDialogs_ = finishingSteps_ = 0;
    const std::string path = modules_->Folder().LinuxPath() + "/" + c.file;
    if (c.bytes) modules_->Folder().Write(c.file, c.bytes());
    else fs::remove(path);
    ModeScript script;
    EXPECT_FALSE(RunWithRealDialogs(c.realDialogs, &script));
    EXPECT_EQ(shutdownDialogs_, 1);
    EXPECT_EQ(finishingSteps_, 1);
    EXPECT_TRUE(script.builds.empty());
    EXPECT_NE(log_.find(c.logged), std::string::npos) << log_;
    EXPECT_EQ(GetModuleHost().Quote(), nullptr);
    modules_->Folder().Write(c.file, apptest::ReadBuiltFile(c.file));
  }
}

TEST_F(StartupBadInputTest, AMainSkinWithoutTheMainWindowEndsInTheShutdownDialog) {
  modules_->Folder().Write("SYS/SET/TQ.ui", SkinWithout("tq", "dlg_main"));
  EXPECT_FALSE(RunWithRealDialogs({}, nullptr));
  EXPECT_EQ(shutdownDialogs_, 1);
  EXPECT_EQ(finishingSteps_, 1);
  EXPECT_NE(log_.find("dlg_main"), std::string::npos) << log_;
}

TEST_F(StartupBadInputTest, UnreadableSettingsTablesLeaveOnlyTheBuiltInSwitches) {
  const std::pair<const char*, std::string> tables[] = {
      {"garbage", std::string("\x01\x02\x03 not an enciphered table \xFF\xFE", 31)},
      {"empty", std::string()},
      {"one cipher block", std::string(16, '\x41')},
  };
  for (const auto& [name, bytes] : tables) {
    SCOPED_TRACE(name);
    shutdownDialogs_ = finishingSteps_ = 0;
    for (const char* table : {"SYS/UPDATE/switch.ini", "SYS/UPDATE/color.ini"}) modules_->Folder().Write(table, bytes);
    // A table is read once per process; each run here stands for a new one.
    auto queries = GetService<dbquery::CDBQueryManager>();
    for (const std::shared_ptr<dbquery::IQuery>& query :
         {std::shared_ptr<dbquery::IQuery>(queries->GetQuery<dbquery::CSwitchQuery>()),
          std::shared_ptr<dbquery::IQuery>(queries->GetQuery<dbquery::CColorQuery>())}) {
      query->ClearRows();
      query->m_bLoaded = false;
    }
    ModeScript script;
    // The switches as the main window is built.
    bool vrk = false, telemetry = true;
    SetStartupMainWindowFactory([&] {
      vrk = DuiSystem::IsSwitchOn(u"VRK");
      telemetry = DuiSystem::IsSwitchOn(u"behavioranalysis");
      return std::make_unique<ScriptedMainWindow>(script);
    });
    EXPECT_FALSE(RunWithRealDialogs({}, nullptr));
    // The main window still opens and closes; the run ends as usual.
    EXPECT_EQ(script.runs, 1u);
    EXPECT_EQ(shutdownDialogs_, 1);
    EXPECT_EQ(finishingSteps_, 1);
    EXPECT_TRUE(vrk);
    EXPECT_FALSE(telemetry);
    EXPECT_NE(log_.find("Read ini file failed file:"), std::string::npos) << log_;
    EXPECT_NE(log_.find("switch.ini"), std::string::npos) << log_;
  }
}

}  // namespace
