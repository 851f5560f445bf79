/*
 * Loads small probe modules through the module host and checks what the host hands to them, what
 * it keeps and what it gives back. The fixture registers the two module paths, each test then puts
 * files under those names, and the host binds them on request. The probes write their calls and
 * arguments to a journal, which the tests compare with the shell's own pointers; refusals are read
 * from the message box log. The last test uses the RIDuzaz module itself to create a window inside
 * the shell's window system.
 */
#include "app/module/module_host.h"

#include <gtest/gtest.h>

#include <memory>

#include "dui/core/dlg_base.h"
#include "dui/core/dui_system.h"
#include "dui/core/single_instance.h"
#include "foundation/singleton_manager.h"
#include "platform/base/module.h"
#include "platform/base/utf.h"
#include "platform/mfc/wnd.h"
#include "platform/testing/ui_test_support.h"
#include "platform/user/message_box.h"
#include "tests/app/support/module_folder.h"

namespace {

using apptest::ArgumentsOf;
using apptest::CallNames;
using apptest::PointerText;
using Names = std::vector<std::string>;

constexpr char16_t kQuotePath[] = u"SYS\\DLL\\RIDuzaz.dll";
constexpr char16_t kTradePath[] = u"SYS\\DLL\\KoPlex.dll";

// Converted to UTF-8 so that the texts can be compared with the narrow literals in the refusal
// table.
std::vector<std::string> BoxTexts() {
  std::vector<std::string> texts;
  for (const auto& box : platform::MessageBoxLog()) texts.push_back(platform::Utf16ToUtf8(box.text));
  return texts;
}

class ModuleHostTest : public ::testing::Test {
 protected:
  // Only the paths are noted at this point; the files are opened by the Load calls, which is why a
  // test can still install them afterwards. The framework is created first, and the box log is
  // cleared so that each test counts its own boxes.
  ModuleHostTest() {
    dui_ = std::make_unique<duitest::ScopedDui>(u"");
    platform::ClearMessageBoxLog();
    host_.OnLoadModule(u"riduzaz", kQuotePath);
    host_.OnLoadModule(u"koplex", kTradePath);
  }
  ~ModuleHostTest() override {
    // The modules hold the addresses of the framework and of builder_, so they are released here,
    // while both members still exist.
    host_.FreeModules();
    platform::ClearMessageBoxLog();
  }

  apptest::CleanJournal journal_;
  apptest::ModuleFolder modules_;
  std::unique_ptr<duitest::ScopedDui> dui_;
  DuiDialogBuilderOf<CDlgBase> builder_;
  CModuleHost host_;
};

TEST_F(ModuleHostTest, BindsBothModulesInOrderAndFreesQuoteFirst) {
  modules_.Install("probe_quote", "RIDuzaz");
  modules_.Install("probe_trade", "KoPlex");
  ASSERT_TRUE(host_.LoadQuoteModule(&builder_));
  ASSERT_TRUE(host_.LoadTradeModuleFor(u"TQ", &builder_));
  ASSERT_NE(host_.Quote(), nullptr);
  ASSERT_NE(host_.Trade(), nullptr);
  EXPECT_TRUE(BoxTexts().empty());

  // The order differs between the two: the quote module receives the singleton manager last, the
  // trading module receives it first.
  EXPECT_EQ(CallNames("quote"), (Names{"TQDlg_SetDuiSystem", "TQDlg_SetDlgBuilder", "TQDlg_SetSingletonManagerInstance"}));
  EXPECT_EQ(CallNames("trade"),
            (Names{"KoPlex_SetSingletonManagerInstance", "KoPlex_SetDuiSystem", "KoPlex_SetDlgBuilder"}));
  const std::string framework = PointerText(DuiSystem::Instance()) + ", 102";
  // Cast to the interface first, because the address of a base within an object can differ from
  // that of the object, and the journal holds the pointer as the module received it.
  const std::string builder = PointerText(static_cast<IDuiDialogBuilder*>(&builder_));
  const std::string registry = PointerText(GetSingletonManager());
  EXPECT_EQ(ArgumentsOf("TQDlg_SetDuiSystem"), framework);
  EXPECT_EQ(ArgumentsOf("TQDlg_SetDlgBuilder"), builder);
  EXPECT_EQ(ArgumentsOf("TQDlg_SetSingletonManagerInstance"), registry);
  EXPECT_EQ(ArgumentsOf("KoPlex_SetDuiSystem"), framework);
  EXPECT_EQ(ArgumentsOf("KoPlex_SetDlgBuilder"), builder);
  EXPECT_EQ(ArgumentsOf("KoPlex_SetSingletonManagerInstance"), registry);

  // Inside each module the framework singleton is the shell's.
  EXPECT_EQ(ArgumentsOf("framework_seen_by_quote"), PointerText(DuiSystem::Instance()));
  EXPECT_EQ(ArgumentsOf("framework_seen_by_trade"), PointerText(DuiSystem::Instance()));

  // Each probe noted the registered application message while its static
  // objects were made; it is the shell's number.
  EXPECT_EQ(ArgumentsOf("static_init_message"), std::to_string(GetDuiApplicationMessage()));

  // Emptied so that the next comparison sees nothing but the unloading; the binding calls above
  // would otherwise stand before it.
  probe::ClearJournal();
  host_.FreeModules();
  EXPECT_EQ(apptest::JournalLines(), (Names{"quote:unload()", "trade:unload()"}));
  EXPECT_EQ(host_.Quote(), nullptr);
  EXPECT_EQ(host_.Trade(), nullptr);
  EXPECT_EQ(host_.GetQuoteModule(), nullptr);
  EXPECT_EQ(host_.GetTradeModule(), nullptr);
}

TEST_F(ModuleHostTest, PlatformVrkNeverLoadsTheTradingModule) {
  modules_.Install("probe_quote", "RIDuzaz");
  // The trading module is installed all the same, so that its absence below is due to the platform
  // and not to a missing file.
  modules_.Install("probe_trade", "KoPlex");
  ASSERT_TRUE(host_.LoadQuoteModule(&builder_));
  // Skipping the module counts as success: the call returns true, shows no box and leaves the
  // pointers null.
  EXPECT_TRUE(host_.LoadTradeModuleFor(u"VRK", &builder_));
  EXPECT_EQ(host_.Trade(), nullptr);
  EXPECT_EQ(host_.GetTradeModule(), nullptr);
  EXPECT_EQ(GetModuleHandleW(u"KoPlex.dll"), nullptr);
  host_.FreeModules();
  // Looked at after FreeModules, so that even a lone unload entry would reveal that the module had
  // been in the process.
  EXPECT_TRUE(CallNames("trade").empty());
  EXPECT_TRUE(BoxTexts().empty());
}

// What a module file that cannot serve gives: the message box, no module
// kept, nothing bound.
struct RefusalCase {
  const char* label;
  const char* built;          // a built module to install, or null
  const char* bytes;          // else the file's bytes, or null for no file
  bool quote;                 // the quote module, else the trading module
  // The whole text is compared, including the Windows error code at its end: 126 when the module
  // cannot be loaded, 127 when an export is not found.
  const char* message;
};

// GoogleTest finds this by argument look-up and prints the label; without it a failing case would
// be shown as raw bytes.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.label; }

class ModuleRefusalTest : public ModuleHostTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ModuleRefusalTest, ShowsTheMessageAndKeepsNothing) {
  const RefusalCase& c = GetParam();
  const std::string name = c.quote ? "RIDuzaz" : "KoPlex";
  if (c.built) modules_.Install(c.built, name);
  // With both pointers null neither step runs, which makes the case of the missing file.
  if (c.bytes) modules_.WriteModuleFile(name, c.bytes);
  // The platform has to be one that loads the trading module; with VRK the call would succeed
  // without touching the file.
  const BOOL loaded = c.quote ? host_.LoadQuoteModule(&builder_) : host_.LoadTradeModuleFor(u"TQ", &builder_);
  EXPECT_FALSE(loaded);
  EXPECT_EQ(BoxTexts(), (Names{c.message}));
  EXPECT_EQ(host_.GetQuoteModule(), nullptr);
  EXPECT_EQ(host_.GetTradeModule(), nullptr);
  EXPECT_EQ(host_.Quote(), nullptr);
  EXPECT_EQ(host_.Trade(), nullptr);
  // A refused module was given back, and none of its exports was called.
  for (const probe::Call& call : probe::Journal())
    EXPECT_TRUE(call.module == "probe" || call.name == "unload") << call.name;
  // A null handle shows that the module has left the process, beyond the host having forgotten it.
  EXPECT_EQ(GetModuleHandleW(c.quote ? u"RIDuzaz.dll" : u"KoPlex.dll"), nullptr);
  // Tests whether the name begins with "probe_", as only those modules note their unloading. The
  // journal name belongs to the built module and not to the file: probe_quote installed as KoPlex
  // is still listed under "quote".
  if (c.built && std::string(c.built).rfind("probe_", 0) == 0) {
    EXPECT_EQ(CallNames("quote"), (Names{"unload"}));
  }
}

// A corrupt file and a missing one give the same 126. Each 127 names a single export in a single
// box, so binding stops at the first one it cannot find. The labels become test names and
// therefore have to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Modules, ModuleRefusalTest,
    ::testing::Values(
        RefusalCase{"QuoteLacksItsLastExport", "probe_quote_missing", nullptr, true,
                    "ERROR: unable to find ?TQDlg_SetSingletonManagerInstance@@YAXPAVCSingletonManager@@@Z "
                    "function (127)"},
        RefusalCase{"QuoteFileMissing", nullptr, nullptr, true, "ERROR: unable to load SYS\\DLL\\RIDuzaz.dll (126)"},
        RefusalCase{"TradeFileMissing", nullptr, nullptr, false, "ERROR: unable to load SYS\\DLL\\KoPlex.dll (126)"},
        RefusalCase{"QuoteFileCorrupt", nullptr, "MZ\x90 this is no module", true,
                    "ERROR: unable to load SYS\\DLL\\RIDuzaz.dll (126)"},
        RefusalCase{"QuoteExportsNothing", "app_probe_journal", nullptr, true,
                    "ERROR: unable to find ?TQDlg_SetVRFInfo@@YAHAAU_checkConnect@checkconnect@@@Z function (127)"},
        RefusalCase{"TradeIsAQuoteModule", "probe_quote", nullptr, false,
                    "ERROR: unable to find ?KoPlex_SetDuiSystem@@YAXPAVDuiSystem@@I@Z function (127)"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.label); });

TEST_F(ModuleHostTest, ModuleKeysAreComparedExactly) {
  // A fresh host, so the paths registered by the fixture cannot stand in for a key that was not
  // recognised.
  CModuleHost host;
  struct Case {
    const char16_t* key;
    const char16_t* path;
  };
  // Each near miss comes after the exact key. If case were ignored, "RIDUZAZ" would replace q.dll
  // with upper.dll, and if blanks were trimmed, "koplex " would replace t.dll with space.dll.
  const Case cases[] = {{u"riduzaz", u"q.dll"}, {u"RIDUZAZ", u"upper.dll"}, {u"koplex", u"t.dll"},
                        {u"koplex ", u"space.dll"}, {u"ntdll", u"ntdll.dll"}, {u"dwmapi", u"dwm.dll"}};
  for (const Case& c : cases) host.OnLoadModule(c.key, c.path);
  EXPECT_EQ(host.GetQuotePath(), CString(u"q.dll"));
  EXPECT_EQ(host.GetTradePath(), CString(u"t.dll"));
  EXPECT_EQ(host.GetNtdllPath(), CString(u"ntdll.dll"));
}

TEST_F(ModuleHostTest, TheModuleSharesTheShellsFrameworkAndWindows) {
  modules_.Install("RIDuzaz", "RIDuzaz");
  ASSERT_TRUE(host_.LoadQuoteModule(&builder_));
  HWND parent = CreateWindowExW(0, AfxRegisterWndClass(0), u"parent", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(parent, nullptr);
  CWnd* view = host_.Quote()->GetView(CWnd::FromHandle(parent), u"quote_list", u"");
  ASSERT_NE(view, nullptr);
  HWND hwnd = view->GetSafeHwnd();
  // The window the module made lives in the shell's window system, with the
  // shell's window as its parent, and its object is the one the shell sees.
  EXPECT_TRUE(IsWindow(hwnd));
  EXPECT_EQ(GetParent(hwnd), parent);
  EXPECT_EQ(FindWindowExW(parent, nullptr, nullptr, u"RIDuzazView"), hwnd);
  EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), view);
  // Asked once in the shell and once through the module; the same object from both means that they
  // share one map from handles to windows.
  EXPECT_EQ(host_.Quote()->FromHandlePermanent(hwnd), view);
  // Unknown view types and a missing parent are not this module's.
  EXPECT_EQ(host_.Quote()->GetView(CWnd::FromHandle(parent), u"no_such_view", u""), nullptr);
  EXPECT_EQ(host_.Quote()->GetView(nullptr, u"quote_list", u""), nullptr);
  EXPECT_EQ(host_.Quote()->GetView(CWnd::FromHandle(parent), nullptr, nullptr), nullptr);
  // The shell owns a view it did not mark "user_delete".
  view->DestroyWindow();
  // The window goes before its object, and the view before its parent, since destroying the parent
  // would take the child window along while the test still holds the view.
  delete view;
  DestroyWindow(parent);
  platform::testing::PumpUntilIdle();
}

}  // namespace
