// The dialog's control tick: which controls get it and in which order, also
// when a control's tick changes the trees (adds, removes, hides or deletes
// controls, or wakes a control that ticks on demand). The order is the plain
// walk's: each base control and then each body control, each control before
// its children, the children read after the control's own tick. A dialog
// with nothing to tick is not woken by its timer until a control comes or
// asks.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/dui/core/fixtures/dialog_support.h"

namespace {

using namespace dlgtest;

std::vector<std::string>& TickLog() {
  static std::vector<std::string> log;
  return log;
}

// What a control does in its next tick, by its name; done once.
std::map<std::string, std::function<void()>>& TickActions() {
  static std::map<std::string, std::function<void()>> actions;
  return actions;
}

// A box that notes each tick it gets and runs the action left for it.
class CTickBox : public CTestBox {
 public:
  using CTestBox::CTestBox;
  static LPCWSTR GetClassNameStatic() { return u"tickbox"; }
  BOOL OnControlTimer() override {
    TickLog().push_back(Narrow(m_strName));
    const auto it = TickActions().find(Narrow(m_strName));
    if (it != TickActions().end()) {
      const std::function<void()> action = std::move(it->second);
      TickActions().erase(it);
      action();
    }
    return TRUE;
  }
};

// Ticks only after it was woken, once per waking, as a button's fade does.
class CRestBox : public CTestBox {
 public:
  CRestBox(HWND hWnd, CDuiObject* parent) : CTestBox(hWnd, parent) { SetTickOnDemand(); }
  static LPCWSTR GetClassNameStatic() { return u"restbox"; }
  void Wake() {
    SetTickWanted(TRUE);
    awake_ = TRUE;
  }
  BOOL OnControlTimer() override {
    if (!awake_) return FALSE;
    TickLog().push_back(Narrow(m_strName));
    awake_ = FALSE;
    SetTickWanted(FALSE);
    return TRUE;
  }

 private:
  BOOL awake_ = FALSE;
};

// A resting class's subclass with a tick of its own gets every tick.
class CRestlessBox : public CRestBox {
 public:
  using CRestBox::CRestBox;
  static LPCWSTR GetClassNameStatic() { return u"restlessbox"; }
  BOOL OnControlTimer() override {
    TickLog().push_back(Narrow(m_strName));
    return TRUE;
  }
};

template <typename T>
void RegisterBox() {
  auto* entry = new ControlFactoryEntry;
  entry->tag = &T::GetClassNameStatic;
  entry->create = &DuiCreateControl<T>;
  DuiSystem::Instance()->AddControlFactory(entry);
}

// b1 is the base list; "plain" is a container without a tick of its own.
constexpr const char16_t* kXml =
    u"<dlg width='300' height='200'>"
    u"<base><tickbox name='b1' pos='0,0,10,10'/></base>"
    u"<body>"
    u"<testbox name='plain' pos='0,20,100,100'>"
    u"<tickbox name='p1' pos='0,0,10,10'/>"
    u"<tickbox name='p2' pos='10,0,20,10'><tickbox name='p2a' pos='0,0,5,5'/></tickbox>"
    u"</testbox>"
    u"<tickbox name='t1' pos='120,0,130,10'/>"
    u"<restbox name='r1' pos='140,0,150,10'/>"
    u"<tickbox name='t2' pos='160,0,170,10'/>"
    u"<restlessbox name='rl' pos='180,0,190,10'/>"
    u"</body></dlg>";

using Log = std::vector<std::string>;

class DialogTick : public ::testing::Test {
 public:
  void SetUp() override {
    RegisterBox<CTickBox>();
    RegisterBox<CRestBox>();
    RegisterBox<CRestlessBox>();
    TickActions().clear();
    dialog_ = MakeDialog(kXml);
  }
  void TearDown() override { TickActions().clear(); }

  // One tick of the dialog's timer; the controls it reached, in order.
  Log Tick() {
    TickLog().clear();
    t::AdvanceTimeAndPump(30);
    return TickLog();
  }
  CControlBase* Control(const char16_t* name) { return dialog_->GetControl(name); }
  // A new tick box under `parent`, added as a container adds a child.
  void AddTickBox(const char16_t* parent, const char16_t* name) {
    CControlBase* container = Control(parent);
    ASSERT_NE(container, nullptr);
    auto* box = new CTickBox(dialog_->m_hWnd, container);
    box->SetName(name);
    container->AddControl(box);
  }

  t::FrozenClock clock_;
  DialogEnvironment env_;
  std::unique_ptr<CDlgBase> dialog_;
};

TEST_F(DialogTick, EachControlBeforeItsChildrenBaseListFirst) {
  const Log walk{"b1", "p1", "p2", "p2a", "t1", "t2", "rl"};
  EXPECT_EQ(Tick(), walk);
  EXPECT_EQ(Tick(), walk);
}

TEST_F(DialogTick, ChangesMadeByATickReachTheRestOfThatTick) {
  const struct {
    const char* what;
    const char* actor;
    std::function<void(DialogTick&)> action;
    Log tick;  // the tick in which the actor acts
    Log next;  // the tick after it
  } rows[] = {
      {"a child added to a control the walk has not reached", "p1",
       [](DialogTick& f) { f.AddTickBox(u"t1", u"n"); },
       {"b1", "p1", "p2", "p2a", "t1", "n", "t2", "rl"},
       {"b1", "p1", "p2", "p2a", "t1", "n", "t2", "rl"}},
      {"a child added to the ticking control itself", "p2",
       [](DialogTick& f) { f.AddTickBox(u"p2", u"n"); },
       {"b1", "p1", "p2", "p2a", "n", "t1", "t2", "rl"},
       {"b1", "p1", "p2", "p2a", "n", "t1", "t2", "rl"}},
      {"a child added to a control the walk has passed", "t1",
       [](DialogTick& f) { f.AddTickBox(u"p1", u"n"); },
       {"b1", "p1", "p2", "p2a", "t1", "t2", "rl"},
       {"b1", "p1", "n", "p2", "p2a", "t1", "t2", "rl"}},
      {"a later sibling removed by its container", "p1",
       [](DialogTick& f) { f.Control(u"plain")->RemoveControl(f.Control(u"p2")); },
       {"b1", "p1", "t1", "t2", "rl"},
       {"b1", "p1", "t1", "t2", "rl"}},
      {"the ticking control deleting itself", "p2",
       [](DialogTick& f) { f.Control(u"p2")->DeleteLater(); },
       {"b1", "p1", "p2", "t1", "t2", "rl"},
       {"b1", "p1", "t1", "t2", "rl"}},
      {"a later body control deleted", "p1",
       [](DialogTick& f) { f.Control(u"t1")->DeleteLater(); },
       {"b1", "p1", "p2", "p2a", "t2", "rl"},
       {"b1", "p1", "p2", "p2a", "t2", "rl"}},
      {"a later control hidden, which still ticks", "p1",
       [](DialogTick& f) { f.dialog_->SetControlVisible(f.Control(u"t1"), FALSE); },
       {"b1", "p1", "p2", "p2a", "t1", "t2", "rl"},
       {"b1", "p1", "p2", "p2a", "t1", "t2", "rl"}},
      {"the dialog's own container hidden", "b1",
       [](DialogTick& f) { f.dialog_->SetControlVisible(f.Control(u"plain"), FALSE); },
       {"b1", "p1", "p2", "p2a", "t1", "t2", "rl"},
       {"b1", "p1", "p2", "p2a", "t1", "t2", "rl"}},
      {"a resting control woken before the walk reaches it", "t1",
       [](DialogTick& f) { static_cast<CRestBox*>(f.Control(u"r1"))->Wake(); },
       {"b1", "p1", "p2", "p2a", "t1", "r1", "t2", "rl"},
       {"b1", "p1", "p2", "p2a", "t1", "t2", "rl"}},
      {"a resting control woken after the walk passed it", "t2",
       [](DialogTick& f) { static_cast<CRestBox*>(f.Control(u"r1"))->Wake(); },
       {"b1", "p1", "p2", "p2a", "t1", "t2", "rl"},
       {"b1", "p1", "p2", "p2a", "t1", "r1", "t2", "rl"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    dialog_ = MakeDialog(kXml);
    // A tick first, so that the walk's order is known before the change.
    EXPECT_EQ(Tick(), (Log{"b1", "p1", "p2", "p2a", "t1", "t2", "rl"}));
    TickActions()[row.actor] = [this, &row] { row.action(*this); };
    EXPECT_EQ(Tick(), row.tick);
    EXPECT_EQ(Tick(), row.next);
  }
}

TEST_F(DialogTick, ChangesBetweenTicksAreSeenByTheNext) {
  Tick();
  AddTickBox(u"plain", u"n");
  static_cast<CRestBox*>(Control(u"r1"))->Wake();
  EXPECT_EQ(Tick(), (Log{"b1", "p1", "p2", "p2a", "n", "t1", "r1", "t2", "rl"}));
  Control(u"plain")->RemoveControl(Control(u"p1"));
  Control(u"t2")->DeleteLater();
  EXPECT_EQ(Tick(), (Log{"b1", "p2", "p2a", "n", "t1", "rl"}));
}

// A dialog whose every control rests between requests, as an idle window's
// buttons do: its ticks call nobody until a control asks or one that ticks
// is added.
TEST_F(DialogTick, ADialogAtRestTicksWhatIsWokenOrAddedNext) {
  dialog_ = MakeDialog(
      u"<dlg width='300' height='200'><body>"
      u"<testbox name='plain' pos='0,0,100,100'><restbox name='r1' pos='0,0,10,10'/></testbox>"
      u"<restbox name='r2' pos='120,0,130,10'/>"
      u"</body></dlg>");
  auto wake = [this](const char16_t* name) { static_cast<CRestBox*>(Control(name))->Wake(); };
  EXPECT_EQ(Tick(), Log{});
  wake(u"r1");
  EXPECT_EQ(Tick(), (Log{"r1"}));
  EXPECT_EQ(Tick(), Log{});
  wake(u"r2");
  AddTickBox(u"plain", u"n");
  EXPECT_EQ(Tick(), (Log{"n", "r2"}));
  EXPECT_EQ(Tick(), (Log{"n"}));
  Control(u"n")->DeleteLater();
  EXPECT_EQ(Tick(), Log{});
  wake(u"r2");
  EXPECT_EQ(Tick(), (Log{"r2"}));
}

// Counts the ticks of the dialog's timers that reach it.
class CCountingDialog : public CDlgBase {
 public:
  using CDlgBase::CDlgBase;
  void OnTimer(UINT id) override {
    ++ticks;
    CDlgBase::OnTimer(id);
  }
  int ticks = 0;
};

class DialogTickRest : public DialogTick {
 public:
  void SetUp() override {
    DialogTick::SetUp();
    dialog_.reset();
    counting_ = std::make_unique<CCountingDialog>(kTemplateId, nullptr, TRUE);
    counting_->SetXmlContent(
        u"<dlg width='300' height='200'><body>"
        u"<testbox name='plain' pos='0,0,100,100'><restbox name='r1' pos='0,0,10,10'/></testbox>"
        u"</body></dlg>");
    counting_->Create(kTemplateId, nullptr);
    t::PumpUntilIdle();
    timers_ = counting_->GetDuiTimers();
    ASSERT_EQ(timers_.size(), 1u);
  }
  void TearDown() override {
    counting_.reset();
    DialogTick::TearDown();
  }
  // What `periods` periods of the dialog's timer brought: the messages the
  // thread was given, the ticks that reached the dialog and the controls
  // that ticked.
  struct Brought {
    int messages = 0;
    int ticks = 0;
    Log controls;
    bool operator==(const Brought&) const = default;
  };
  Brought Periods(int periods) {
    Brought brought;
    const int before = counting_->ticks;
    for (int i = 0; i < periods; ++i) {
      TickLog().clear();
      brought.messages += t::AdvanceTimeAndPump(30);
      brought.controls.insert(brought.controls.end(), TickLog().begin(), TickLog().end());
    }
    brought.ticks = counting_->ticks - before;
    return brought;
  }
  void Wake(const char16_t* name) { static_cast<CRestBox*>(counting_->GetControl(name))->Wake(); }

  std::unique_ptr<CCountingDialog> counting_;
  std::vector<DuiTimerEntry> timers_;
};

TEST_F(DialogTickRest, ATimerWithNothingToTickRestsUntilAControlAsks) {
  // The first tick finds nothing to do; the timer rests after it and the
  // thread is given nothing more.
  EXPECT_EQ(Periods(1), (Brought{1, 1, {}}));
  EXPECT_EQ(Periods(50), (Brought{}));
  // A control that asks has its tick within a period, then the timer rests
  // again.
  Wake(u"r1");
  EXPECT_EQ(Periods(1), (Brought{1, 1, {"r1"}}));
  EXPECT_EQ(Periods(50), (Brought{}));
  // The timer rested and woke as itself: the same id, name and period.
  const std::vector<DuiTimerEntry> timers = counting_->GetDuiTimers();
  ASSERT_EQ(timers.size(), 1u);
  EXPECT_EQ(timers[0].uTimerID, timers_[0].uTimerID);
  EXPECT_EQ(timers[0].strTimerName, timers_[0].strTimerName);
  EXPECT_EQ(timers[0].uElapse, 30u);
  // A control that ticks every time, once added, keeps the timer ticking.
  auto* box = new CTickBox(counting_->m_hWnd, counting_->GetControl(u"plain"));
  box->SetName(u"n");
  counting_->GetControl(u"plain")->AddControl(box);
  EXPECT_EQ(Periods(5), (Brought{5, 5, {"n", "n", "n", "n", "n"}}));
  box->DeleteLater();
  Periods(1);
  EXPECT_EQ(Periods(50), (Brought{}));
}

TEST_F(DialogTickRest, ARestingTimerKilledMeanwhileIsNotMadeAgain) {
  Periods(1);
  counting_->RemoveAllDuiTimer();
  // The change that would wake it finds no timer: none is made anew under
  // an id no owner holds, which would wake the thread every period.
  Wake(u"r1");
  EXPECT_EQ(Periods(5), (Brought{}));
  EXPECT_TRUE(counting_->GetDuiTimers().empty());
}

}  // namespace
