// The list on a real dialog driven by real input: the messages presses,
// releases on check boxes and double-clicks send with and without
// "down-row", "single-check", the arrow keys and EnsureRowVisible, the
// wheel and the scroll step, links queued as action tasks through the
// row engine's filter, the cut-title tooltip, and an empty list.
#include "dui/advanced/list_ctrl.h"

#include "dui/controls/dui_scroll.h"
#include "tests/dui/advanced/advanced_support.h"
#include "tests/dui/core/support/skin_support.h"

namespace {

using namespace advtest;

constexpr int kLeft = 10;
constexpr int kTop = 10;
constexpr int kRowHeight = 40;

struct Sent {
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  bool operator==(const Sent&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Sent& s) {
  return out << "{" << s.msg << ", " << static_cast<long long>(s.wParam) << ", " << static_cast<long long>(s.lParam)
             << "}";
}

std::vector<Sent> SentBy(const CString& name) {
  std::vector<Sent> out;
  for (const Message& m : Messages())
    if (m.name == name) out.push_back({m.msg, m.wParam, m.lParam});
  return out;
}

// Rows 0-2 have check boxes (clear, ticked, clear), row 3 none and two
// links; eight rows of 40 in a list 200 high.
std::string ListXml(const std::string& attributes) {
  return "<listctrl name='list' pos='10,10,310,210' row-height='40' img-check='check.png' " + attributes + ">"
         "<row title='zero' check='0'/><row title='one' check='1'/><row title='two' check='0'/>"
         "<row title='three' link1='run' linkaction1='run:tool.exe' link2='open' linkaction2='dlg:dlg_target'/>"
         "<row title='four'/><row title='five'/><row title='six'/><row title='seven'/>"
         "</listctrl>";
}

class ListInput : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteStrip(env_.Folder(), "check.png", 10, 10,
               {RGB(1, 1, 1), RGB(2, 2, 2), RGB(3, 3, 3), RGB(4, 4, 4), RGB(5, 5, 5), RGB(6, 6, 6)});
    env_.Folder().Write("xml/dlg_target.xml",
                        "<?xml version=\"1.0\" encoding=\"utf-8\"?><dlg name=\"dlg_target\" width=\"120\" "
                        "height=\"80\"><body/></dlg>");
  }
  void Open(const std::string& attributes, const std::string& body = "") {
    dialog_ = MakeBodyDialog(body.empty() ? ListXml(attributes) : body);
    hwnd_ = dialog_->m_hWnd;
    list_ = ControlAs<CDuiListCtrl>(*dialog_, u"list");
    ASSERT_NE(list_, nullptr);
    Messages().clear();
  }
  // The middle of a row as it is shown now.
  CPoint RowPoint(int row) const {
    return CPoint(kLeft + 150, kTop + row * kRowHeight + kRowHeight / 2 - list_->GetScrollOffset());
  }
  CPoint CheckPoint(int row) const {
    const CRect& box = list_->GetRow(row)->checkRect;
    return CPoint(kLeft + box.CenterPoint().x, kTop + box.CenterPoint().y - list_->GetScrollOffset());
  }
  CPoint LinkPoint(int row, int link) const {
    const ListRow* r = list_->GetRow(row);
    const CRect& rect = link == 0 ? r->link1Rect : r->link2Rect;
    return CPoint(kLeft + rect.CenterPoint().x, kTop + rect.CenterPoint().y - list_->GetScrollOffset());
  }
  void Move(CPoint point) {
    t::MouseMove(hwnd_, point);
    t::PumpUntilIdle();
  }
  void Click(CPoint point) {
    t::AdvanceTime(1000);  // never a double-click
    Move(point);
    t::Click(hwnd_, point);
    t::PumpUntilIdle();
  }
  void DoubleClick(CPoint point) {
    t::AdvanceTime(1000);
    Move(point);
    t::Click(hwnd_, point);
    t::Click(hwnd_, point);
    t::PumpUntilIdle();
  }
  void Key(UINT key) {
    t::KeyPress(key);
    t::PumpUntilIdle();
  }
  template <typename Done>
  bool PumpUntil(Done done) {
    for (int i = 0; i < 500; ++i) {
      t::PumpUntilIdle();
      if (done()) return true;
      ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return done();
  }

  AdvancedEnvironment env_{"<res type='xml' name='dlg_target' file='dlg_target.xml'/>"};
  std::unique_ptr<CDlgBase> dialog_;
  HWND hwnd_ = nullptr;
  CDuiListCtrl* list_ = nullptr;
};

TEST_F(ListInput, MessagesOfPressesChecksAndDoubleClicks) {
  enum class Do { Click, ClickCheck, DoubleClick };
  struct Step {
    Do what;
    int row;
    std::vector<Sent> sent;
  };
  const struct {
    const char* name;
    std::string attributes;
    std::vector<Step> steps;
    std::vector<int> checks;  // the rows' check states afterwards
    int current;
  } cases[] = {
      {"hover rows only",
       "",
       {{Do::Click, 4, {{1, 4, -1}}}, {Do::Click, 4, {{1, 4, -1}}}, {Do::ClickCheck, 1, {{4, 1, 0}}},
        {Do::ClickCheck, 1, {{4, 1, 1}}}, {Do::DoubleClick, 2, {{1, 2, -1}, {3, 2, -1}}}},
       {0, 1, 0, -1},
       -1},
      {"a current row",
       "down-row='1'",
       {{Do::Click, 4, {{1, 4, -1}}}, {Do::Click, 4, {{1, 4, -1}}}, {Do::Click, 2, {{1, 2, -1}}},
        {Do::ClickCheck, 0, {{4, 0, 1}}}},
       {1, 1, 0, -1},
       2},
      {"one choice",
       "single-check='true'",
       {{Do::ClickCheck, 0, {{4, 0, 1}}}, {Do::ClickCheck, 0, {{4, 0, 1}}}, {Do::ClickCheck, 2, {{4, 2, 1}}}},
       {0, 0, 1, -1},
       -1},
  };
  for (const auto& c : cases) {
    Open(c.attributes);
    for (const Step& step : c.steps) {
      Messages().clear();
      if (step.what == Do::Click) Click(RowPoint(step.row));
      else if (step.what == Do::ClickCheck) Click(CheckPoint(step.row));
      else DoubleClick(RowPoint(step.row));
      EXPECT_EQ(SentBy(u"list"), step.sent) << c.name << ", row " << step.row;
    }
    for (size_t row = 0; row < c.checks.size(); ++row)
      EXPECT_EQ(list_->GetRow(static_cast<int>(row))->check, c.checks[row]) << c.name << ", row " << row;
    EXPECT_EQ(list_->GetCurrentRow(), c.current) << c.name;
  }
}

TEST_F(ListInput, ArrowKeysKeepTheCurrentRowInView) {
  Open("down-row='1'");
  Click(RowPoint(0));
  ASSERT_EQ(list_->GetCurrentRow(), 0);
  for (int row = 1; row <= 7; ++row) {
    Key(VK_DOWN);
    ASSERT_EQ(list_->GetCurrentRow(), row);
    EXPECT_LE(list_->GetFirstVisibleRow(), row);
    EXPECT_GE(list_->GetLastVisibleRow(), row);
    // Wholly inside the list, not just its band.
    const int top = row * kRowHeight - list_->GetScrollOffset();
    EXPECT_GE(top, 0) << row;
    EXPECT_LE(top + kRowHeight, 200) << row;
  }
  Key(VK_DOWN);  // at the end: consumed, nothing moves
  EXPECT_EQ(list_->GetCurrentRow(), 7);
  list_->EnsureRowVisible(0);
  RepaintAll(*dialog_);
  EXPECT_EQ(list_->GetScrollOffset(), 0);
  EXPECT_EQ(list_->GetFirstVisibleRow(), 0);
  // Without "down-row" the keys are not the list's.
  Open("");
  Click(RowPoint(0));
  Key(VK_DOWN);
  EXPECT_EQ(list_->GetCurrentRow(), -1);
}

TEST_F(ListInput, WheelOnlyWithThePanelsScrollAttributes) {
  Open("");
  ASSERT_TRUE(list_->GetVScrollBar()->GetVisible());
  t::Wheel(hwnd_, RowPoint(1), -120);
  t::PumpUntilIdle();
  EXPECT_EQ(list_->GetVScrollBar()->GetScrollCurrentPos(), 0);
  // The scroll step moves one bar step (40 range units) whatever the rows.
  EXPECT_TRUE(list_->OnControlScroll(TRUE, 1, RowPoint(1)));
  EXPECT_EQ(list_->GetVScrollBar()->GetScrollCurrentPos(), 40);

  Open("scroll='1' virtual-height='400'");
  t::Wheel(hwnd_, RowPoint(1), -120);
  t::PumpUntilIdle();
  EXPECT_EQ(list_->GetVScrollBar()->GetScrollCurrentPos(), 40);
  // Clicks still land on the row under the mouse: the list applies its own
  // offset, not the panel's virtual one.
  RepaintAll(*dialog_);
  Click(RowPoint(2));
  EXPECT_EQ(SentBy(u"list"), (std::vector<Sent>{{1, 2, -1}}));
}

TEST_F(ListInput, LinksRunOnlyWindowAndWebActions) {
  dialog_ = nullptr;
  Open("");
  env_.Dui().AddDuiDialog(dialog_.get());  // the action tasks run on the main dialog
  duitest::CapturedLog log(env_.Folder());
  RepaintAll(*dialog_);

  // "run:" is dropped with a log line; the handler still hears the press.
  Click(LinkPoint(3, 0));
  EXPECT_EQ(SentBy(u"list"), (std::vector<Sent>{{1, 3, 0}}));
  EXPECT_NE(log.Text().find("run:tool.exe"), std::string::npos);

  // "dlg:" opens its dialog (modally) through the queued task.
  static bool shown = false;
  shown = false;
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 1, [](HWND, UINT, UINT_PTR id, DWORD) {
    DuiSystem* dui = DuiSystem::GetInstancePtr();
    for (int i = dui ? dui->GetDuiDialogCount() - 1 : -1; i >= 0; --i) {
      CDlgBase* target = dui->GetDuiDialogAt(i);
      if (!target || target->GetXmlFile().Find(u"dlg_target") < 0 || !target->m_hWnd) continue;
      ::KillTimer(nullptr, id);
      shown = true;
      target->EndDialog(IDCANCEL);
      return;
    }
  });
  Messages().clear();
  Click(LinkPoint(3, 1));
  EXPECT_EQ(SentBy(u"list"), (std::vector<Sent>{{1, 3, 1}}));
  EXPECT_TRUE(PumpUntil([] { return shown; }));
  ::KillTimer(nullptr, timer);
}

TEST_F(ListInput, ACutTitleIsTheDialogsTooltip) {
  Open("", "<listctrl name='list' pos='10,10,110,110' row-height='40'>"
           "<row title='a title far too long for a list of one hundred pixels'/><row title='ok'/></listctrl>");
  RepaintAll(*dialog_);
  ASSERT_TRUE(list_->GetRow(0)->titleCut);
  ASSERT_FALSE(list_->GetRow(1)->titleCut);
  Move(CPoint(40, 30));
  Move(CPoint(41, 31));  // the hover row's tip is set while the mouse stays on it
  EXPECT_EQ(dialog_->GetTooltipText(), u"a title far too long for a list of one hundred pixels");
  EXPECT_EQ(list_->GetTipRow(), 0);
  Move(CPoint(40, 70));
  Move(CPoint(41, 71));
  EXPECT_EQ(list_->GetTipRow(), -1);
  EXPECT_EQ(dialog_->GetTooltipText(), u"");
  // "row-tip" 0: no tip.
  list_->SetAttribute(u"row-tip", u"0", FALSE);
  Move(CPoint(40, 30));
  Move(CPoint(41, 31));
  EXPECT_EQ(dialog_->GetTooltipText(), u"");
}

TEST_F(ListInput, AnEmptyListIgnoresInput) {
  Open("", "<listctrl name='list' pos='10,10,310,210' down-row='1' img-check='check.png'/>");
  EXPECT_FALSE(list_->OnControlMouseMove(0, CPoint(50, 50)));
  Click(CPoint(50, 50));
  DoubleClick(CPoint(50, 50));
  Key(VK_DOWN);
  Key(VK_UP);
  t::Wheel(hwnd_, CPoint(50, 50), -120);
  EXPECT_FALSE(list_->OnControlScroll(TRUE, 1, CPoint(50, 50)));
  t::PumpUntilIdle();
  EXPECT_TRUE(SentBy(u"list").empty());
  EXPECT_EQ(list_->GetCurrentRow(), -1);
  // Only the ground of one empty row band: the white blended with what lies
  // under the list.
  const t::PixelImage shot = Capture(hwnd_);
  EXPECT_EQ(InkCount(shot, shot.ColorAt(50, 30), CRect(10, 10, 302, 60)), 0);
  EXPECT_NE(shot.ColorAt(50, 30), kDialogBack);
}

TEST_F(ListInput, ARowHeightOfZeroDrawsAndDividesNothing) {
  Open("row-height='0'");
  RepaintAll(*dialog_);
  list_->EnsureRowVisible(5);
  Click(RowPoint(1));
  Key(VK_DOWN);
  EXPECT_EQ(list_->GetVScrollBar()->GetScrollCurrentPos(), 0);
}

}  // namespace
