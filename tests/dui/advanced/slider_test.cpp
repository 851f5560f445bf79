// The slider on a real dialog: where the thumb sits for a value, a press
// and a drag moving the value with one message each, the state layers,
// the bar's height and fill read back from the window, the text, and bad
// image texts and an empty range.
#include "dui/advanced/dui_slider.h"

#include "tests/dui/advanced/advanced_support.h"

namespace {

using namespace advtest;

constexpr COLORREF kBackBar = RGB(0x30, 0x30, 0xA0);
constexpr COLORREF kForeBar = RGB(0x30, 0xA0, 0x30);
// The thumb strip's four pictures: normal, hot, dragging, spare.
const std::vector<COLORREF> kThumb = {RGB(0xE0, 0xE0, 0x10), RGB(0xE0, 0x80, 0x10), RGB(0xE0, 0x10, 0x10),
                                      RGB(0x10, 0x10, 0x10)};

class Sliders : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteStrip(env_.Folder(), "back.png", 8, 4, {kBackBar});
    WriteStrip(env_.Folder(), "fore.png", 8, 4, {kForeBar});
    WriteStrip(env_.Folder(), "thumb.png", 10, 20, kThumb);
    const std::string images = " img-back=\"back.png\" img-fore=\"fore.png\" img-thumb=\"thumb.png\"";
    dialog_ = MakeBodyDialog(
        "<slider name=\"half\" pos=\"20,20,220,40\" value=\"50\"" + images + "/>"
        "<slider name=\"low\" pos=\"20,50,220,70\" value=\"0\"" + images + "/>"
        "<slider name=\"high\" pos=\"20,80,220,100\" value=\"100\"" + images + "/>"
        "<slider name=\"bar\" pos=\"20,110,220,130\" value=\"50\" thumb-top=\"4\" img-back=\"back.png\""
        " img-fore=\"fore.png\"/>"
        "<slider name=\"empty\" pos=\"20,140,220,160\" max-value=\"0\"" + images + "/>"
        "<slider name=\"text\" pos=\"20,170,220,200\" value=\"30\" show-text=\"1\" title=\"Vol \" crtext=\"FFFFFF\"/>",
        400, 260);
    hwnd_ = dialog_->m_hWnd;
  }
  CDuiSlider* Slider(const char16_t* name) { return ControlAs<CDuiSlider>(*dialog_, name); }
  void Press(CPoint point) {
    t::AdvanceTime(1000);
    t::MouseMove(hwnd_, point);
    t::MouseDown(hwnd_, point);
    t::PumpUntilIdle();
  }
  void Release(CPoint point) {
    t::MouseUp(hwnd_, point);
    t::PumpUntilIdle();
  }

  AdvancedEnvironment env_;
  std::unique_ptr<CDlgBase> dialog_;
  HWND hwnd_ = nullptr;
};

TEST_F(Sliders, ThumbSitsAtTheValue) {
  const t::PixelImage shot = Capture(hwnd_);
  const struct {
    const char16_t* name;
    int thumbLeft;
  } rows[] = {{u"half", 95}, {u"low", 0}, {u"high", 190}, {u"empty", 0}};
  for (const auto& row : rows) {
    CDuiSlider* slider = Slider(row.name);
    ASSERT_NE(slider, nullptr);
    const CRect rc = slider->GetRect();
    EXPECT_EQ(slider->GetThumbRect(), CRect(rc.left + row.thumbLeft, rc.top, rc.left + row.thumbLeft + 10, rc.bottom))
        << Narrow(row.name);
    EXPECT_EQ(BoundsOf(shot, kThumb[0], rc), CRect(rc.left + row.thumbLeft, rc.top, rc.left + row.thumbLeft + 10, rc.bottom))
        << Narrow(row.name);
  }
  // The fill runs to value x W / max value; an empty range has none.
  const CRect half = Slider(u"half")->GetRect();
  EXPECT_EQ(shot.ColorAt(half.left + 50, half.top + 10), kForeBar);
  EXPECT_EQ(shot.ColorAt(half.left + 150, half.top + 10), kBackBar);
  const CRect empty = Slider(u"empty")->GetRect();
  EXPECT_EQ(shot.CountColor(kForeBar, empty), 0);
  EXPECT_EQ(shot.ColorAt(empty.left + 150, empty.top + 10), kBackBar);
}

TEST_F(Sliders, PressMovesTheValueOnceAndDragFollowsThePointer) {
  CDuiSlider* slider = Slider(u"half");
  const CRect rc = slider->GetRect();
  const CPoint at(rc.left + 150, rc.top + 10);
  Messages().clear();
  Press(at);
  Release(at);
  EXPECT_EQ(slider->GetValue(), 75);
  EXPECT_EQ(Messages(), (std::vector<Message>{{u"half", CTRL_MSG_SCROLL_POS, 75, 0}}));
  EXPECT_EQ(slider->GetThumbRect().left, rc.left + 145);
  EXPECT_EQ(BoundsOf(Capture(hwnd_), kThumb[1], rc).left, rc.left + 145);  // released on the thumb: hot
  Messages().clear();
  Press(at);
  Release(at);
  EXPECT_TRUE(Messages().empty());

  // A press on the thumb drags: the dragging picture, the value following
  // the pointer (one message per new value), then normal when released off
  // the thumb (below it: sideways, the thumb follows the pointer).
  Press(at);
  EXPECT_EQ(slider->GetState(), CDuiSlider::Dragging);
  EXPECT_EQ(BoundsOf(Capture(hwnd_), kThumb[2], rc).left, rc.left + 145);
  Messages().clear();
  t::MouseMove(hwnd_, CPoint(rc.left + 40, rc.top + 10));
  t::PumpUntilIdle();
  t::MouseMove(hwnd_, CPoint(rc.left - 30, rc.top + 10));
  t::PumpUntilIdle();
  EXPECT_EQ(Messages(), (std::vector<Message>{{u"half", CTRL_MSG_SCROLL_POS, 20, 0}, {u"half", CTRL_MSG_SCROLL_POS, 0, 0}}));
  Release(CPoint(rc.left - 30, rc.bottom + 5));
  EXPECT_EQ(slider->GetState(), CDuiSlider::Normal);
  EXPECT_EQ(slider->GetValue(), 0);

  // Hovering the thumb shows the hot picture; leaving the slider, normal.
  t::MouseMove(hwnd_, CPoint(rc.left + 3, rc.top + 10));
  t::PumpUntilIdle();
  EXPECT_EQ(slider->GetState(), CDuiSlider::Hot);
  EXPECT_TRUE(slider->IsHover());
  t::MouseMove(hwnd_, CPoint(380, 250));
  t::PumpUntilIdle();
  EXPECT_EQ(slider->GetState(), CDuiSlider::Normal);
  EXPECT_FALSE(slider->IsHover());
}

TEST_F(Sliders, BarHeightAndText) {
  CDuiSlider* bar = Slider(u"bar");
  EXPECT_EQ(bar->GetBarHeight(), 16);  // H - "thumb-top"
  const CRect rc = bar->GetRect();
  const t::PixelImage shot = Capture(hwnd_);
  EXPECT_EQ(BoundsOf(shot, kForeBar, rc), CRect(rc.left, rc.top + 4, rc.left + 100, rc.bottom));
  EXPECT_EQ(BoundsOf(shot, kBackBar, rc), CRect(rc.left + 100, rc.top + 4, rc.right, rc.bottom));

  CDuiSlider* text = Slider(u"text");
  EXPECT_EQ(text->GetShownText(), CString(u"Vol 30%"));
  EXPECT_GT(InkCount(shot, kDialogBack, text->GetRect()), 20);
  text->SetAttribute(u"max-value", u"1000", FALSE);
  EXPECT_EQ(text->GetShownText(), CString(u"Vol 30"));
  text->SetAttribute(u"show-text", u"0", FALSE);
  RepaintAll(*dialog_);
  EXPECT_EQ(InkCount(Capture(hwnd_), kDialogBack, text->GetRect()), 0);
}

TEST_F(Sliders, BadImagesAndAnEmptyRangeLeaveAWorkingSlider) {
  CDuiSlider* slider = Slider(u"half");
  for (const char16_t* text : {u"", u"missing.png", u"skin:NOSUCH", u"999"})
    EXPECT_EQ(slider->SetAttribute(u"img-fore", text, TRUE), E_FAIL) << Narrow(text);
  RepaintAll(*dialog_);
  // Without a fore picture and a control image, no bar: the thumb only.
  const CRect rc = slider->GetRect();
  EXPECT_EQ(Capture(hwnd_).CountColor(kForeBar, rc), 0);
  EXPECT_EQ(BoundsOf(Capture(hwnd_), kThumb[0], rc).left, rc.left + 95);

  CDuiSlider* empty = Slider(u"empty");
  Messages().clear();
  Press(CPoint(empty->GetRect().left + 150, empty->GetRect().top + 10));
  Release(CPoint(empty->GetRect().left + 150, empty->GetRect().top + 10));
  EXPECT_EQ(empty->GetValue(), 0);
  EXPECT_TRUE(MessagesOf(u"empty").empty());
}

}  // namespace
