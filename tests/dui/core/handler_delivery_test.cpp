// Control messages reach handlers: the nearest handler up the parent chain,
// otherwise every registered handler in list order; one-shot timer
// functions fire once.
#include <functional>
#include <utility>

#include "tests/dui/core/runtime_support.h"
#include "tests/dui/core/support/skin_support.h"

namespace {

using namespace rttest;

class HandlerDelivery : public ::testing::Test {
 protected:
  void SetUp() override { ResetLogs(); }
  duitest::ProgramFolder folder_;
  duitest::ScopedDui dui_{u""};
};

TEST_F(HandlerDelivery, EveryListedHandlerInOrderWhateverTheyAnswer) {
  EXPECT_EQ(dui_->CallDuiHandler(1, u"x", 2, 0, 0), 0);  // none: nothing called
  EXPECT_TRUE(Deliveries().empty());

  auto* first = new CRecordingHandler("first", 1);
  auto* second = new CRecordingHandler("second", 7);
  auto* third = new CRecordingHandler("third");
  for (CDuiHandler* h : {static_cast<CDuiHandler*>(first), static_cast<CDuiHandler*>(second),
                         static_cast<CDuiHandler*>(third)})
    dui_->AddDuiHandler(h);
  // A handler added during delivery is reached in the same pass.
  auto* late = new CRecordingHandler("late");
  bool added = false;
  first->onMessage = [&] {
    if (added) return;
    added = true;
    dui_->AddDuiHandler(late);
  };
  EXPECT_EQ(dui_->CallDuiHandler(42, u"Login.btn.Login", 2, 3, 4), 0);
  const std::vector<Delivery> expected = {{"first", 42, "Login.btn.Login", 2},
                                          {"second", 42, "Login.btn.Login", 2},
                                          {"third", 42, "Login.btn.Login", 2},
                                          {"late", 42, "Login.btn.Login", 2}};
  EXPECT_EQ(Deliveries(), expected);
  EXPECT_EQ(third->lastWParam, 3u);
  EXPECT_EQ(third->lastLParam, 4);
}

TEST_F(HandlerDelivery, NearestHandlerUpTheParentChain) {
  auto* dialog = new CStandInDialog(u"main");
  dui_->AddDuiDialog(dialog);
  auto* panel = new CControlBase(nullptr, &dialog->Body(), 6001, CRect(0, 0, 100, 100));
  panel->SetName(u"panel");
  dialog->Body().AddControl(panel);
  auto* button = new CControlBase(nullptr, panel, 6002, CRect(0, 0, 10, 10));
  button->SetName(u"panel.button");
  panel->AddControl(button);
  auto* own = new CControlBase(nullptr, panel, 6003, CRect(0, 0, 10, 10));
  own->SetName(u"panel.own");
  panel->AddControl(own);
  auto* loose = new CControlBase(nullptr, &dialog->Body(), 6004, CRect(0, 0, 10, 10));
  loose->SetName(u"loose");
  dialog->Body().AddControl(loose);

  dui_->AddDuiHandler(new CRecordingHandler("system1"));
  dui_->AddDuiHandler(new CRecordingHandler("system2"));
  ASSERT_TRUE(dui_->RegisterHandler(dialog, new CRecordingHandler("panel"), u"panel", FALSE));
  ASSERT_TRUE(dui_->RegisterHandler(dialog, new CRecordingHandler("own"), u"panel.own", FALSE));

  struct Row {
    CControlBase* control;
    std::vector<std::string> reached;
  };
  const Row rows[] = {
      {button, {"panel"}},                 // its parent's handler
      {own, {"own"}},                      // its own handler
      {panel, {"panel"}},                  // the handler on the control itself
      {loose, {"system1", "system2", "panel", "own"}},  // none up the chain: every listed handler
  };
  for (const Row& row : rows) {
    Deliveries().clear();
    row.control->CallDuiHandler(CTRL_MSG_BUTTON_UP, 0, 0);
    std::vector<std::string> reached;
    for (const Delivery& d : Deliveries()) {
      reached.push_back(d.handler);
      EXPECT_EQ(d.id, row.control->GetID());
      EXPECT_EQ(d.name, Narrow(row.control->GetName()));
    }
    EXPECT_EQ(reached, row.reached) << Narrow(row.control->GetName());
  }
}

TEST_F(HandlerDelivery, ABaseHandlerAnswersZeroAndIgnoresTimers) {
  CDuiHandler plain;
  EXPECT_EQ(plain.OnDuiMessage(1, u"a", 2, 3, 4), 0);
  EXPECT_EQ(plain.OnOKCheck(), 1u);
  plain.OnTimer(5, u"t");
  plain.RunTimerFunction(5);
  EXPECT_EQ(plain.Reserved27(0), CRect(-1, -1, -1, -1));
  EXPECT_EQ(plain.GetControl(u"a"), nullptr);
  EXPECT_EQ(plain.GetControlDialog(1), nullptr);
}

TEST_F(HandlerDelivery, TimerFunctionsFireOnceAndMayReArm) {
  CRecordingHandler first("first");
  CRecordingHandler second("second");
  int fired = 0;
  first.TimerFunctions()[10] = [&] { ++fired; };
  second.TimerFunctions()[11] = [&] { fired += 100; };

  // Another id leaves the map alone; each handler checks only its own map.
  first.RunTimerFunction(11);
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(first.TimerFunctions().size(), 1u);
  first.RunTimerFunction(10);
  first.RunTimerFunction(10);
  EXPECT_EQ(fired, 1);
  EXPECT_TRUE(first.TimerFunctions().empty());
  EXPECT_EQ(second.TimerFunctions().size(), 1u);

  // A function that stores a new function under its own id keeps it.
  int rounds = 0;
  std::function<void()> again = [&] {
    if (++rounds < 3) first.TimerFunctions()[20] = again;
  };
  first.TimerFunctions()[20] = again;
  first.RunTimerFunction(20);
  EXPECT_EQ(first.TimerFunctions().count(20), 1u);
  first.RunTimerFunction(20);
  first.RunTimerFunction(20);
  EXPECT_EQ(rounds, 3);
  EXPECT_TRUE(first.TimerFunctions().empty());

  // An entry without a callable is dropped quietly.
  first.TimerFunctions()[30] = nullptr;
  first.RunTimerFunction(30);
  EXPECT_TRUE(first.TimerFunctions().empty());
}

TEST_F(HandlerDelivery, NamedTimersReachEveryHandlerThenItsFunctions) {
  auto* a = new CRecordingHandler("a");
  auto* b = new CRecordingHandler("b");
  dui_->AddDuiHandler(a);
  dui_->AddDuiHandler(b);
  int fired = 0;
  b->TimerFunctions()[77] = [&] { ++fired; };
  dui_->CallDuiHandlerTimer(77, u"LoginCountSecond");
  EXPECT_EQ(a->timers, (std::vector<std::pair<UINT, std::string>>{{77, "LoginCountSecond"}}));
  EXPECT_EQ(b->timers, (std::vector<std::pair<UINT, std::string>>{{77, "LoginCountSecond"}}));
  EXPECT_EQ(fired, 1);
}

// A handler that first does something to the sender and then reads the id
// and the name it was handed, as a handler that ran a modal window would.
class CActsThenReads : public CDuiHandler {
 public:
  CActsThenReads(std::string label, std::function<void()>& act) : m_label(std::move(label)), m_act(act) {}
  LRESULT OnDuiMessage(UINT uID, const CString& strName, UINT uMsg, WPARAM, LPARAM) override {
    if (m_act) std::exchange(m_act, nullptr)();
    Deliveries().push_back(Delivery{m_label, uID, Narrow(strName), uMsg});
    return 0;
  }
  void OnTimer(UINT uTimerID, const CString& strTimerName) override {
    if (m_act) std::exchange(m_act, nullptr)();
    Deliveries().push_back(Delivery{m_label, uTimerID, Narrow(strTimerName), 0});
  }

 private:
  std::string m_label;
  std::function<void()>& m_act;  // the test's, run once by whichever handler hears first
};

// Whatever the first handler does to the control whose message it hears
// (frees it, renames it), it and every handler after it keep the id and the
// name the message began with: each way handlers are called in turn copies
// them before the first call. The sanitizer build reports the freed name
// read otherwise; the renamed one shows in any build.
TEST_F(HandlerDelivery, EveryHandlerKeepsTheNameTheMessageBeganWithWhateverTheFirstDoes) {
  enum Path { OwnHandler, EveryListedHandler, RuntimeGivenTheName, NamedTimer };
  const struct {
    const char* what;
    Path path;
    std::vector<std::string> reached;
  } paths[] = {
      {"the control's own handler", OwnHandler, {"first"}},
      {"no handler up the chain: every listed one", EveryListedHandler, {"first", "second"}},
      {"a caller hands the runtime the control's name", RuntimeGivenTheName, {"first", "second"}},
      {"a named timer under the control's name", NamedTimer, {"first", "second"}},
  };
  const struct {
    const char* what;
    void (*act)(CControlBase* sender);
  } acts[] = {
      {"frees the sender", [](CControlBase* sender) { delete sender; }},
      {"renames the sender", [](CControlBase* sender) { sender->SetName(u"renamed"); }},
  };
  constexpr UINT kId = 6102;
  for (const auto& path : paths) {
    for (const auto& act : acts) {
      SCOPED_TRACE(std::string(path.what) + ", the first handler " + act.what);
      ResetLogs();
      auto* dialog = new CStandInDialog(u"main");
      dui_->AddDuiDialog(dialog);
      auto* sender = new CControlBase(nullptr, &dialog->Body(), kId, CRect(0, 0, 10, 10));
      sender->SetName(u"sender");
      dialog->Body().AddControl(sender);
      std::function<void()> pending = [&act, sender] { act.act(sender); };
      auto* first = new CActsThenReads("first", pending);
      auto* second = new CActsThenReads("second", pending);
      if (path.path == OwnHandler) {
        ASSERT_TRUE(dui_->RegisterHandler(dialog, first, u"sender", FALSE));
      } else {
        dui_->AddDuiHandler(first);
      }
      dui_->AddDuiHandler(second);
      switch (path.path) {
        case OwnHandler:
        case EveryListedHandler: sender->CallDuiHandler(CTRL_MSG_BUTTON_UP, 0, 0); break;
        case RuntimeGivenTheName: dui_->CallDuiHandler(kId, sender->GetName(), CTRL_MSG_BUTTON_UP, 0, 0); break;
        case NamedTimer: dui_->CallDuiHandlerTimer(kId, sender->GetName()); break;
      }
      std::vector<std::string> reached;
      for (const Delivery& d : Deliveries()) {
        reached.push_back(d.handler);
        EXPECT_EQ(d.id, kId) << d.handler;
        EXPECT_EQ(d.name, "sender") << d.handler;
      }
      EXPECT_EQ(reached, path.reached);
      for (CDuiHandler* handler : {static_cast<CDuiHandler*>(first), static_cast<CDuiHandler*>(second)})
        dui_->RemoveDuiHandler(handler);
      dui_->RemoveDuiDialog(dialog);
    }
  }
}

}  // namespace
