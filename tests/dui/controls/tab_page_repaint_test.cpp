// Controls on the pages of a tab control (and of a function tab control)
// ask for their repaints through the tab control: a filled text button
// shows its hover look when the mouse comes over it and its normal look
// when the mouse leaves, and a control taken out of its panel on a page in
// the middle of its own press or click leaves no pixels. While the pages
// slide, a control's request paints what a repaint of the whole window
// would.
#include "dui/controls/function_tab_ctrl.h"
#include "tests/dui/controls/removal_check.h"

namespace {

using namespace ctltest;

constexpr COLORREF kFill = RGB(0x3A, 0x41, 0x49);
constexpr COLORREF kHoverFill = RGB(0xE0, 0x80, 0x20);

// The first page: a filled text button and, in a panel, a label on a solid
// ground that reports its release.
const std::string kFirstPage =
    "<txtbkbtn name=\"button\" pos=\"20,20,140,52\" title=\"Button\" crtext=\"FFFFFF\" crfill=\"3A4149\""
    " crhoverfill=\"E08020\" crbtndnfill=\"2B3139\" arc=\"4\"/>"
    "<div name=\"inner\" pos=\"160,20,370,120\">"
    "<text name=\"label\" pos=\"10,10,130,40\" title=\"Label\" crtext=\"FFFFFF\" crback=\"E0C040\""
    " duimsg=\"mouselup\"/>"
    "</div>";

int PixelsOf(const t::PixelImage& image, COLORREF color, const CRect& area) {
  return area.Width() * area.Height() - InkCount(image, color, area);
}

class TabPages : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.Dui().AddControlFactory(
        new ControlFactoryEntry{&CFunctionTabCtrl::GetClassNameStatic, &CFunctionTabCtrl::CheckAndNew, nullptr});
  }
  // A tab control of `tag` with two tabs whose pages start 30 pixels down.
  void Build(const std::string& tag, const std::string& attributes = "") {
    dialog_ = MakeBodyDialog("<" + tag + " name=\"tabs\" pos=\"10,10,390,290\" item-width=\"80\" tab-height=\"30\" " +
                             attributes + "><tab name=\"first\" title=\"First\" pos=\"0,30,-0,-0\">" + kFirstPage +
                             "</tab><tab name=\"second\" title=\"Second\" pos=\"0,30,-0,-0\"/></" + tag + ">");
    hwnd_ = dialog_->m_hWnd;
    tabs_ = ControlAs<CDuiTabCtrl>(*dialog_, u"tabs");
    ASSERT_NE(tabs_, nullptr);
    ASSERT_NE(dialog_->GetControl(u"button"), nullptr);
    ASSERT_NE(dialog_->GetControl(u"label"), nullptr);
  }
  void Move(CPoint point) {
    t::MouseMove(hwnd_, point);
    t::PumpUntilIdle();
  }

  ControlsEnvironment env_;
  std::unique_ptr<CDlgBase> dialog_;
  HWND hwnd_ = nullptr;
  CDuiTabCtrl* tabs_ = nullptr;
};

TEST_F(TabPages, AButtonOnAPageShowsItsHoverLook) {
  for (const char* tag : {"tabctrl", "functabctrl"}) {
    SCOPED_TRACE(tag);
    Build(tag);
    const CRect rc = dialog_->GetControl(u"button")->GetRect();
    const CPoint away(rc.left + 10, rc.bottom + 60);
    Move(away);
    ASSERT_GT(PixelsOf(Capture(hwnd_), kFill, rc), 1000) << "drawn before";
    Move(CenterOf(dialog_->GetControl(u"button")));
    EXPECT_EQ(PixelsOf(Capture(hwnd_), kFill, rc), 0);
    EXPECT_GT(PixelsOf(Capture(hwnd_), kHoverFill, rc), 1000);
    Move(away);
    EXPECT_EQ(PixelsOf(Capture(hwnd_), kHoverFill, rc), 0);
    EXPECT_GT(PixelsOf(Capture(hwnd_), kFill, rc), 1000);
    dialog_.reset();
  }
}

TEST_F(TabPages, AControlTakenOutOfItsPanelLeavesNoPixels) {
  const struct {
    const char* tag;
    RemovalRow removal;
  } rows[] = {
      {"tabctrl", {u"label", MSG_MOUSE_LUP, Gesture::Click}},  // in a panel on the page
      {"tabctrl", {u"button", CTRL_MSG_BUTTON_DOWN, Gesture::Press}},  // on the page itself
      {"functabctrl", {u"label", MSG_MOUSE_LUP, Gesture::Click}},
      {"functabctrl", {u"button", CTRL_MSG_BUTTON_UP, Gesture::Click}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.tag) + " " + Narrow(row.removal.name));
    Build(row.tag);
    ExpectTakenOutLeavingGround(env_.Dui(), *dialog_, row.removal, kDialogBack);
    dialog_.reset();
  }
}

// The sliding pages are drawn shifted from where their controls stand: a
// label that changes its title mid-slide, on the page going out or on the
// one coming in, must show at its shifted place.
TEST_F(TabPages, ARequestWhileThePagesSlidePaintsWhatAWholeRepaintWould) {
  const struct {
    int from, to;
  } rows[] = {{0, 1}, {1, 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.from) + "->" + std::to_string(row.to));
    t::FrozenClock clock;  // the slide moves only by the test's ticks
    Build("tabctrl", "animate=\"1\" animate-count=\"2\"");
    tabs_->SetSelectItem(row.from, FALSE);
    while (tabs_->IsAnimating()) tabs_->OnControlTimer();
    tabs_->SetSelectItem(row.to, FALSE);
    tabs_->OnControlTimer();  // half the width
    ASSERT_TRUE(tabs_->IsAnimating());
    dialog_->Invalidate();
    t::PumpUntilIdle();
    static_cast<CControlBaseFont*>(dialog_->GetControl(u"label"))->SetTitle(u"Changed, a longer title");
    t::PumpUntilIdle();
    const t::PixelImage asked = Capture(hwnd_);
    dialog_->Invalidate();
    t::PumpUntilIdle();
    const t::PixelImage whole = Capture(hwnd_);
    const CRect rc = tabs_->GetRect();
    int differing = 0;
    for (int y = rc.top; y < rc.bottom; ++y)
      for (int x = rc.left; x < rc.right; ++x) differing += asked.ColorAt(x, y) != whole.ColorAt(x, y);
    EXPECT_EQ(differing, 0);
    dialog_.reset();
  }
}

}  // namespace
