// What a split layout shows, read back pixel by pixel from the window and
// compared with the picture the scene must give: every bar but the last
// shows the split picture over what lies under it (the picture's odd lines
// are clear, so what lies under shows through them), every thumb of those
// bars its picture over that (thicker than the bar, so it reaches into the
// panes, and with clear lines too, so that a thumb shows through its
// neighbour's where two bars lie a pane of one pixel apart), the panes'
// controls are drawn over both, and everywhere else the window shows what
// lies under the layout: the dialog's background picture (a pattern with a
// colour of its own at nearly every pixel) and a control placed under the
// first bar.
//
// The scene is read after its first paint, in the middle of a drag of the
// first divider and after its release, after a control in a pane and a
// control under the layout repainted alone, and after a handler, hearing a
// pane's size change in the middle of the drag, hid, moved or deleted the
// layout, deleted a pane or moved what lies under a bar.
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>

#include "dui/advanced/dui_layout.h"
#include "dui/controls/dui_panel.h"
#include "tests/dui/advanced/advanced_support.h"

namespace {

using namespace advtest;

constexpr int kWidth = 420, kHeight = 340;
constexpr COLORREF kSplit = RGB(0x30, 0x90, 0xE0);
constexpr COLORREF kThumb = RGB(0xF0, 0xD0, 0x20);
constexpr COLORREF kFill = RGB(0xC0, 0x40, 0x80);
constexpr COLORREF kFillAgain = RGB(0x40, 0xC0, 0x80);
constexpr COLORREF kUnder = RGB(0x10, 0xF0, 0x60);
constexpr COLORREF kUnderAgain = RGB(0xF0, 0x10, 0x60);
// The split picture is this thick across the bar; along it, it is
// stretched, so each of its lines is one colour along the bar.
constexpr int kSplitThickness = 4;
constexpr int kThumbThickness = 8, kThumbLength = 24;

// The dialog's background picture.
COLORREF Pattern(int x, int y) { return RGB((x * 5) & 0xFF, (y * 3) & 0xFF, (x + 2 * y) & 0xFF); }

// The split and thumb pictures are drawn in lines across the bar: even
// lines opaque, odd lines clear.
bool LineOpaque(int line) { return line % 2 == 0; }

// A picture of a layout of type `vertical`, `thickness` across the bar and
// `length` along it, in lines of `color` across the bar.
void WriteLinesAcross(const duitest::ProgramFolder& folder, const std::string& name, bool vertical, int thickness,
                      int length, COLORREF color) {
  t::PixelImage image;
  image.width = vertical ? thickness : length;
  image.height = vertical ? length : thickness;
  image.pixels.resize(static_cast<size_t>(image.width) * image.height);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      image.pixels[static_cast<size_t>(y) * image.width + x] = LineOpaque(vertical ? x : y) ? Argb(color) : 0u;
  ASSERT_TRUE(t::WritePng(image, folder.LinuxPath() + "/" + name)) << name;
}

std::string Hex(COLORREF color) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X%02X%02X", GetRValue(color), GetGValue(color), GetBValue(color));
  return text;
}

// What a handler does when it hears the pane "top" change its size in the
// middle of the drag.
enum class MidDrag { Nothing, HideLayout, DeleteLayout, MoveLayout, DeletePane, MoveUnder };

class MidDragHandler : public CDuiHandler {
 public:
  MidDragHandler(CDlgBase* dialog, MidDrag action) : dialog_(dialog), action_(action) {}
  LRESULT OnDuiMessage(UINT, const CString& name, UINT msg, WPARAM, LPARAM) override {
    if (!armed || name != u"top" || msg != MSG_CONTROL_SIZE) return 0;
    armed = false;  // what it does below changes the pane's size again
    heard = true;
    CDlgBase* dialog = dialog_;
    CControlBase* layout = dialog ? dialog->GetControl(u"split") : nullptr;
    if (!layout) return 0;
    switch (action_) {
      case MidDrag::Nothing: break;
      case MidDrag::HideLayout: layout->SetVisible(FALSE); break;
      case MidDrag::DeleteLayout: layout->DeleteLater(); break;
      case MidDrag::MoveLayout: layout->SetPosition(u"30,40,-20,-10", FALSE); break;
      case MidDrag::DeletePane:
        if (CControlBase* pane = dialog->GetControl(u"middle")) pane->DeleteLater();
        break;
      case MidDrag::MoveUnder:
        if (CControlBase* under = dialog->GetControl(u"under")) under->SetPosition(u"0,0,6,6", FALSE);
        break;
    }
    return 0;
  }
  bool armed = false;
  bool heard = false;

 private:
  DuiWeakRef<CDlgBase> dialog_;
  MidDrag action_;
};

struct LookCase {
  const char* label;
  bool vertical;
  MidDrag midDrag;
  // The second pane's size: at "1", the thumbs of the first two bars reach
  // into each other's strip; at "0", their bars do.
  const char* middlePane = "80";
};

void PrintTo(const LookCase& c, std::ostream* os) { *os << c.label; }

class LayoutLook : public ::testing::TestWithParam<LookCase> {
 protected:
  void SetUp() override {
    WritePicture(env_.Folder(), "back.png", kWidth, kHeight, Pattern);
    WriteLinesAcross(env_.Folder(), "split_h.png", false, kSplitThickness, 6, kSplit);
    WriteLinesAcross(env_.Folder(), "split_v.png", true, kSplitThickness, 6, kSplit);
    WriteLinesAcross(env_.Folder(), "thumb_h.png", false, kThumbThickness, kThumbLength, kThumb);
    WriteLinesAcross(env_.Folder(), "thumb_v.png", true, kThumbThickness, kThumbLength, kThumb);
  }
  void TearDown() override {
    if (handler_) env_.Dui().RemoveDuiHandler(handler_);
    dialog_.reset();
    t::PumpUntilIdle();
  }

  // A layout of three panes, 400 x 300 at (10, 10): the first a share, the
  // second in pixels, the third the rest; a filled control in the first;
  // under the first bar, a filled control drawn before the layout.
  void Build(const LookCase& c) {
    vertical_ = c.vertical;
    const std::string suffix = vertical_ ? "_v.png" : "_h.png";
    // 30 % of 400 (vertical) is 120: the first bar at x 130; of 300, 90:
    // at y 100.
    const std::string under = vertical_ ? "125,0,140,200" : "0,95,200,110";
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><dlg name=\"dlg_layout_look\" width=\"" + std::to_string(kWidth) +
        "\" height=\"" + std::to_string(kHeight) + "\" bkimg=\"back.png\"><base></base><body>" +
        "<rect name=\"under\" pos=\"" + under + "\" color=\"" + Hex(kUnder) + "\"/>" +
        "<layout name=\"split\" pos=\"10,10,-10,-30\" layout-type=\"" + (vertical_ ? "vertical" : "horizontal") +
        "\" img-split=\"split" + suffix + "\" img-thumb=\"thumb" + suffix + "\">" +
        "<layout-div name=\"top\" div-pos=\"%30\"><rect name=\"fill\" pos=\"10,10,90,40\" color=\"" + Hex(kFill) +
        "\"/></layout-div>" + "<layout-div name=\"middle\" div-pos=\"" + c.middlePane + "\"/>" +
        "<layout-div name=\"bottom\"/>" +
        "</layout></body></dlg>";
    dialog_ = MakeDialog(CString(platform::Utf8ToUtf16(xml)));
    ASSERT_TRUE(dialog_);
    hwnd_ = dialog_->m_hWnd;
    t::PumpUntilIdle();
    ASSERT_NE(Layout(), nullptr);
    ASSERT_EQ(Layout()->GetDivisionCount(), 3);
    ASSERT_EQ(Layout()->GetSplitWidth(), kSplitThickness);
    handler_ = new MidDragHandler(dialog_.get(), c.midDrag);
    env_.Dui().AddDuiHandler(handler_);
  }

  CDuiLayout* Layout() { return ControlAs<CDuiLayout>(*dialog_, u"split"); }

  static std::string FileLabel() {
    std::string label = GetParam().label;
    for (char& ch : label)
      if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return label;
  }

  // A point on the first bar, away from its thumb, moved `along` pixels
  // along the layout.
  CPoint OnFirstBar(int along) {
    const CRect bar = Layout()->GetDivision(0).barRect;
    return vertical_ ? CPoint(bar.left + along, bar.top + 40) : CPoint(bar.left + 40, bar.top + along);
  }

  // The colour the scene gives the pixel.
  COLORREF Expected(int x, int y) {
    const CPoint point(x, y);
    COLORREF color = Pattern(x, y);
    CControlBase* under = dialog_->GetControl(u"under");
    if (under && under->GetVisible() && under->GetRect().PtInRect(point)) color = underColor_;
    CDuiLayout* layout = Layout();
    if (!layout || !layout->GetVisible() || !layout->GetRect().PtInRect(point)) return color;
    const int bars = layout->GetDivisionCount() - 1;
    for (int i = 0; i < bars; ++i) {
      const CRect bar = layout->GetDivision(i).barRect;
      if (bar.PtInRect(point) && LineOpaque(vertical_ ? x - bar.left : y - bar.top)) color = kSplit;
    }
    for (int i = 0; i < bars; ++i) {
      const CRect thumb = layout->GetDivision(i).thumbRect;
      if (thumb.PtInRect(point) && LineOpaque(vertical_ ? x - thumb.left : y - thumb.top)) color = kThumb;
    }
    CControlBase* fill = dialog_->GetControl(u"fill");
    if (fill && layout->GetPane(0) && fill->GetRect().PtInRect(point)) color = fillColor_;
    return color;
  }

  // The window shows the scene at every pixel.
  void ExpectScene(const std::string& when) {
    SCOPED_TRACE(when);
    const t::PixelImage shot = Capture(hwnd_);
    ASSERT_EQ(shot.width, kWidth);
    ASSERT_EQ(shot.height, kHeight);
    int wrong = 0;
    std::ostringstream first;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const COLORREF expected = Expected(x, y);
        if (shot.ColorAt(x, y) == expected) continue;
        if (wrong++ == 0)
          first << " first at (" << x << ", " << y << "): " << std::hex << shot.ColorAt(x, y) << " for " << expected;
      }
    }
    EXPECT_EQ(wrong, 0) << first.str();
    if (wrong) t::WriteWindowPng(hwnd_, PngPath("layout_look_" + FileLabel() + "_" + when + ".png"));
  }

  AdvancedEnvironment env_;
  std::unique_ptr<CDlgBase> dialog_;
  MidDragHandler* handler_ = nullptr;
  HWND hwnd_ = nullptr;
  bool vertical_ = false;
  COLORREF fillColor_ = kFill;
  COLORREF underColor_ = kUnder;
};

TEST_P(LayoutLook, BarsAndThumbsOverWhatLiesUnderThem) {
  const LookCase& c = GetParam();
  Build(c);
  ExpectScene("first_paint");

  // The first divider dragged 40 pixels on; the handler acts on the move.
  const CPoint from = OnFirstBar(0), to = OnFirstBar(40);
  t::AdvanceTime(1000);
  t::MouseMove(hwnd_, from);
  t::PumpUntilIdle();
  t::MouseDown(hwnd_, from);
  t::PumpUntilIdle();
  ExpectScene("pressed");
  handler_->armed = true;
  t::MouseMove(hwnd_, to);
  t::PumpUntilIdle();
  EXPECT_TRUE(handler_->heard);
  ExpectScene("dragged");
  t::MouseUp(hwnd_, to);
  t::PumpUntilIdle();
  ExpectScene("released");
  if (c.midDrag == MidDrag::Nothing || c.midDrag == MidDrag::DeletePane || c.midDrag == MidDrag::MoveUnder) {
    // The divider followed the pointer: 40 pixels on.
    const CRect bar = Layout()->GetDivision(0).barRect;
    EXPECT_EQ(vertical_ ? bar.left : bar.top, 10 + (vertical_ ? 120 : 90) + 40);
  }

  // A control in a pane repaints alone: the layout's look is kept.
  if (auto* fill = dialog_->GetControl(u"fill")) {
    fillColor_ = kFillAgain;
    fill->SetAttribute(u"color", CString(platform::Utf8ToUtf16(Hex(kFillAgain))), FALSE);
    fill->UpdateControl(TRUE);
    t::PumpUntilIdle();
    ExpectScene("pane_control_repainted");
  }
  // What lies under a bar changes: the bar shows it through its clear
  // lines.
  if (auto* under = dialog_->GetControl(u"under")) {
    underColor_ = kUnderAgain;
    under->SetAttribute(u"color", CString(platform::Utf8ToUtf16(Hex(kUnderAgain))), FALSE);
    under->UpdateControl(TRUE);
    t::PumpUntilIdle();
    ExpectScene("under_repainted");
  }
}

const LookCase kLookCases[] = {
    {"horizontal", false, MidDrag::Nothing},
    {"vertical", true, MidDrag::Nothing},
    {"horizontal, the layout hidden mid-drag", false, MidDrag::HideLayout},
    {"vertical, the layout hidden mid-drag", true, MidDrag::HideLayout},
    {"horizontal, the layout deleted mid-drag", false, MidDrag::DeleteLayout},
    {"horizontal, the layout moved mid-drag", false, MidDrag::MoveLayout},
    {"vertical, the layout moved mid-drag", true, MidDrag::MoveLayout},
    {"horizontal, a pane deleted mid-drag", false, MidDrag::DeletePane},
    {"vertical, a pane deleted mid-drag", true, MidDrag::DeletePane},
    {"horizontal, what lies under the bar moved mid-drag", false, MidDrag::MoveUnder},
    {"vertical, what lies under the bar moved mid-drag", true, MidDrag::MoveUnder},
    {"horizontal, two bars a pixel apart", false, MidDrag::Nothing, "1"},
    {"vertical, two bars a pixel apart", true, MidDrag::Nothing, "1"},
    {"horizontal, two bars touching", false, MidDrag::Nothing, "0"},
    {"vertical, two bars touching", true, MidDrag::Nothing, "0"},
};

INSTANTIATE_TEST_SUITE_P(Scenes, LayoutLook, ::testing::ValuesIn(kLookCases));

}  // namespace
