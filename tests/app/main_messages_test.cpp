// The main window's dispatcher: DUI messages of the carrying rows with
// their payloads freed once (ASan), the rows both modules see, the order of
// the fall-through chain, the connection record's masked addresses and the
// trade-host status.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "api/check_connect.h"
#include "api/server_lists.h"
#include "app/main/main_controls.h"
#include "app/main/main_messages.h"
#include "app/main/main_state.h"
#include "app/main/tq_main_dlg.h"
#include "app/plugin_abi.h"
#include "dui/core/control_base_font.h"
#include "dui/core/dui_system.h"
#include "foundation/connect_environment.h"
#include "foundation/singleton_manager.h"
#include "foundation/vrf_record.h"
#include "platform/base/utf.h"
#include "platform/com/unknown.h"
#include "tests/app/plugins/probe_journal.h"
#include "tests/app/support/main_window_scene.h"

namespace {

using apptest::MainWindowScene;

// One recorded message. The payload behind wParam or lParam may already be freed when a test looks
// at the list, so the two numbers are fit only for comparison, for instance with zero. Text has to
// be copied out while the handler runs.
struct Seen {
  std::string name;
  WPARAM wParam;
  LPARAM lParam;
  std::string wText;  // what the handler read through wParam while it was alive
};

// Records every DUI message with control id 0 and reads the payloads while
// they are the receiver's.
class RecordingHandler : public CDuiHandler {
 public:
  // Says what wParam points to. In the carrying-row test the same value picks what is allocated
  // and how the handler reads it back. kNone and kRecord read no text.
  enum Kind { kNone, kWide, kNarrow, kRecord, kBstr, kArray };
  LRESULT OnDuiMessage(UINT uID, const CString& name, UINT, WPARAM wParam, LPARAM lParam) override {
    if (uID != 0) return 0;
    Seen seen{platform::Utf16ToUtf8(std::u16string(name.GetString())), wParam, lParam, {}};
    // A null wParam is never dereferenced, whatever readAs says; its text stays empty. For kArray
    // it is the second element that is read, so {"a", "2330", "c"} gives "2330".
    if (wParam && readAs == kWide) seen.wText = platform::Utf16ToUtf8(reinterpret_cast<CString*>(wParam)->GetString());
    if (wParam && readAs == kBstr) seen.wText = platform::Utf16ToUtf8(reinterpret_cast<BSTR>(wParam));
    if (wParam && readAs == kArray) seen.wText = reinterpret_cast<std::string*>(wParam)[1];
    seenList.push_back(seen);
    return 0;
  }
  // Must be set before the message is sent: wParam is a bare number, and a wrong kind would cast
  // it to the wrong type.
  Kind readAs = kNone;
  std::vector<Seen> seenList;
};

// A record payload that counts its own destruction. The counter is static because the object is
// gone by the time a test asks, and so it has to be reset before each use.
struct Probe : MainMessageRecord {
  ~Probe() override { ++destroyed; }
  static inline int destroyed = 0;
};

// Makes a heap string whose ownership goes with the message: the test must not delete it after
// sending. Narrow does the same for lParam.
WPARAM Wide(const char16_t* text) { return reinterpret_cast<WPARAM>(new CString(text)); }
LPARAM Narrow(const char* text) { return reinterpret_cast<LPARAM>(new std::string(text)); }

// Builds the main window with the quote probe as its only module. The handler is added after
// Build, so its list starts without messages sent during the building. Build may give null, hence
// the check of main_ at the start of each test.
class Dispatcher : public ::testing::Test {
 protected:
  Dispatcher() : scene_({"probe_quote", ""}) {
    main_ = scene_.Build();
    handler_ = new RecordingHandler;
    DuiSystem::Instance()->AddDuiHandler(handler_);
  }
  // SendMessageW returns only after the window has dealt with the message, so a test can check the
  // handler's list straight after this call without pumping.
  LRESULT Send(UINT msg, WPARAM wParam, LPARAM lParam) { return ::SendMessageW(main_->m_hWnd, msg, wParam, lParam); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const Seen& seen : handler_->seenList) names.push_back(seen.name);
    return names;
  }

  MainWindowScene scene_;
  CTQMainDlg* main_ = nullptr;
  RecordingHandler* handler_ = nullptr;
};

struct CarryCase {
  // Becomes the last part of the test's name, where GoogleTest takes only letters, digits and
  // underscores; the dotted DUI name could not serve.
  const char* label;
  UINT msg;
  const char* name;
  RecordingHandler::Kind wKind;
  bool narrowL;  // lParam is a heap narrow string
  const char* wText;
};

class CarryingRowTest : public Dispatcher, public ::testing::WithParamInterface<CarryCase> {};

TEST_P(CarryingRowTest, TheHandlersSeeThePayloadThenItIsFreedOnce) {
  ASSERT_NE(main_, nullptr);
  const CarryCase& c = GetParam();
  handler_->readAs = c.wKind;
  // The counter outlives a single case, so each one starts it again from zero.
  Probe::destroyed = 0;
  WPARAM wParam = 0;
  switch (c.wKind) {
    case RecordingHandler::kWide: wParam = Wide(u"2330"); break;
    // A BSTR comes from its own allocator and has to be released with SysFreeString, not with
    // delete as a CString is.
    case RecordingHandler::kBstr: wParam = reinterpret_cast<WPARAM>(SysAllocString(u"2330")); break;
    // The cast to the base comes first because the number keeps no type: whoever turns it back
    // into a MainMessageRecord pointer needs the address of exactly that base.
    case RecordingHandler::kRecord: wParam = reinterpret_cast<WPARAM>(static_cast<MainMessageRecord*>(new Probe)); break;
    case RecordingHandler::kArray: {
      // Made with new[], so it needs delete[]; freeing it as a single string would be undefined
      // behaviour.
      auto* array = new std::string[3]{"a", "2330", "c"};
      wParam = reinterpret_cast<WPARAM>(array);
      break;
    }
    default: break;
  }
  // Message 0x55A is the one row with a wide string in lParam too, so it is picked out by number.
  // Rows with narrowL get "{}", and the others get 0.
  const LPARAM lParam = c.narrowL ? Narrow("{}") : (c.msg == 0x55A ? static_cast<LPARAM>(Wide(u"x")) : 0);
  EXPECT_EQ(Send(c.msg, wParam, lParam), 1);
  ASSERT_EQ(handler_->seenList.size(), 1u);
  EXPECT_EQ(handler_->seenList[0].name, c.name);
  EXPECT_EQ(handler_->seenList[0].wText, c.wText);
  // Zero here would mean a leaked record and two a double release. The string and array payloads
  // have no such counter.
  if (c.wKind == RecordingHandler::kRecord) {
    EXPECT_EQ(Probe::destroyed, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CarryingRowTest,
    ::testing::Values(
        CarryCase{"AddPatchNode", 0x4A0, "AddPatchNode", RecordingHandler::kWide, false, "2330"},
        CarryCase{"html", 0x518, "tp.html.callback.response", RecordingHandler::kWide, true, "2330"},
        CarryCase{"email", 0x524, "tp.email.callback.response", RecordingHandler::kWide, true, "2330"},
        CarryCase{"query", 0x519, "tp.query.callback.response", RecordingHandler::kRecord, true, ""},
        CarryCase{"query_msg", 0x51A, "tp.query.callback.response.msg", RecordingHandler::kWide, true, "2330"},
        CarryCase{"subscript", 0x51B, "tp.subscript.callback.refresh", RecordingHandler::kWide, true, "2330"},
        CarryCase{"other_ok", 0x553, "tp.other.callback.ok", RecordingHandler::kArray, false, "2330"},
        CarryCase{"ok", 0x559, "tp.callback.ok", RecordingHandler::kRecord, false, ""},
        CarryCase{"W1801", 0x55A, "tp.maindlg.W1801.callback.response", RecordingHandler::kWide, false, "2330"},
        CarryCase{"average_cost", 0x55C, "called.AverageCost.sign", RecordingHandler::kBstr, false, "2330"},
        CarryCase{"wtmsg", 0x566, "gw.wtmsg.response", RecordingHandler::kRecord, false, "",},
        CarryCase{"addacc", 0x529, "tp.login.addacc.refresh", RecordingHandler::kNone, false, ""},
        CarryCase{"history", 0x56B, "requery.report.history", RecordingHandler::kNone, false, ""}),
    [](const auto& info) { return std::string(info.param.label); });

// Four sends leave three names: one of the first three messages reaches the handlers with nothing
// when its payload is null. The html row still goes out under its usual name, with no failure name
// of its own.
TEST_F(Dispatcher, NullPayloadsAreNeverFreedAndReportFailure) {
  ASSERT_NE(main_, nullptr);
  EXPECT_EQ(Send(0x553, 0, 0), 1);
  EXPECT_EQ(Send(0x559, 0, 0), 1);
  EXPECT_EQ(Send(0x566, 0, 0), 1);
  EXPECT_EQ(Send(0x518, 0, 0), 1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"tp.callback.failed", "tp.callback.failed",
                                               "tp.html.callback.response"}));
  EXPECT_EQ(handler_->seenList[0].wParam, 0u);
  EXPECT_EQ(handler_->seenList[0].lParam, 0);
}

// The fixture loads no trading module, so nobody else can take over these payloads. Each message
// is still answered with 1, also when the text is null.
TEST_F(Dispatcher, ACloudDownTextIsReleasedWithoutTheTradingModule) {
  ASSERT_NE(main_, nullptr);
  EXPECT_EQ(Send(0x53A, reinterpret_cast<WPARAM>(SysAllocString(u"cloud")), 0), 1);
  EXPECT_EQ(Send(0x53A, 0, 0), 1);
  EXPECT_EQ(Send(0x4FB, reinterpret_cast<WPARAM>(new AccountSummary), 0), 1);
}

// Reduces the journal to the three calls that show the dispatch order, as module:name(first
// argument). Arguments are cut at the first comma, so message 0x488 sent with 7 and 8 reads
// "quote:TQDlg_DefWindowProc(1160)".
std::vector<std::string> ProcCalls() {
  std::vector<std::string> calls;
  for (const probe::Call& call : probe::Journal())
    if (call.name == "TQDlg_DefWindowProc" || call.name == "KoPlex_DefWindowProc" || call.name == "TQDlg_CreateDialog")
      calls.push_back(call.module + ":" + call.name + "(" + call.arguments.substr(0, call.arguments.find(',')) + ")");
  return calls;
}

TEST(DispatcherModules, BothModulesSeeTheSharedRowsEvenWhenTheFirstHandledThem) {
  MainWindowScene scene({"probe_quote", "probe_trade"});
  CTQMainDlg* main = scene.Build();
  ASSERT_NE(main, nullptr);
  // The quote probe now reports every message as handled; the trading module must be called all
  // the same. The journal is cleared afterwards to drop the calls made while the window was built.
  probe::ForceAnswer("TQDlg_DefWindowProc", 1);
  probe::ClearJournal();
  for (UINT msg : {0x488u, 0x4DDu}) EXPECT_EQ(::SendMessageW(main->m_hWnd, msg, 7, 8), 1);
  EXPECT_EQ(ProcCalls(), (std::vector<std::string>{"quote:TQDlg_DefWindowProc(1160)", "trade:KoPlex_DefWindowProc(1160)",
                                                   "quote:TQDlg_DefWindowProc(1245)", "trade:KoPlex_DefWindowProc(1245)"}));
}

TEST(DispatcherModules, UnlistedMessagesTakeTheChainInOrder) {
  MainWindowScene scene({"probe_quote", "probe_trade"});
  CTQMainDlg* main = scene.Build();
  ASSERT_NE(main, nullptr);
  probe::ClearJournal();
  for (UINT msg : {0x589u, 0x600u}) ::SendMessageW(main->m_hWnd, msg, 0, 0);
  // The quote module, the trading module, the view stage (nothing), then the
  // dialog base: the trading module and the quote module's dialog factory.
  EXPECT_EQ(ProcCalls(), (std::vector<std::string>{
                             "quote:TQDlg_DefWindowProc(1417)", "trade:KoPlex_DefWindowProc(1417)",
                             "trade:KoPlex_DefWindowProc(1417)", "quote:TQDlg_CreateDialog(1417)",
                             "quote:TQDlg_DefWindowProc(1536)", "trade:KoPlex_DefWindowProc(1536)",
                             "trade:KoPlex_DefWindowProc(1536)", "quote:TQDlg_CreateDialog(1536)"}));
  // Once the trading module answers 1 the chain ends there: its second call, from the dialog base,
  // and the dialog factory's call are both missing.
  probe::ClearJournal();
  probe::ForceAnswer("KoPlex_DefWindowProc", 1);
  EXPECT_EQ(::SendMessageW(main->m_hWnd, 0x589, 0, 0), 1);
  EXPECT_EQ(ProcCalls(), (std::vector<std::string>{"quote:TQDlg_DefWindowProc(1417)", "trade:KoPlex_DefWindowProc(1417)"}));
}

TEST_F(Dispatcher, MaskedAddressesOfTheAiAndQdxServers) {
  ASSERT_NE(main_, nullptr);
  EXPECT_EQ(Send(0x507, 1, Narrow("12.3.45.6")), 1);
  EXPECT_EQ(Send(0x508, 0, Narrow("192.168.10.20")), 1);
  const checkconnect::_checkConnect& record = MainConnectionRecord();
  EXPECT_EQ(record.aiReachable, 1);
  EXPECT_EQ(record.aiServerText, CString(u"(**.*.45.6)"));
  EXPECT_EQ(record.qdxReachable, 0);
  EXPECT_EQ(record.qdxServerText, CString(u"(***.***.10.20)"));
}

TEST_F(Dispatcher, AQuoteServerIndexOutsideTheListChangesNothing) {
  ASSERT_NE(main_, nullptr);
  VRF::_VRF& platform = PlatformRecord();
  // The platform record is shared beyond this test, so its server list is copied here and put back
  // at the end.
  const auto saved = platform.quoteServers;
  platform.quoteServers.RemoveAll();
  platform.quoteServers.Add(VRF::_quote_server{u"10.1.2.3", 8000});
  MainConnectionRecord().quoteServerText = u"before";
  // With one server listed only index 0 is valid. Both 5 and -1 are still answered with 1, but
  // must leave the marker text "before" alone.
  EXPECT_EQ(Send(0x509, 1, 5), 1);
  EXPECT_EQ(Send(0x509, 1, -1), 1);
  EXPECT_EQ(MainConnectionRecord().quoteServerText, CString(u"before"));
  EXPECT_EQ(Send(0x509, 1, 0), 1);
  EXPECT_EQ(MainConnectionRecord().quoteReachable, 1);
  EXPECT_EQ(platform.selectedQuoteServer, 0);
  EXPECT_NE(MainConnectionRecord().quoteServerText.Find(u":8000)"), -1);
  platform.quoteServers.RemoveAll();
  for (INT_PTR i = 0; i < saved.GetSize(); ++i) platform.quoteServers.Add(saved[i]);
}

struct TradeCase {
  const char* label;
  int mode;  // CConnectEnvironment mode
  BOOL connected;
  UINT msg;
  const char16_t* shown;
  bool backShown;
  // Only 0x58F with a live connection sends it: 0x56D sends none, and neither does 0x58F for a
  // lost one.
  int updates;  // "TradeQuery.Update" sent
};

// GoogleTest finds this by argument type and prints the label in its messages instead of the
// struct's raw bytes.
void PrintTo(const TradeCase& c, std::ostream* os) { *os << c.label; }

class TradeHostTest : public Dispatcher, public ::testing::WithParamInterface<TradeCase> {};

TEST_P(TradeHostTest, StatusTextMarkAndMaskedRecord) {
  ASSERT_NE(main_, nullptr);
  const TradeCase& c = GetParam();
  auto environment = GetService<CConnectEnvironment>();
  const int oldMode = environment->m_nMode;
  environment->m_nMode = c.mode;
  EXPECT_EQ(Send(c.msg, Wide(u"203.66.91.150:443"), c.connected), 1);
  // Put back before the checks: the environment is a shared service, and a failing ASSERT leaves
  // the function at once.
  environment->m_nMode = oldMode;
  auto* text = dynamic_cast<CControlBaseFont*>(FindDialogControl(main_, u"status.text"));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetTitle(), CString(c.shown));
  EXPECT_EQ(FindDialogControl(main_, u"status.bk")->GetVisible(), c.backShown);
  // Unlike the AI and QDX texts, this one keeps the first digit and the port and has no brackets.
  EXPECT_EQ(MainConnectionRecord().tradeServerText, CString(u"2**.**.91.150:443"));
  EXPECT_EQ(MainConnectionRecord().tradeReachable, c.connected);
  const std::vector<std::string> names = Names();
  EXPECT_EQ(std::count(names.begin(), names.end(), std::string("TradeQuery.Update")), c.updates);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TradeHostTest,
    ::testing::Values(
        TradeCase{"connected", CConnectEnvironment::kProduction, TRUE, 0x56D, u"交帳主機連線成功(91.150)", false, 0},
        TradeCase{"notify", CConnectEnvironment::kProduction, TRUE, 0x58F, u"交帳主機連線成功(91.150)", false, 1},
        TradeCase{"lost_notify", CConnectEnvironment::kProduction, FALSE, 0x58F, u"交帳主機連線異常(91.150)", true, 0},
        TradeCase{"uat", CConnectEnvironment::kUat, FALSE, 0x56D,
                  // The text control keeps the colour runs and shows the text.
                  u"UAT 交帳主機連線異常(91.150)", true, 0}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(Dispatcher, BusyCounterNeverGoesBelowZero) {
  ASSERT_NE(main_, nullptr);
  // An unmatched end at zero must stay at zero. If it went to -1, the next begin would only bring
  // the count back to 0 and the window would not look busy.
  EXPECT_EQ(Send(0x4D7, 0, 0), 1);
  EXPECT_EQ(main_->GetBusyCount(), 0);
  EXPECT_FALSE(main_->IsBusy());
  Send(0x4D6, 0, 0);
  Send(0x4D6, 0, 0);
  EXPECT_TRUE(main_->IsBusy());
  Send(0x4D7, 0, 0);
  EXPECT_TRUE(main_->IsBusy());
  Send(0x4D7, 0, 0);
  EXPECT_FALSE(main_->IsBusy());
}

TEST_F(Dispatcher, ATradeQueryOfAnUnknownKindDoesNothing) {
  ASSERT_NE(main_, nullptr);
  const int dialogs = DuiSystem::Instance()->GetDuiDialogCount();
  EXPECT_EQ(Send(0x583, 1, 3), 1);
  EXPECT_EQ(DuiSystem::Instance()->GetDuiDialogCount(), dialogs);
}

TEST_F(Dispatcher, ServerTimeIsAnsweredThroughTheWindow) {
  ASSERT_NE(main_, nullptr);
  // Both payloads here live on the stack and stay the test's own, unlike the heap strings of the
  // carrying rows.
  CString text = u"20261213093000000";
  EXPECT_EQ(Send(0x50C, reinterpret_cast<WPARAM>(&text), 0), 1);
  std::int64_t seconds = 0;
  EXPECT_EQ(Send(0x52D, reinterpret_cast<WPARAM>(&seconds), 0), 1);
  // 09:30 on 13 December 2026 read as UTC+8, which is 01:30 UTC: 20800 days of 86400 seconds plus
  // 5400.
  EXPECT_EQ(seconds, 1797125400);
}

}  // namespace
