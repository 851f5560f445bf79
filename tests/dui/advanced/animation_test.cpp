// The animated image and the progress bar: the GIF block walker on files
// built byte by byte (frames, delays, comments, truncations), the frames a
// control gets from them and how they compose, advancing on the dialog's
// control timer through the injected clock, "run", the running progress
// bar, and files that are not what they say.
#include <malloc.h>

#include "dui/advanced/animate_image.h"
#include "dui/advanced/dui_progress.h"
#include "dui/advanced/gif_walker.h"

#include "tests/dui/advanced/advanced_support.h"
#include "tests/dui/advanced/gif_builder.h"

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's allocator replaces malloc's; its runtime answers
// (the compiler here ships no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

using namespace advtest;
using gifbuild::Gif;

const std::vector<gifbuild::Rgb> kPalette = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// Bytes the heap holds now (the sanitizer's own heap in a sanitizer build).
size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

GifLayout Layout(const std::string& bytes) {
  GifLayout layout;
  EXPECT_TRUE(ReadGifLayout(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), layout));
  return layout;
}

// Three whole frames, red, green, blue, with the given first delay.
std::string ThreeFrames(int firstDelay) {
  return Gif(4, 4, kPalette)
      .Control(firstDelay).Solid(0, 0, 4, 4, 1)
      .Control(3).Solid(0, 0, 4, 4, 2)
      .Control(4).Solid(0, 0, 4, 4, 3)
      .End();
}

TEST(GifWalker, FramesDelaysAndTheBytesOfEachFrame) {
  // A comment between the first frame's control extension and its
  // descriptor; the second frame has no control extension.
  const Gif head(4, 4, kPalette);
  const std::string frame1 = Gif(head).Control(10, 2).Comment("note").Solid(1, 2, 3, 2, 1).Bytes().substr(head.Bytes().size());
  const std::string frame2 = Gif(head).Solid(0, 0, 4, 4, 2).Bytes().substr(head.Bytes().size());
  const std::string file = head.Bytes() + frame1 + frame2 + "\x3B";
  const GifLayout layout = Layout(file);
  EXPECT_EQ(layout.screenWidth, 4);
  EXPECT_EQ(layout.screenHeight, 4);
  EXPECT_EQ(layout.colorTableSize, 12u);
  ASSERT_EQ(layout.frames.size(), 2u);
  const GifFrameSpan& first = layout.frames[0];
  EXPECT_EQ(CRect(first.left, first.top, first.left + first.width, first.top + first.height), CRect(1, 2, 4, 4));
  EXPECT_EQ(first.delay, 10);
  EXPECT_EQ(first.disposal, 2);
  EXPECT_EQ(layout.frames[1].delay, -1);
  const auto* data = reinterpret_cast<const BYTE*>(file.data());
  const std::vector<BYTE> one = ExtractGifFrame(data, file.size(), layout, first);
  EXPECT_EQ(std::string(one.begin(), one.end()), head.Bytes() + frame1 + "\x3B");
  const std::vector<BYTE> two = ExtractGifFrame(data, file.size(), layout, layout.frames[1]);
  EXPECT_EQ(std::string(two.begin(), two.end()), head.Bytes() + frame2 + "\x3B");

  // Cut files: a data chain that runs past the end keeps the frames before
  // it; a header or colour table cut short is no GIF at all.
  const std::string whole = ThreeFrames(10);
  EXPECT_EQ(Layout(whole).frames.size(), 3u);
  EXPECT_EQ(Layout(whole.substr(0, whole.size() - 4)).frames.size(), 2u);
  GifLayout cut;
  for (size_t size : {size_t{3}, size_t{12}, size_t{13}, size_t{20}})
    EXPECT_FALSE(ReadGifLayout(reinterpret_cast<const BYTE*>(whole.data()), size, cut)) << size;
  // An unknown block ends the walk.
  EXPECT_EQ(Layout(Gif(4, 4, kPalette).Solid(0, 0, 4, 4, 1).Raw("\x99").Solid(0, 0, 4, 4, 2).End()).frames.size(), 1u);
}

TEST(GifWalker, DelayToTicks) {
  const struct {
    int delay, ticks;
  } rows[] = {{10, 4}, {3, 1}, {4, 2}, {-1, 1}, {0, 1}, {1, 1}, {2, 1}, {7, 3}};
  for (const auto& row : rows) EXPECT_EQ(GifDelayToTicks(row.delay), row.ticks) << row.delay;
}

class Animations : public ::testing::Test {
 protected:
  void SetUp() override {
    Write("three.gif", ThreeFrames(10));
    Write("still.gif", Gif(4, 4, kPalette).Control(10).Solid(0, 0, 4, 4, 3).End());
    // The second frame patches the bottom-right corner only.
    Write("patch.gif", Gif(4, 4, kPalette).Control(10).Solid(0, 0, 4, 4, 1).Control(10).Solid(2, 2, 2, 2, 2).End());
    // The first frame goes back to the background before the second.
    Write("dispose.gif",
          Gif(4, 4, kPalette).Control(10, 2).Solid(0, 0, 4, 4, 1).Control(10).Solid(2, 2, 2, 2, 2).End());
    const std::string three = ThreeFrames(10);
    Write("cut.gif", three.substr(0, three.size() - 4));
    Write("header.gif", three.substr(0, 11));
    Write("table.gif", three.substr(0, 18));
    Write("fake.gif", "this is not a picture");
    Write("empty.gif", "");
    Write("noframe.gif", Gif(4, 4, kPalette).Comment("nothing").End());
    Write("zero.gif", Gif(0, 0, kPalette).Control(3).Solid(0, 0, 0, 0, 1).Control(3).Solid(0, 0, 0, 0, 2).End());
    // The middle frame's data uses a code size no decoder takes.
    Write("bad.gif", Gif(4, 4, kPalette).Control(3).Solid(0, 0, 4, 4, 1).Control(3)
                         .Image(0, 0, 4, 4, std::vector<int>(16, 2), 13).Control(3).Solid(0, 0, 4, 4, 3).End());
    WriteStrip(env_.Folder(), "strip.png", 4, 4, {kRed, kGreen, kBlue, RGB(255, 255, 255)});
  }
  void Write(const std::string& name, const std::string& bytes) { env_.Folder().Write(name, bytes); }
  // The colour the control shows at its top-left pixel.
  COLORREF Shown(CDlgBase& dialog, const char16_t* name, int dx = 0, int dy = 0) {
    const CRect rc = dialog.GetControl(name)->GetRect();
    return Capture(dialog.m_hWnd).ColorAt(rc.left + dx, rc.top + dy);
  }

  AdvancedEnvironment env_;
};

TEST_F(Animations, FramesFromFiles) {
  auto dialog = MakeBodyDialog(
      "<animateimg name=\"three\" pos=\"10,10,14,14\" img-gif=\"three.gif\" maxindex=\"5\"/>"
      "<animateimg name=\"still\" pos=\"20,10,24,14\" img-gif=\"still.gif\" run=\"1\"/>"
      "<animateimg name=\"cut\" pos=\"30,10,34,14\" img-gif=\"cut.gif\"/>"
      "<animateimg name=\"strip\" pos=\"40,10,44,14\" image=\"strip.png\" maxindex=\"4\" index=\"2\"/>"
      "<animateimg name=\"bad\" pos=\"50,10,54,14\" img-gif=\"bad.gif\" index=\"1\"/>"
      "<animateimg name=\"far\" pos=\"60,10,64,14\" img-gif=\"three.gif\" index=\"7\"/>");
  auto* three = ControlAs<CDuiAnimateImage>(*dialog, u"three");
  ASSERT_NE(three, nullptr);
  EXPECT_TRUE(three->IsGif());
  EXPECT_EQ(three->GetFrameCount(), 3);
  EXPECT_EQ(three->GetTicksPerFrame(), 4);

  auto* still = ControlAs<CDuiAnimateImage>(*dialog, u"still");
  EXPECT_FALSE(still->IsGif());
  EXPECT_EQ(still->GetFrameCount(), 1);
  EXPECT_EQ(Shown(*dialog, u"still"), kBlue);
  auto* cut = ControlAs<CDuiAnimateImage>(*dialog, u"cut");
  EXPECT_EQ(cut->GetFrameCount(), 2);
  auto* strip = ControlAs<CDuiAnimateImage>(*dialog, u"strip");
  EXPECT_EQ(strip->GetFrameCount(), 4);
  EXPECT_EQ(strip->GetPictureWidth(), 4);
  EXPECT_EQ(Shown(*dialog, u"strip"), kBlue);
  // A frame that did not decode shows the background; an index past the
  // frames shows frame 0.
  auto* bad = ControlAs<CDuiAnimateImage>(*dialog, u"bad");
  EXPECT_EQ(bad->GetFrameCount(), 3);
  EXPECT_FALSE(bad->GetFrames()[1].decoded);
  EXPECT_EQ(Shown(*dialog, u"bad"), kDialogBack);
  EXPECT_EQ(Shown(*dialog, u"far"), kRed);
}

TEST_F(Animations, AdvancesOnTheControlTimerAndComposesFrames) {
  t::FrozenClock clock;
  auto dialog = MakeBodyDialog(
      "<animateimg name=\"three\" pos=\"10,10,14,14\" img-gif=\"three.gif\" run=\"1\"/>"
      "<animateimg name=\"patch\" pos=\"20,10,24,14\" img-gif=\"patch.gif\" index=\"1\"/>"
      "<animateimg name=\"dispose\" pos=\"30,10,34,14\" img-gif=\"dispose.gif\" index=\"1\"/>"
      "<animateimg name=\"strip\" pos=\"40,10,44,14\" image=\"strip.png\" maxindex=\"4\" run=\"1\""
      " timer-count=\"2\"/>");
  auto* three = ControlAs<CDuiAnimateImage>(*dialog, u"three");
  // Delay 10 is 4 ticks; the next frames' delays 3 and 4 are 1 and 2.
  const struct {
    int index;
    COLORREF color;
  } ticks[] = {{0, kRed}, {0, kRed}, {0, kRed}, {1, kGreen}, {2, kBlue}, {2, kBlue}, {0, kRed}};
  int step = 0;
  for (const auto& tick : ticks) {
    t::AdvanceTimeAndPump(30);
    EXPECT_EQ(three->GetIndex(), tick.index) << "tick " << step;
    EXPECT_EQ(Shown(*dialog, u"three"), tick.color) << "tick " << step;
    ++step;
  }
  EXPECT_EQ(ControlAs<CDuiAnimateImage>(*dialog, u"strip")->GetIndex(), 3);
  EXPECT_EQ(Shown(*dialog, u"strip"), RGB(255, 255, 255));

  // The patch lies over the first frame; after "restore to background" it
  // lies over what is under the control.
  EXPECT_EQ(Shown(*dialog, u"patch", 0, 0), kRed);
  EXPECT_EQ(Shown(*dialog, u"patch", 3, 3), kGreen);
  EXPECT_EQ(Shown(*dialog, u"dispose", 0, 0), kDialogBack);
  EXPECT_EQ(Shown(*dialog, u"dispose", 3, 3), kGreen);
}

TEST_F(Animations, ManyFramesOnALargeScreenHoldOneCanvasNotEveryFrame) {
  // A file of about 1 KB: frame i sets the one pixel (i, 0) of an 800 x 800
  // screen, red, green, blue in turn, and keeps what was there. Decoded,
  // each frame is a whole screen.
  constexpr int kSide = 800;
  constexpr int kFrames = 60;
  constexpr size_t kScreenBytes = size_t{kSide} * kSide * 4;
  Gif gif(kSide, kSide, kPalette);
  for (int i = 0; i < kFrames; ++i) gif.Control(3).Solid(i, 0, 1, 1, 1 + i % 3);
  Write("many.gif", gif.End());
  const COLORREF colors[] = {kRed, kGreen, kBlue};
  t::FrozenClock clock;
  // The small control keeps a cell of every frame; the large one, whose
  // cells would pass the back buffer's bound, only the shown frame's.
  auto dialog = MakeBodyDialog("<animateimg name=\"small\" pos=\"0,0,16,16\"/>"
                               "<animateimg name=\"large\" pos=\"0,20,800,820\"/>",
                               kSide, kSide + 40);
  RepaintAll(*dialog);
  const size_t before = HeapInUse();
  for (const char16_t* name : {u"small", u"large"}) {
    ASSERT_EQ(dialog->GetControl(name)->SetAttribute(u"img-gif", u"many.gif", TRUE), 1);
    dialog->GetControl(name)->SetAttribute(u"run", u"1", TRUE);
  }
  RepaintAll(*dialog);
  EXPECT_LT(HeapInUse(), before + 4 * kScreenBytes) << "after loading";
  EXPECT_EQ(ControlAs<CDuiAnimateImage>(*dialog, u"large")->GetFrameCount(), kFrames);

  // Shown frame by frame, the picture holds every frame so far; back at
  // frame 0 it starts again.
  const struct {
    int ticks;
    int index;
  } steps[] = {{5, 5}, {kFrames - 5 - 1, kFrames - 1}, {1, 0}};
  for (const auto& step : steps) {
    for (int i = 0; i < step.ticks; ++i) t::AdvanceTimeAndPump(30);
    SCOPED_TRACE(step.index);
    ASSERT_EQ(ControlAs<CDuiAnimateImage>(*dialog, u"large")->GetIndex(), step.index);
    const t::PixelImage image = Capture(dialog->m_hWnd);
    const int top = dialog->GetControl(u"large")->GetRect().top;
    for (int x = 0; x <= step.index; ++x) EXPECT_EQ(image.ColorAt(x, top), colors[x % 3]) << x;
    if (step.index + 1 < kFrames) {
      EXPECT_EQ(image.ColorAt(step.index + 1, top), kDialogBack);
    }
    const int inSmall = std::min(step.index, 15);
    EXPECT_EQ(image.ColorAt(inSmall, 0), colors[inSmall % 3]);
    EXPECT_LT(HeapInUse(), before + 4 * kScreenBytes);
  }
}

TEST_F(Animations, RunWordsAndTheRunningProgressBar) {
  t::FrozenClock clock;
  auto dialog = MakeBodyDialog(
      "<animateimg name=\"a\" pos=\"10,10,14,14\" img-gif=\"three.gif\"/>"
      "<progress name=\"p\" pos=\"10,20,110,30\" value=\"98\"/>"
      "<progress name=\"q\" pos=\"10,40,110,50\" value=\"30\" title=\"Load \" max-value=\"1000\"/>");
  auto* image = ControlAs<CDuiAnimateImage>(*dialog, u"a");
  auto* progress = ControlAs<CDuiProgress>(*dialog, u"p");
  const struct {
    CControlBase* control;
    const char16_t* word;
    bool running;
  } rows[] = {
      {image, u"1", true},     {image, u"true", false}, {image, u"1", true},  {image, u"0", false},
      {progress, u"1", true},  {progress, u"0", false}, {progress, u"true", true},
  };
  for (const auto& row : rows) {
    row.control->SetAttribute(u"run", row.word, FALSE);
    const bool running = row.control == image ? image->IsRunning() : progress->IsRunning();
    EXPECT_EQ(running, row.running) << Narrow(row.control->GetName()) << " " << Narrow(row.word);
  }
  EXPECT_EQ(image->SetAttribute(u"run", u"", FALSE), E_FAIL);

  // Three ticks a step: 98, 99, then back to 0.
  const int values[] = {98, 98, 99, 99, 99, 0};
  for (int expected : values) {
    t::AdvanceTimeAndPump(30);
    EXPECT_EQ(progress->GetValue(), expected);
  }
  EXPECT_EQ(progress->GetShownText(), CString(u"0%"));
  EXPECT_EQ(ControlAs<CDuiProgress>(*dialog, u"q")->GetShownText(), CString(u"Load 30"));
}

TEST_F(Animations, BadFilesFailAndLeaveAWorkingControl) {
  duitest::CapturedLog log(env_.Folder());
  auto dialog = MakeBodyDialog("<animateimg name=\"a\" pos=\"10,10,14,14\" img-gif=\"three.gif\"/>"
                               "<animateimg name=\"z\" pos=\"20,10,20,14\" img-gif=\"three.gif\" run=\"1\"/>"
                               "<progress name=\"p\" pos=\"10,20,110,30\" max-value=\"0\" value=\"5\" run=\"1\"/>");
  auto* image = ControlAs<CDuiAnimateImage>(*dialog, u"a");
  const struct {
    const char16_t* text;
    HRESULT answer;
  } rows[] = {
      {u"", E_FAIL},           {u"skin:NOSUCH", E_FAIL},  {u"missing.gif", E_FAIL}, {u"fake.gif", E_FAIL},
      {u"empty.gif", E_FAIL},  {u"header.gif", E_FAIL},   {u"table.gif", E_FAIL},   {u"noframe.gif", E_FAIL},
      {u"zero.gif", E_FAIL},
      {u"nodot", 1},           {u"three.gif", 1},
  };
  for (const auto& row : rows)
    EXPECT_EQ(image->SetAttribute(u"img-gif", row.text, TRUE), row.answer) << Narrow(row.text);
  EXPECT_EQ(image->GetFrameCount(), 3);
  RepaintAll(*dialog);
  EXPECT_EQ(Shown(*dialog, u"a"), kRed);
  const std::string text = log.Text();
  EXPECT_NE(text.find("header is cut short"), std::string::npos);
  EXPECT_NE(text.find("no frame"), std::string::npos);
  EXPECT_NE(text.find("not a picture"), std::string::npos);

  // A zero-width control and an empty range run without dividing by zero.
  for (int i = 0; i < 10; ++i) t::AdvanceTimeAndPump(30);
  EXPECT_EQ(ControlAs<CDuiProgress>(*dialog, u"p")->GetValue(), 0);
  image->SetAttribute(u"maxindex", u"0", TRUE);
  image->SetAttribute(u"run", u"1", TRUE);
  for (int i = 0; i < 10; ++i) t::AdvanceTimeAndPump(30);
  RepaintAll(*dialog);
  EXPECT_EQ(image->GetIndex(), 0);
}

}  // namespace
