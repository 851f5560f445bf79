// Framework timers on the headless window system with a frozen clock: ticks
// by id to their owner, by name when the user value asks for it, removal
// during a tick, and handlers' named timers through the main dialog.
#include "tests/dui/core/fixtures/dialog_support.h"
#include "tests/dui/core/runtime_support.h"

namespace {

namespace t = platform::testing;
using rttest::CRecordingHandler;

struct Tick {
  std::string owner;
  UINT id;
  std::string name;  // "-" for the tick by id
  bool operator==(const Tick&) const = default;
};

std::vector<Tick>& Ticks() {
  static std::vector<Tick> ticks;
  return ticks;
}

class COwner : public CTimer {
 public:
  explicit COwner(std::string label) : m_label(std::move(label)) {}
  void OnTimer(UINT id) override {
    Ticks().push_back(Tick{m_label, id, "-"});
    if (onTick) onTick(id);
  }
  void OnTimer(UINT id, const CString& name) override {
    Ticks().push_back(Tick{m_label, id, rttest::Narrow(name)});
    if (onNamedTick) onNamedTick(id, name);
  }
  std::function<void(UINT)> onTick;
  std::function<void(UINT, const CString&)> onNamedTick;
  std::string m_label;
};

class FrameworkTimers : public ::testing::Test {
 protected:
  void SetUp() override {
    Ticks().clear();
    t::PumpUntilIdle();
  }
  t::FrozenClock clock_;
};

TEST_F(FrameworkTimers, TicksByIdAndByNameWhenAsked) {
  COwner a("a");
  COwner b("b");
  const UINT named = a.AddDuiTimer(100, u"WM_TIMER_SEC", 1);
  const UINT quiet = a.AddDuiTimer(100, u"quiet", 0);
  const UINT other = b.AddDuiTimer(100, u"other", 1);
  ASSERT_NE(named, 0u);
  ASSERT_NE(quiet, 0u);
  ASSERT_NE(other, 0u);
  t::AdvanceTimeAndPump(99);
  EXPECT_TRUE(Ticks().empty());
  t::AdvanceTimeAndPump(1);
  std::sort(Ticks().begin(), Ticks().end(), [](const Tick& x, const Tick& y) { return x.id < y.id; });
  std::vector<Tick> expected = {{"a", named, "-"}, {"a", named, "WM_TIMER_SEC"}, {"a", quiet, "-"},
                                {"b", other, "-"}, {"b", other, "other"}};
  std::sort(expected.begin(), expected.end(), [](const Tick& x, const Tick& y) { return x.id < y.id; });
  EXPECT_EQ(Ticks(), expected);

  EXPECT_EQ(a.KillDuiTimer(named), 1);
  EXPECT_EQ(a.KillDuiTimer(named), 1);  // unknown id: nothing changes
  Ticks().clear();
  t::AdvanceTimeAndPump(100);
  EXPECT_EQ(Ticks(), (std::vector<Tick>{{"a", quiet, "-"}, {"b", other, "-"}, {"b", other, "other"}}));
}

TEST_F(FrameworkTimers, RemovalDuringATick) {
  COwner owner("o");
  UINT killed = 0;
  killed = owner.AddDuiTimer(50, u"once", 1);
  owner.onTick = [&](UINT id) {
    if (id == killed) owner.KillDuiTimer(id);
  };
  t::AdvanceTimeAndPump(50);
  // Killed in its tick by id: the named call is skipped.
  EXPECT_EQ(Ticks(), (std::vector<Tick>{{"o", killed, "-"}}));
  Ticks().clear();
  t::AdvanceTimeAndPump(200);
  EXPECT_TRUE(Ticks().empty());
  EXPECT_TRUE(owner.GetDuiTimers().empty());
}

TEST_F(FrameworkTimers, OwnerDestroyedInItsOwnTick) {
  auto* doomed = new COwner("doomed");
  COwner survivor("survivor");
  const UINT id = doomed->AddDuiTimer(40, u"bye", 1);
  const UINT kept = survivor.AddDuiTimer(40, CString(), 0);
  doomed->onTick = [doomed](UINT) { delete doomed; };
  t::AdvanceTimeAndPump(40);
  Ticks().clear();
  t::AdvanceTimeAndPump(40);
  // The destroyed owner's timer went with it; the other goes on.
  EXPECT_EQ(Ticks(), (std::vector<Tick>{{"survivor", kept, "-"}}));
  (void)id;
}

TEST_F(FrameworkTimers, OwnersAndTimersAddedOrGoneBetweenTicks) {
  COwner a("a");
  auto* b = new COwner("b");
  const UINT first = a.AddDuiTimer(30, CString(), 0);
  t::AdvanceTimeAndPump(30);
  EXPECT_EQ(Ticks(), (std::vector<Tick>{{"a", first, "-"}}));
  // Timers added to both owners after the first tick.
  const UINT second = b->AddDuiTimer(30, u"b.named", 1);
  const UINT third = a.AddDuiTimer(30, CString(), 0);
  Ticks().clear();
  t::AdvanceTimeAndPump(30);
  auto sorted = [] {
    std::vector<Tick> ticks = Ticks();
    std::sort(ticks.begin(), ticks.end(), [](const Tick& x, const Tick& y) { return x.id < y.id; });
    return ticks;
  };
  EXPECT_EQ(sorted(), (std::vector<Tick>{{"a", first, "-"}, {"b", second, "-"}, {"b", second, "b.named"},
                                         {"a", third, "-"}}));
  // The owner goes, and one of the first owner's timers.
  delete b;
  EXPECT_EQ(a.KillDuiTimer(first), 1);
  Ticks().clear();
  t::AdvanceTimeAndPump(30);
  EXPECT_EQ(Ticks(), (std::vector<Tick>{{"a", third, "-"}}));
}

TEST_F(FrameworkTimers, ANameStaysWhileItsHandlerRunsANestedLoop) {
  // The handler of a named tick removes its own timer and runs a loop of
  // its own, in which the other named timers tick, one of them removing
  // itself as well: every handler reads its own name until it returns.
  COwner owner("o");
  const UINT outer = owner.AddDuiTimer(30, u"the outer timer's name, longer than a short string", 1);
  const UINT inner = owner.AddDuiTimer(30, u"the inner timer's name, longer than a short string", 1);
  const UINT other = owner.AddDuiTimer(30, u"x", 1);
  std::vector<std::string> seenAfter;
  int depth = 0;
  owner.onNamedTick = [&](UINT id, const CString& name) {
    if (depth > 0) {
      if (id == inner) owner.KillDuiTimer(id);
      return;
    }
    if (id != outer) return;
    ++depth;
    owner.RemoveDuiTimer(name);
    t::AdvanceTimeAndPump(30);
    --depth;
    seenAfter.push_back(rttest::Narrow(name));
  };
  t::AdvanceTimeAndPump(30);
  EXPECT_EQ(seenAfter, (std::vector<std::string>{"the outer timer's name, longer than a short string"}));
  // The nested loop ticked the other two by name, once each.
  const auto named = [&](UINT id) {
    return std::count_if(Ticks().begin(), Ticks().end(), [&](const Tick& tick) { return tick.id == id && tick.name != "-"; });
  };
  EXPECT_EQ(named(inner), 1);
  EXPECT_EQ(named(other), 1);
  ASSERT_EQ(owner.GetDuiTimers().size(), 1u);
  EXPECT_EQ(owner.GetDuiTimers()[0].uTimerID, other);
}

TEST_F(FrameworkTimers, RemoveByNameTakesOnlyTheFirst) {
  COwner owner("o");
  const UINT first = owner.AddDuiTimer(30, u"same", 1);
  const UINT second = owner.AddDuiTimer(30, u"same", 1);
  EXPECT_EQ(owner.RemoveDuiTimer(u"same"), 1);
  ASSERT_EQ(owner.GetDuiTimers().size(), 1u);
  EXPECT_EQ(owner.GetDuiTimers()[0].uTimerID, second);
  EXPECT_EQ(owner.RemoveDuiTimer(u"none"), 1);
  t::AdvanceTimeAndPump(30);
  EXPECT_EQ(Ticks(), (std::vector<Tick>{{"o", second, "-"}, {"o", second, "same"}}));
  owner.RemoveAllDuiTimer();
  EXPECT_TRUE(owner.GetDuiTimers().empty());
  Ticks().clear();
  t::AdvanceTimeAndPump(60);
  EXPECT_TRUE(Ticks().empty());
  (void)first;
}

class HandlerTimers : public ::testing::Test {
 protected:
  void SetUp() override {
    rttest::ResetLogs();
    t::PumpUntilIdle();
  }
  t::FrozenClock clock_;
  dlgtest::DialogEnvironment env_;
};

TEST_F(HandlerTimers, NoMainDialogNoTimer) {
  EXPECT_EQ(AddDuiTimer(100, u"LoginCountSecond", 1), 0u);
  KillDuiTimer(5);              // nothing to stop
  RemoveDuiTimer(u"anything");  // nothing to stop
}

TEST_F(HandlerTimers, NamedTimersReachEveryHandlerThroughTheMainDialog) {
  auto main = dlgtest::MakeDialog(u"<dlg width='200' height='100'/>");
  env_.Dui().AddDuiDialog(main.get());
  auto* a = new CRecordingHandler("a");
  auto* b = new CRecordingHandler("b");
  env_.Dui().AddDuiHandler(a);
  env_.Dui().AddDuiHandler(b);

  const UINT seconds = AddDuiTimer(1000, u"LoginCountSecond", 1);
  const UINT silent = AddDuiTimer(1000, u"silent", 0);
  ASSERT_NE(seconds, 0u);
  ASSERT_NE(silent, 0u);
  // A one-shot function on its own timer, which starts the next one.
  int fired = 0;
  UINT next = 0;
  const UINT once = AddDuiTimer(500, u"once", 1);
  b->TimerFunctions()[once] = [&] {
    ++fired;
    next = AddDuiTimer(500, u"next", 1);
    b->TimerFunctions()[next] = [&] { fired += 10; };
  };

  t::AdvanceTimeAndPump(500);
  EXPECT_EQ(fired, 1);
  t::AdvanceTimeAndPump(500);
  EXPECT_EQ(fired, 11);
  t::AdvanceTimeAndPump(1000);
  EXPECT_EQ(fired, 11);  // each fired once, its timer stopped

  auto count = [](const CRecordingHandler* h, const std::string& name) {
    return std::count_if(h->timers.begin(), h->timers.end(), [&](const auto& e) { return e.second == name; });
  };
  EXPECT_EQ(count(a, "LoginCountSecond"), 2);
  EXPECT_EQ(count(b, "LoginCountSecond"), 2);
  EXPECT_EQ(count(a, "once"), 1);
  EXPECT_EQ(count(a, "next"), 1);
  EXPECT_EQ(count(a, "silent"), 0);  // user value 0 never reaches handlers

  RemoveDuiTimer(u"LoginCountSecond");
  a->timers.clear();
  t::AdvanceTimeAndPump(1000);
  EXPECT_EQ(count(a, "LoginCountSecond"), 0);
  env_.Dui().ForgetDialog(main.get());
}

}  // namespace
