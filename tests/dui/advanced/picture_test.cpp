// The picture control on a real dialog: the six show modes read back from
// the window, the two setters' answers, the mode words, and the dialog's
// frame picture with one corner size and with four border sizes.
#include "dui/advanced/dui_picture.h"

#include "tests/dui/advanced/advanced_support.h"

namespace {

using namespace advtest;

// Each colour names one part of a source picture, so an exact match in the captured window tells
// which part was drawn at that point.
constexpr COLORREF kMark = RGB(0xF0, 0x10, 0x10);
constexpr COLORREF kBody = RGB(0x10, 0x40, 0xF0);
constexpr COLORREF kLeftHalf = RGB(0x10, 0xC0, 0x10);
constexpr COLORREF kRightHalf = RGB(0xC0, 0xC0, 0x10);
constexpr COLORREF kSolid = RGB(0x30, 0x90, 0x90);

// Nine-grid regions: 0 top-left .. 8 bottom-right, row by row.
constexpr COLORREF kRegion[9] = {RGB(200, 0, 0),   RGB(0, 200, 0),   RGB(0, 0, 200),
                                 RGB(200, 200, 0), RGB(0, 200, 200), RGB(200, 0, 200),
                                 RGB(100, 50, 0),  RGB(0, 100, 50),  RGB(50, 0, 100)};

// Gives the nine-grid index of a pixel. The borders right and bottom are counted back from the far
// edge: in 10 x 10 with borders 2, 3, 4, 1 the pixel (6, 9) has 6 >= 10 - 4 and 9 >= 10 - 1, so
// row 2, column 2, index 8. The same function paints the source pictures and gives the expected
// colours at the control's size, which works because borders keep their pixel size when the
// picture is stretched.
int RegionOf(int x, int y, int width, int height, int left, int top, int right, int bottom) {
  const int column = x < left ? 0 : x >= width - right ? 2 : 1;
  const int row = y < top ? 0 : y >= height - bottom ? 2 : 1;
  return row * 3 + column;
}

// Writes the source pictures into the environment's folder before each test; the markup then names
// them by file name alone.
class Pictures : public ::testing::Test {
 protected:
  void SetUp() override {
    // A 10 x 10 tile whose top-left pixel marks where each copy starts.
    WritePicture(env_.Folder(), "tile.png", 10, 10, [](int x, int y) { return x == 0 && y == 0 ? kMark : kBody; });
    WritePicture(env_.Folder(), "halves.png", 10, 10, [](int x, int) { return x < 5 ? kLeftHalf : kRightHalf; });
    WritePicture(env_.Folder(), "wide.png", 200, 100, [](int, int) { return kSolid; });
    WritePicture(env_.Folder(), "tall.png", 100, 200, [](int, int) { return kSolid; });
    // Nine squares of 3 x 3, so a frame size of 3 cuts exactly along the colour borders.
    WritePicture(env_.Folder(), "grid9.png", 9, 9,
                 [](int x, int y) { return kRegion[RegionOf(x, y, 9, 9, 3, 3, 3, 3)]; });
    // Four different borders, so that two sides mixed up by the control would show. The centre is
    // 4 wide (x 2 to 5) and 6 high (y 3 to 8).
    WritePicture(env_.Folder(), "mid.png", 10, 10,
                 [](int x, int y) { return kRegion[RegionOf(x, y, 10, 10, 2, 3, 4, 1)]; });
  }
  ControlsEnvironment& Env() { return env_; }

  AdvancedEnvironment env_;
};

TEST_F(Pictures, ShowModesDrawWhereTheModeSays) {
  // The pos values are left, top, right, bottom, so "tile" is 25 x 12. No two controls overlap,
  // and one capture serves all the checks below.
  auto dialog = MakeBodyDialog(
      "<img name=\"tile\" pos=\"10,10,35,22\" image=\"tile.png\" mode=\"tile\"/>"
      "<img name=\"corner\" pos=\"50,10,90,40\" image=\"tile.png\" align=\"right\" valign=\"bottom\"/>"
      "<img name=\"centre\" pos=\"100,10,107,20\" image=\"halves.png\" align=\"center\"/>"
      "<img name=\"wide\" pos=\"10,50,110,150\" image=\"wide.png\" mode=\"ratioextrude\"/>"
      "<img name=\"tall\" pos=\"120,50,220,150\" image=\"tall.png\" mode=\"ratioextrude\"/>"
      "<img name=\"none\" pos=\"230,50,260,80\" mode=\"tile\"/>"
      "<img name=\"stretch\" pos=\"270,50,300,80\" image=\"wide.png\" mode=\"extrude\"/>"
      "<img name=\"frame\" pos=\"10,160,40,184\" image=\"grid9.png\" mode=\"frame\" framesize=\"3\"/>"
      "<img name=\"mid\" pos=\"50,160,90,190\" image=\"mid.png\" mode=\"mid\" width-lt=\"2\" height-lt=\"3\""
      " width-rb=\"4\" height-rb=\"1\"/>");
  const t::PixelImage shot = Capture(dialog->m_hWnd);
  auto rectOf = [&](const char16_t* name) { return dialog->GetControl(name)->GetRect(); };

  // Tiles at x 0, 10, 20 (the last 5 wide) and y 0, 10 (the second row 2
  // high); nothing of the background is left.
  const CRect tile = rectOf(u"tile");
  // Marks are gathered row by row and relative to the control, the order in which the expected
  // list is written.
  std::vector<CPoint> marks;
  for (int y = tile.top; y < tile.bottom; ++y)
    for (int x = tile.left; x < tile.right; ++x)
      if (shot.ColorAt(x, y) == kMark) marks.emplace_back(x - tile.left, y - tile.top);
  EXPECT_EQ(marks, (std::vector<CPoint>{{0, 0}, {10, 0}, {20, 0}, {0, 10}, {10, 10}, {20, 10}}));
  EXPECT_EQ(InkCount(shot, kDialogBack, tile), tile.Width() * tile.Height());

  // Bounds have exclusive right and bottom edges, so the single mark pixel of "corner" is (30, 20,
  // 31, 21) in a 40 x 30 control. In "centre" the 10-pixel picture starts at -1 in a width of 7:
  // picture columns 1 to 7 are seen, 4 of the left half and 3 of the right. "wide" is halved to
  // 100 x 50, which leaves 25 rows free above and below.
  const struct {
    const char16_t* name;
    COLORREF color;
    CRect bounds;  // relative to the control
  } placed[] = {
      {u"corner", kMark, CRect(30, 20, 31, 21)},       // right and bottom: (W - 10, H - 10)
      {u"centre", kLeftHalf, CRect(0, 0, 4, 10)},      // W - w = -3: x = -1
      {u"centre", kRightHalf, CRect(4, 0, 7, 10)},
      {u"wide", kSolid, CRect(0, 25, 100, 75)},        // 200 x 100 at (0, 25, 100, 50)
      {u"tall", kSolid, CRect(25, 0, 75, 100)},        // 100 x 200 at (25, 0, 50, 100)
      {u"stretch", kSolid, CRect(0, 0, 30, 30)},
  };
  for (const auto& row : placed) {
    const CRect rc = rectOf(row.name);
    CRect bounds = BoundsOf(shot, row.color, rc);
    bounds.OffsetRect(-rc.left, -rc.top);
    EXPECT_EQ(bounds, row.bounds) << Narrow(row.name);
  }
  // A control without an image leaves the background alone, even with a mode set.
  EXPECT_EQ(InkCount(shot, kDialogBack, rectOf(u"none")), 0);

  // The nine-grids: corners unscaled, edges and centre stretched.
  const struct {
    const char16_t* name;
    int left, top, right, bottom;
  } grids[] = {{u"frame", 3, 3, 3, 3}, {u"mid", 2, 3, 4, 1}};
  // Each region has one flat colour, so stretching cannot change a pixel's expected colour and
  // every pixel can be compared exactly. The assertion ends the test at the first wrong pixel
  // instead of reporting up to 1200 of them for "mid".
  for (const auto& grid : grids) {
    const CRect rc = rectOf(grid.name);
    for (int y = 0; y < rc.Height(); ++y)
      for (int x = 0; x < rc.Width(); ++x)
        ASSERT_EQ(shot.ColorAt(rc.left + x, rc.top + y),
                  kRegion[RegionOf(x, y, rc.Width(), rc.Height(), grid.left, grid.top, grid.right, grid.bottom)])
            << Narrow(grid.name) << " at " << x << "," << y;
  }
}

TEST_F(Pictures, SettersAnswerWhetherAnythingChanged) {
  auto dialog = MakeBodyDialog("<img name=\"pic\" pos=\"10,10,50,50\" image=\"grid9.png\"/>");
  auto* picture = ControlAs<CDuiPicture>(*dialog, u"pic");
  ASSERT_NE(picture, nullptr);
  // The rows run in order on one control, and each starts from the state the row before left. A
  // new frame size alone counts as a change in mode 3 but not in modes 0 and 1: {1, 9} stores 9
  // along with the new mode, then {1, 4} answers 0 and 9 stays.
  const struct {
    int mode, frame;
    int answer;
    int modeAfter, frameAfter;
  } rows[] = {
      {0, 7, 0, 0, 3},  // mode 0 again: nothing, whatever the frame size
      {3, 3, 1, 3, 3},
      {3, 3, 0, 3, 3},  // same mode 3 and frame size
      {3, 5, 1, 3, 5},  // another frame size
      {1, 9, 1, 1, 9},
      {1, 4, 0, 1, 9},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(picture->SetShowMode(row.mode, row.frame), row.answer) << row.mode << "," << row.frame;
    EXPECT_EQ(picture->GetShowMode(), row.modeAfter);
    EXPECT_EQ(picture->GetFrameSize(), row.frameAfter);
  }
  // Unlike SetShowMode, this setter answers 1 again for the same values.
  EXPECT_EQ(picture->SetMidMode(1, 2, 3, 4), 1);
  EXPECT_EQ(picture->SetMidMode(1, 2, 3, 4), 1);
  EXPECT_EQ(picture->GetShowMode(), CDuiPicture::Mid);
  // The rectangle here carries four border widths in the order left, top, right, bottom, not a
  // position.
  EXPECT_EQ(picture->GetMidBorders(), CRect(1, 2, 3, 4));

  // The setter repaints at once: the picture now shows the mid nine-grid.
  t::PumpUntilIdle();
  // The point is in window coordinates: (10, 10) is the control's own top-left pixel and so lies
  // in region 0.
  EXPECT_EQ(Capture(dialog->m_hWnd).ColorAt(10, 10), kRegion[0]);

  // An unknown mode word is refused and the mode set before stays; the word for stretching is
  // "extrude".
  EXPECT_EQ(picture->SetAttribute(u"mode", u"stretch", TRUE), E_FAIL);
  EXPECT_EQ(picture->GetShowMode(), CDuiPicture::Mid);
  EXPECT_EQ(picture->SetAttribute(u"mode", u"tile", TRUE), 0);
  EXPECT_EQ(picture->SetAttribute(u"framesize", u"6", TRUE), 1);
  EXPECT_EQ(picture->SetAttribute(u"shape", u"6", TRUE), E_FAIL);
  // An image that does not load: E_FAIL, and the control still draws.
  EXPECT_EQ(picture->SetAttribute(u"image", u"missing.png", TRUE), E_FAIL);
  EXPECT_EQ(picture->SetAttribute(u"image", u"", TRUE), E_FAIL);
  RepaintAll(*dialog);
  // After the failed loads the earlier picture is gone too: the control's whole area shows the
  // dialog's background.
  EXPECT_EQ(InkCount(Capture(dialog->m_hWnd), kDialogBack, picture->GetRect()), 0);
}

// The frame attributes of the dialog itself produce a picture control, and the attributes given
// decide its mode: framesize leads to Frame, the four border sizes to Mid.
TEST_F(Pictures, DialogFramePictureIsAPictureControl) {
  const struct {
    const char* what;
    std::string attributes;
    int left, top, right, bottom;
    int mode;
  } rows[] = {
      {"one corner size", "frame=\"grid9.png\" framesize=\"3\"", 3, 3, 3, 3, CDuiPicture::Frame},
      {"four border sizes", "frame=\"mid.png\" width-lt=\"2\" height-lt=\"3\" width-rb=\"4\" height-rb=\"1\"", 2, 3,
       4, 1, CDuiPicture::Mid},
  };
  for (const auto& row : rows) {
    auto dialog = MakeRootDialog(row.attributes, "", 60, 40);
    // The frame picture has no name in the markup and is found by its id 903. The cast gives null
    // both for a missing control and for one of another type, so the assertion covers both.
    auto* frame = dynamic_cast<CDuiPicture*>(dialog->FindBaseControlById(903));
    ASSERT_NE(frame, nullptr) << row.what;
    EXPECT_EQ(frame->GetShowMode(), row.mode) << row.what;
    // Each mode keeps its sizes in its own getter. In the Frame row all four borders are equal, so
    // left stands for the one corner size.
    if (row.mode == CDuiPicture::Mid)
      EXPECT_EQ(frame->GetMidBorders(), CRect(row.left, row.top, row.right, row.bottom));
    else
      EXPECT_EQ(frame->GetFrameSize(), row.left);
    CRect client;
    ::GetClientRect(dialog->m_hWnd, &client);
    // The frame covers the whole client area, which is why the probes below can use client
    // coordinates directly.
    EXPECT_EQ(frame->GetRect(), client) << row.what;
    const t::PixelImage shot = Capture(dialog->m_hWnd);
    const int w = client.Width(), h = client.Height();
    // The probes go row by row through corners, edge middles and centre, so the index of a probe
    // is also its region number.
    const CPoint probes[] = {{0, 0}, {w / 2, 0}, {w - 1, 0}, {0, h / 2}, {w / 2, h / 2},
                             {w - 1, h / 2}, {0, h - 1}, {w / 2, h - 1}, {w - 1, h - 1}};
    for (int i = 0; i < 9; ++i)
      EXPECT_EQ(shot.ColorAt(probes[i].x, probes[i].y), kRegion[i]) << row.what << " region " << i;
    // Just inside each border the edges begin: the borders are unscaled.
    EXPECT_EQ(shot.ColorAt(row.left, row.top), kRegion[4]) << row.what;
    // The last centre pixel and, one step further on both axes, the first pixel of the
    // bottom-right corner. With borders 4 and 1 in a 60 x 40 client these are (55, 38) and (56,
    // 39).
    EXPECT_EQ(shot.ColorAt(w - row.right - 1, h - row.bottom - 1), kRegion[4]) << row.what;
    EXPECT_EQ(shot.ColorAt(w - row.right, h - row.bottom), kRegion[8]) << row.what;
  }
}

}  // namespace
