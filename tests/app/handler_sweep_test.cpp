// What a handler may do to the control that sends it a message, swept over
// every tag the framework can create (the built-in rows of the basic and
// advanced controls, the application's and the market panels' entries).
//
// Each tag sits in a panel on the first page of a tab control, next to a
// probe button. Real input is driven over it (move, click, double click,
// right click, keys, wheel, typed text); a first pass learns which messages
// the tag sends, then for every one of them the handler reacts once, on its
// first arrival, in one way: deletes the control, deletes its panel, closes
// the dialog, removes its tab page, selects the other tab, moves it,
// recolours and re-fonts it, or hides it. The rest of the input goes on
// after the reaction, timers run, and the dialog (unless it was closed)
// must still answer a click on the probe. The sanitizer build turns every
// stale read into a failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/controls/app_controls.h"
#include "dui/controls/dui_tab_ctrl.h"
#include "dui/core/control_base_font.h"
#include "dui/core/control_factory.h"
#include "dui/core/dui_handler.h"
#include "dui/core/dui_weak_ref.h"
#include "tests/dui/controls/controls_support.h"

namespace {

using namespace ctltest;

// Tags that show a web page, a media file or an ActiveX object: they need a
// display or a module to do anything, and their own tests drive them.
const char16_t* const kCoveredElsewhere[] = {
    u"webbrowser", u"htmlviewctrl", u"wkeview", u"flash", u"mediaplayer", u"activex",
};

bool CoveredElsewhere(const CString& tag) {
  return std::any_of(std::begin(kCoveredElsewhere), std::end(kCoveredElsewhere),
                     [&](const char16_t* other) { return tag == CString(other); });
}

// The controls of the stage itself; every other name is the swept control
// or something inside it.
bool IsStageName(const CString& name) {
  for (const char16_t* stage : {u"probe", u"tabs", u"holder", u"t0", u"t1", u"dlg_controls"})
    if (name == CString(stage)) return true;
  return false;
}

constexpr int kWidth = 520;
constexpr int kHeight = 420;

// Content for the tags whose input lands on rows, nodes or items: empty,
// they have nothing to answer with.
struct Content {
  const char16_t* tag;
  const char* xml;
};
const Content kContent[] = {
    {u"listctrl", "<row id='r0' title='one'/><row id='r1' title='two' check='1'/><row id='r2' title='three'/>"},
    {u"gridctrl",
     "<column title='A' width='120'/><column title='B' width='120'/>"
     "<row id='0'><item title='a0'/><item title='b0'/></row><row id='1'><item title='a1'/><item title='b1'/></row>"},
    {u"treectrl",
     "<column title='Name' width='150'/><column title='Value'/>"
     "<node id='a'><item title='A'/><item title='1'/><node id='a1' check='0'><item title='A1'/></node></node>"
     "<node id='b'><item title='B'/><item title='2'/></node>"},
    {u"selectbox", "<item color='FF0000'/><item color='00FF00'/><item color='0000FF'/><item color='FFFFFF'/>"},
};

std::string ContentOf(const CString& tag) {
  for (const Content& content : kContent)
    if (tag == CString(content.tag)) return content.xml;
  return "";
}

std::string Body(const CString& tag) {
  const std::string extra =
      tag == CString(u"selectbox") ? " col='2' row='2'" : (tag == CString(u"treectrl") ? " row-height='30'" : "");
  return "<tabctrl name=\"tabs\" pos=\"10,10,510,360\">"
         "<tab name=\"t0\" title=\"T0\" pos=\"0,30,-0,-0\">"
         "<div name=\"holder\" pos=\"0,0,-0,-0\">"
         "<" + Narrow(tag) + " name=\"subject\" pos=\"20,20,320,220\" title=\"subject\"" + extra + ">" +
         ContentOf(tag) + "</" + Narrow(tag) + ">"
         "</div></tab>"
         "<tab name=\"t1\" title=\"T1\" pos=\"0,30,-0,-0\"/>"
         "</tabctrl>"
         "<button name=\"probe\" pos=\"10,370,110,410\" title=\"probe\"/>";
}

// A message of the swept control: who sent it and its number.
using Sent = std::pair<std::string, UINT>;

struct Stage;
using Reaction = void (*)(Stage& stage);

// One dialog with the swept control, owned by the runtime's dialog list so
// that a handler can close it.
struct Stage {
  DuiSystem* dui = nullptr;
  CDlgBase* dialog = nullptr;
  HWND hwnd = nullptr;
  DuiWeakRef<CControlBase> subject;
  DuiWeakRef<CControlBase> holder;
  DuiWeakRef<CControlBase> tabs;

  bool Alive() const { return hwnd && ::IsWindow(hwnd); }
  CControlBase* Probe() const { return dialog->GetControl(u"probe"); }
};

// Hears every control message of the dialog: records what the swept control
// sends, reacts once on the first arrival of `trigger`, and notes probe
// clicks.
class SweepHandler : public CDuiHandler {
 public:
  SweepHandler(Stage& stage, const Sent* trigger, Reaction reaction)
      : stage_(stage), trigger_(trigger), reaction_(reaction) {}

  LRESULT OnDuiMessage(UINT, const CString& name, UINT msg, WPARAM, LPARAM) override {
    if (name == CString(u"probe")) {
      if (msg == CTRL_MSG_BUTTON_UP) ++probeClicks;
      return 0;
    }
    if (IsStageName(name)) return 0;
    const Sent sent{Narrow(name), msg};
    if (std::find(seen.begin(), seen.end(), sent) == seen.end()) seen.push_back(sent);
    if (trigger_ && !reacted && sent == *trigger_) {
      reacted = true;
      reaction_(stage_);
    }
    return 0;
  }

  std::vector<Sent> seen;
  bool reacted = false;
  int probeClicks = 0;

 private:
  Stage& stage_;
  const Sent* trigger_;
  Reaction reaction_;
};

// The input a user gives a control, one step at a time; a step is left out
// once the dialog is gone.
void DriveInput(const Stage& stage, CPoint at) {
  const std::vector<std::function<void()>> steps = {
      [&] { t::MouseMove(stage.hwnd, at); },
      [&] { t::Click(stage.hwnd, at); },
      [&] {
        t::AdvanceTime(1000);
        t::Click(stage.hwnd, at);
        t::Click(stage.hwnd, at);
      },
      [&] {
        t::AdvanceTime(1000);
        t::Click(stage.hwnd, at, platform::MouseButton::Right);
      },
      [&] { t::KeyPress(VK_ESCAPE); },
      [&] { t::KeyPress(VK_DOWN); },
      [&] { t::KeyPress(VK_RETURN); },
      [&] { t::Wheel(stage.hwnd, at, -120); },
      [&] { t::Wheel(stage.hwnd, at, 120); },
      [&] {
        t::AdvanceTime(1000);
        t::Click(stage.hwnd, at);
      },
      [&] { t::TypeText(u"12ab"); },
      [&] { t::KeyPress(VK_BACK); },
      [&] { t::KeyPress(VK_ESCAPE); },
      [&] { t::MouseMove(stage.hwnd, CPoint(kWidth - 5, kHeight - 5)); },
  };
  for (const auto& step : steps) {
    if (!stage.Alive()) return;
    step();
    t::PumpUntilIdle();
  }
}

// What one run of a tag came to.
struct Outcome {
  bool created = false;
  std::vector<Sent> seen;
  bool reacted = false;
  bool alive = false;
};

class Sweep {
 public:
  explicit Sweep(DuiSystem& dui) : dui_(dui) {}

  // Builds the stage for `tag`, drives the input, reacting on `trigger`
  // when given, and checks what is left.
  Outcome Run(const CString& tag, const Sent* trigger, Reaction reaction) {
    Outcome outcome;
    Stage stage;
    stage.dui = &dui_;
    stage.dialog = MakeBodyDialog(Body(tag), kWidth, kHeight).release();
    dui_.AddDuiDialog(stage.dialog);
    stage.hwnd = stage.dialog->m_hWnd;
    CControlBase* subject = stage.dialog->GetControl(u"subject");
    if (!subject) {
      dui_.RemoveDuiDialog(stage.dialog);
      return outcome;
    }
    outcome.created = true;
    stage.subject = subject;
    stage.holder = stage.dialog->GetControl(u"holder");
    stage.tabs = stage.dialog->GetControl(u"tabs");
    SweepHandler handler(stage, trigger, reaction);
    stage.dialog->SetDuiHandler(&handler);
    t::ResetInput();
    // The middle, then near the top left corner, where controls that answer
    // only on their text or first row are hit.
    const CRect rect = subject->GetRect();
    DriveInput(stage, CenterOf(subject));
    DriveInput(stage, CPoint(rect.left + 6, rect.top + 6));
    // Timers the control started (animations, delayed notices) run too.
    for (int i = 0; i < 3 && stage.Alive(); ++i) t::AdvanceTimeAndPump(1000);
    t::PumpUntilIdle();
    outcome.seen = handler.seen;
    outcome.reacted = handler.reacted;
    outcome.alive = stage.Alive();
    if (!outcome.alive) {
      EXPECT_TRUE(trigger) << "the dialog went away with no handler closing it";
      return outcome;
    }
    // The rest of the dialog still answers.
    CControlBase* probe = stage.Probe();
    EXPECT_NE(probe, nullptr);
    if (probe) {
      t::AdvanceTime(1000);
      ClickAt(stage.hwnd, CenterOf(probe));
      EXPECT_EQ(handler.probeClicks, 1) << "the probe no longer answers a click";
    }
    stage.dialog->SetDuiHandler(nullptr);
    dui_.RemoveDuiDialog(stage.dialog);
    t::PumpUntilIdle();
    return outcome;
  }

 private:
  DuiSystem& dui_;
};

struct ReactionRow {
  const char* name;
  Reaction react;
  bool closesDialog;
};

CControlBase* AsControl(CDuiObject* object) { return dynamic_cast<CControlBase*>(object); }

const ReactionRow kReactions[] = {
    {"DeleteTheControl",
     [](Stage& s) {
       if (CControlBase* control = s.subject.Get())
         if (CControlBase* parent = AsControl(control->GetParent())) parent->RemoveControl(control);
     },
     false},
    {"DeleteItsPanel",
     [](Stage& s) {
       if (CControlBase* holder = s.holder.Get())
         if (CControlBase* page = AsControl(holder->GetParent())) page->RemoveControl(holder);
     },
     false},
    {"CloseTheDialog", [](Stage& s) { s.dui->RemoveDuiDialog(s.dialog); }, true},
    {"RemoveItsTabPage",
     [](Stage& s) {
       if (auto* tabs = dynamic_cast<CDuiTabCtrl*>(s.tabs.Get())) tabs->RemoveTab(0);
     },
     false},
    {"SelectTheOtherTab",
     [](Stage& s) {
       if (auto* tabs = dynamic_cast<CDuiTabCtrl*>(s.tabs.Get())) tabs->SelectTab(1);
     },
     false},
    {"MoveIt",
     [](Stage& s) {
       if (CControlBase* control = s.subject.Get()) control->SetControlRect(CRect(60, 80, 260, 200));
     },
     false},
    {"RecolourAndRefontIt",
     [](Stage& s) {
       CControlBase* control = s.subject.Get();
       if (!control) return;
       control->SetAttribute(u"crback", u"C03030", FALSE);
       control->SetAttribute(u"crtext", u"30C030", FALSE);
       if (auto* font = dynamic_cast<CControlBaseFont*>(control)) font->SetFont(u"Arial", 18, 1);
       control->UpdateControl(TRUE);
     },
     false},
    {"HideIt",
     [](Stage& s) {
       if (CControlBase* control = s.subject.Get()) control->SetVisible(FALSE);
     },
     false},
};

std::string Describe(const Sent& sent) { return sent.first + "/" + std::to_string(sent.second); }

std::string Join(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : " ") + item;
  return out;
}

class HandlerSweep : public ::testing::TestWithParam<ReactionRow> {};

TEST_P(HandlerSweep, EveryTagSurvivesTheReactionOnEachOfItsMessages) {
  const ReactionRow& reaction = GetParam();
  ControlsEnvironment env("", false, {}, &PrepareBuiltInControls);
  RegisterAppControls();
  BoxCloser boxes;
  Sweep sweep(env.Dui());

  std::vector<CString> tags;
  for (int i = 0; const ControlFactoryEntry* entry = env.Dui().GetControlFactory(i); ++i)
    if (entry->tag && entry->create) tags.emplace_back(entry->tag());
  ASSERT_FALSE(tags.empty());

  std::vector<std::string> silent, notCreated, elsewhere;
  int combinations = 0;
  for (const CString& tag : tags) {
    SCOPED_TRACE(Narrow(tag));
    if (CoveredElsewhere(tag)) {
      elsewhere.push_back(Narrow(tag));
      continue;
    }
    // What the tag sends on the input, with no reaction.
    const Outcome learned = sweep.Run(tag, nullptr, nullptr);
    if (!learned.created) {
      notCreated.push_back(Narrow(tag));
      continue;
    }
    if (learned.seen.empty()) {
      silent.push_back(Narrow(tag));
      continue;
    }
    for (const Sent& trigger : learned.seen) {
      SCOPED_TRACE(Describe(trigger));
      const Outcome outcome = sweep.Run(tag, &trigger, reaction.react);
      ++combinations;
      EXPECT_TRUE(outcome.reacted) << "the message did not come again";
      if (outcome.reacted) {
        EXPECT_EQ(outcome.alive, !reaction.closesDialog);
      }
    }
  }
  const std::string report = "reacted " + std::to_string(combinations) + " times; no message on input: [" +
                             Join(silent) + "]; not creatable stand-alone: [" + Join(notCreated) +
                             "]; driven by their own tests: [" + Join(elsewhere) + "]";
  RecordProperty("sweep", report);
  std::printf("[ %s ] %s\n", reaction.name, report.c_str());
}

INSTANTIATE_TEST_SUITE_P(Reactions, HandlerSweep, ::testing::ValuesIn(kReactions),
                         [](const ::testing::TestParamInfo<ReactionRow>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
