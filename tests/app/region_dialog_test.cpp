// Region dialogs on the headless window system: their attributes, hit
// tests, the layered picture with its anti-aliased corners (against the
// mask drawn 16 times larger), a resize, the colour-keyed child that
// carries the controls and forwards the end commands, and the two composed
// over another window as a person would see them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/region_dialog/child_dlg_base.h"
#include "app/region_dialog/dib_surface.h"
#include "app/region_dialog/rgn_dlg_base.h"
#include "app/region_dialog/rounded_mask.h"
#include "platform/testing/screen.h"
#include "tests/dui/core/fixtures/dialog_support.h"

namespace {

using namespace dlgtest;

// COLORREF keeps red in the low byte, while SurfacePixel values read as 0xAARRGGBB, so this
// colour, crbk 306090 in the documents, is compared as kBack on the composed screen and as
// 0xFF306090 on a layered surface.
constexpr COLORREF kBack = RGB(0x30, 0x60, 0x90);
constexpr COLORREF kBoxFill = RGB(0xE0, 0x40, 0x20);

// A region dialog of `xml`, owned by the test.
std::unique_ptr<CRgnDlgBase> MakeRegionDialog(const std::string& xml, int width = 0, int height = 0) {
  // A width and height of 0 leave the size to the document. Create's result is not checked here
  // because some tests pass documents that do not parse; a test that depends on the window checks
  // it itself. The pump lets pending messages finish, so the first picture is there when the
  // caller reads it.
  auto dialog = std::make_unique<CRgnDlgBase>(kTemplateId, nullptr, TRUE, width, height);
  dialog->SetXmlContent(CString(platform::Utf8ToUtf16(xml)));
  dialog->Create(kTemplateId, nullptr);
  t::PumpUntilIdle();
  return dialog;
}

// The attributes go into the root tag as they stand, so the caller writes its own quotes. The crbk
// colour must stay equal to kBack, as the pixel checks rely on it.
std::string RegionXml(const std::string& attributes, const std::string& body = "") {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><rgn_dlg name=\"dlg_region\" crbk=\"306090\" " + attributes +
         "><body>" + body + "</body></rgn_dlg>";
}

// The top byte of a 0xAARRGGBB pixel: 0xFF306090 gives 255, a fully transparent 0 gives 0.
std::uint32_t Alpha(std::uint32_t argb) { return argb >> 24; }

// CRect has the equality operator that EXPECT_EQ needs and a plain RECT lacks.
CRect WindowCRect(HWND hwnd) { return CRect(WindowRectOf(hwnd)); }

class RegionDialog : public ::testing::Test {
 protected:
  // A member of the fixture, so it outlives the dialogs, which are locals of the test bodies and
  // go first.
  DialogEnvironment env_;
};

// Attributes are set directly on dialogs that never get a window, so this needs no fixture. A
// known name returns 1 even when its value is unusable: the flag then stays FALSE and the corner
// 0. Only an unknown name gives E_FAIL.
TEST(RegionDialogAttributes, ChildFlagCornerAndUnknownNames) {
  struct Row {
    const char16_t* name;
    const char16_t* value;
    HRESULT result;
    BOOL child;
    int corner;
  };
  const Row rows[] = {
      {u"child_dlg", u"1", 1, TRUE, 0},       {u"child_dlg", u"true", 1, TRUE, 0},
      {u"child_dlg", u"0", 1, FALSE, 0},      {u"child_dlg", u"false", 1, FALSE, 0},
      {u"child_dlg", u"yes", 1, FALSE, 0},    {u"child_dlg", u"-3", 1, FALSE, 0},
      {u"roundcorner", u"12", 1, FALSE, 12},  {u"roundcorner", u"-40", 1, FALSE, 0},
      {u"roundcorner", u"abc", 1, FALSE, 0},  {u"no_such_thing", u"1", E_FAIL, FALSE, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Narrow(row.name) + "=" + Narrow(row.value));
    // A fresh dialog for each row, so a flag or corner set by one row cannot hide a failure in the
    // next.
    CRgnDlgBase dialog(kTemplateId, nullptr, TRUE, 0, 0);
    EXPECT_EQ(dialog.SetAttribute(row.name, row.value, TRUE), row.result);
    EXPECT_EQ(dialog.HasChildFlag(), row.child);
    EXPECT_EQ(dialog.GetCornerRadius(), row.corner);
  }
  // The dialog base sees every name first.
  CRgnDlgBase dialog(kTemplateId, nullptr, TRUE, 0, 0);
  // Not an attribute of the region dialog's own, so a result other than E_FAIL shows that the name
  // was handed on to the base.
  EXPECT_NE(dialog.SetAttribute(u"title", u"x", TRUE), E_FAIL);
  EXPECT_STREQ(reinterpret_cast<const char*>(dialog.GetClassName()), reinterpret_cast<const char*>(u"rgn_dlg"));
  EXPECT_TRUE(dialog.MatchClassName(u"rgn_dlg"));
  // The base's class name matches too, so code that looks for a plain dialog also accepts a region
  // dialog.
  EXPECT_TRUE(dialog.MatchClassName(u"dlg"));
}

TEST_F(RegionDialog, EveryPointIsClientArea) {
  // "resize" would give a plain dialog sizing borders; a region dialog has none.
  auto dialog = MakeRegionDialog(RegionXml("width=\"200\" height=\"120\" resize=\"1\" roundcorner=\"16\""));
  ASSERT_TRUE(::IsWindow(dialog->m_hWnd));
  const RECT rc = WindowRectOf(dialog->m_hWnd);
  ASSERT_EQ(rc.right - rc.left, 200);
  ASSERT_EQ(rc.bottom - rc.top, 120);
  // Right and bottom edges are exclusive, so the last pixel of a 200 x 120 window is (199, 119).
  // The four corners are in the list although the round corner leaves them undrawn: the hit test
  // does not follow the mask.
  const POINT points[] = {{0, 0}, {1, 1}, {199, 0}, {0, 119}, {199, 119}, {100, 0}, {0, 60}, {199, 60}, {100, 119},
                          {100, 60}};
  for (const POINT& p : points) {
    SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
    // WM_NCHITTEST carries screen coordinates, so the window's origin is added to each point.
    const LPARAM at = MAKELPARAM(rc.left + p.x, rc.top + p.y);
    EXPECT_EQ(::SendMessageW(dialog->m_hWnd, WM_NCHITTEST, 0, at), HTCLIENT);
  }
  // A client area as large as the window shows that no border or caption takes room from it.
  RECT client{};
  ::GetClientRect(dialog->m_hWnd, &client);
  EXPECT_EQ(client.right, 200);
  EXPECT_EQ(client.bottom, 120);
}

TEST_F(RegionDialog, LayeredPictureHasTransparentCornersAndOpaqueCentre) {
  // Negative positions count back from the right and bottom edges: in 160 x 100 the box covers x
  // 40 to 120 and y 30 to 70. So (80, 50) lies in the box and (20, 50) on the bare background.
  auto dialog = MakeRegionDialog(RegionXml("width=\"160\" height=\"100\" roundcorner=\"30\"",
                                           "<testbox name=\"box\" pos=\"40,30,-40,-30\" fill=\"2040E0\"/>"));
  const HWND hwnd = dialog->m_hWnd;
  ASSERT_TRUE(dialog->IsLayered());
  t::WindowState state;
  ASSERT_TRUE(t::GetWindowState(hwnd, state));
  EXPECT_TRUE(state.exStyle & WS_EX_LAYERED);
  EXPECT_TRUE(state.exStyle & WS_EX_NOACTIVATE);
  ASSERT_TRUE(state.visible);

  // The whole pixel must be 0, not just its alpha: with premultiplied colour, a transparent pixel
  // that kept some colour would add it to what lies below. (2, 2) is not at the very corner but
  // still lies outside the arc.
  for (const POINT& corner : {POINT{0, 0}, POINT{159, 0}, POINT{0, 99}, POINT{159, 99}, POINT{2, 2}})
    EXPECT_EQ(t::SurfacePixel(hwnd, corner.x, corner.y), 0u) << corner.x << "," << corner.y;
  // The background where no control draws, and the control itself.
  EXPECT_EQ(t::SurfacePixel(hwnd, 20, 50), 0xFF306090u);
  EXPECT_EQ(t::SurfacePixel(hwnd, 80, 50), 0xFF2040E0u);
  // Straight edges away from the corners are whole pixels.
  EXPECT_EQ(Alpha(t::SurfacePixel(hwnd, 80, 0)), 255u);
  EXPECT_EQ(Alpha(t::SurfacePixel(hwnd, 0, 50)), 255u);
  // Along the corner's arc some pixels are partly covered (anti-aliased).
  int partial = 0;
  // The scanned block is half the roundcorner value of 30 each way, which holds the top left arc.
  // Only alphas strictly between 0 and 255 count, so a hard-edged corner would give none.
  for (int y = 0; y < 15; ++y)
    for (int x = 0; x < 15; ++x) {
      const std::uint32_t a = Alpha(t::SurfacePixel(hwnd, x, y));
      if (a > 0 && a < 255) ++partial;
    }
  EXPECT_GE(partial, 8);

  // Composed on the screen, the corners show the desktop.
  const RECT rc = WindowRectOf(hwnd);
  // The picture is taken of the dialog's own rectangle, so its (0, 0) is the dialog's transparent
  // corner and (80, 50) is inside the box.
  t::PixelImage screen;
  ASSERT_TRUE(t::ComposeScreenArea(rc, screen));
  EXPECT_EQ(screen.ColorAt(0, 0), RGB(0x3A, 0x6E, 0xA5));
  EXPECT_EQ(screen.ColorAt(80, 50), RGB(0x20, 0x40, 0xE0));
}

// The 16-times method: the rounded rectangle filled 16 times larger, each
// 16 x 16 block then averaged into one pixel.
RoundedMask ReferenceMask(int width, int height, int ellipse) {
  // Each final pixel is averaged from 16 x 16 = 256 samples, fine enough to judge a mask to within
  // a few steps of 255.
  constexpr int kScale = 16;
  RoundedMask mask;
  mask.width = width;
  mask.height = height;
  DibSurface32 large(width * kScale, height * kScale);
  // EXPECT and not ASSERT, since the fatal form returns without a value and cannot be used in a
  // function that returns one.
  EXPECT_TRUE(large.Valid());
  {
    using namespace Gdiplus;
    // The inner block ends the Graphics object before the pixels are read below, so that its
    // drawing has reached the surface by then.
    Graphics graphics(large.Dc());
    graphics.SetSmoothingMode(SmoothingModeAntiAlias);
    // Puts whole coordinates on pixel edges rather than pixel centres, so a shape from 0 to w
    // fills exactly w pixels and the average is not shifted to one side.
    graphics.SetPixelOffsetMode(PixelOffsetModeHighQuality);
    graphics.SetCompositingMode(CompositingModeSourceCopy);
    const REAL w = static_cast<REAL>(width * kScale), h = static_cast<REAL>(height * kScale);
    const REAL d = static_cast<REAL>(ellipse * kScale), zero = 0;
    GraphicsPath path;
    // AddArc takes the box of the full ellipse, so d is the corner's diameter, not its radius. The
    // arcs run clockwise from the top left, and the path joins each to the next with a straight
    // line; CloseFigure adds the last one, up the left side. When d equals both sides the lines
    // vanish and a circle remains.
    path.AddArc(zero, zero, d, d, 180.0f, 90.0f);
    path.AddArc(w - d, zero, d, d, 270.0f, 90.0f);
    path.AddArc(w - d, h - d, d, d, 0.0f, 90.0f);
    path.AddArc(zero, h - d, d, d, 90.0f, 90.0f);
    path.CloseFigure();
    SolidBrush white(Color(255, 255, 255, 255));
    graphics.FillPath(&white, &path);
  }
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // The fill is white, so the low byte of a large pixel is its coverage. Adding 128 before
      // dividing by 256 rounds to nearest: with half the samples full, 128 * 255 = 32640, plus 128
      // is 32768, which gives 128.
      int sum = 0;
      for (int v = 0; v < kScale; ++v)
        for (int u = 0; u < kScale; ++u)
          sum += static_cast<int>(large.Pixels()[static_cast<size_t>(y * kScale + v) * (width * kScale) + x * kScale + u] & 0xFF);
      mask.coverage.push_back(static_cast<std::uint8_t>((sum + kScale * kScale / 2) / (kScale * kScale)));
    }
  return mask;
}

TEST(RegionDialogMask, MatchesTheSixteenTimesMethod) {
  struct Row {
    int width, height, ellipse;
    int tolerance;
  };
  // A corner wider than the dialog makes a full circle, whose long nearly
  // straight runs show the renderer's sampling grid a step more.
  for (const Row& row : {Row{40, 30, 12, 2}, Row{24, 24, 24, 2}, Row{50, 20, 7, 2}, Row{30, 30, 60, 3}}) {
    SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height) + " / " + std::to_string(row.ellipse));
    // For the 30 x 30 row with ellipse 60, the reference below is drawn with 30, so the builder
    // has to cut the ellipse the same way to agree.
    const RoundedMask mask = BuildRoundedMask(row.width, row.height, row.ellipse);
    // An ellipse wider than the dialog is cut to the dialog.
    const RoundedMask reference = ReferenceMask(row.width, row.height, std::min({row.ellipse, row.width, row.height}));
    ASSERT_EQ(mask.width, row.width);
    ASSERT_EQ(mask.height, row.height);
    // Fatal, because the loop below indexes both vectors by the size of the first.
    ASSERT_EQ(mask.coverage.size(), reference.coverage.size());
    // The largest difference of a single pixel is judged, not a mean, so one bad pixel cannot hide
    // among many good ones.
    int worst = 0;
    for (size_t i = 0; i < mask.coverage.size(); ++i)
      worst = std::max(worst, std::abs(int(mask.coverage[i]) - int(reference.coverage[i])));
    EXPECT_LE(worst, row.tolerance);
    // This is exact even for the smallest ellipse, 7: the inner corner of pixel (0, 0) is 2.5 *
    // 1.414 = 3.54 from the arc's centre, just beyond the radius of 3.5.
    EXPECT_EQ(mask.coverage.front(), 0);
    EXPECT_EQ(mask.coverage[static_cast<size_t>(row.height / 2) * row.width + row.width / 2], 255);
  }
  // Nothing to mask.
  EXPECT_TRUE(BuildRoundedMask(0, 30, 12).Empty());
  // A corner of 0 gives an empty mask although the size is valid, and a negative size is refused
  // like a zero one. Callers therefore test Empty() before they use the mask's size.
  EXPECT_TRUE(BuildRoundedMask(30, 30, 0).Empty());
  EXPECT_TRUE(BuildRoundedMask(30, -2, 5).Empty());
}

TEST(RegionDialogMask, PremultiplyTouchesOnlyWhatTheMaskCovers) {
  RoundedMask mask;
  mask.width = 2;
  mask.height = 1;
  // One half-covered and one fully covered pixel.
  mask.coverage = {128, 255};
  // A picture larger than the mask: the third column and second row stay.
  std::uint32_t pixels[] = {0xFFFFFFFFu, 0xFF102030u, 0xFF808080u, 0xFF404040u, 0xFF404040u, 0xFF404040u};
  // The picture's rows are 3 pixels long and the mask's 2, so each must be stepped by its own
  // width.
  PremultiplyByMask(pixels, 3, 2, mask);
  // Alpha is scaled along with the colour: 255 * 128 / 255 = 128, or 0x80, in every byte. Full
  // coverage leaves the next pixel as it was.
  EXPECT_EQ(pixels[0], 0x80808080u);
  EXPECT_EQ(pixels[1], 0xFF102030u);
  EXPECT_EQ(pixels[2], 0xFF808080u);
  EXPECT_EQ(pixels[3], 0xFF404040u);
}

TEST_F(RegionDialog, ResizedDialogGetsAMaskOfItsNewSize) {
  auto dialog = MakeRegionDialog(RegionXml("width=\"120\" height=\"80\" roundcorner=\"20\""));
  const HWND hwnd = dialog->m_hWnd;
  // The mask exists for the first size already, so the later checks show that it is replaced and
  // not just built late.
  ASSERT_EQ(dialog->GetMask().width, 120);
  ::SetWindowPos(hwnd, nullptr, 0, 0, 260, 140, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  t::PumpUntilIdle();
  EXPECT_EQ(dialog->GetMask().width, 260);
  EXPECT_EQ(dialog->GetMask().height, 140);
  // The new last pixel must be cut away, and (200, 100), outside the old 120 x 80 picture, must be
  // painted: both the mask and the surface have grown.
  EXPECT_EQ(t::SurfacePixel(hwnd, 259, 139), 0u);
  EXPECT_EQ(t::SurfacePixel(hwnd, 200, 100), 0xFF306090u);
  // Smaller again.
  ::SetWindowPos(hwnd, nullptr, 0, 0, 130, 90, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  t::PumpUntilIdle();
  EXPECT_EQ(dialog->GetMask().width, 130);
  // This point lay well inside the 260 x 140 picture and was opaque there, so a mask left from the
  // larger size would fail here.
  EXPECT_EQ(t::SurfacePixel(hwnd, 129, 89), 0u);
  EXPECT_EQ(t::SurfacePixel(hwnd, 65, 45), 0xFF306090u);
}

TEST_F(RegionDialog, SizeFromTheDocumentWhenTheBuilderGaveNone) {
  struct Row {
    // Zeros stand for a builder that gave no size; the second row has builder and document agree.
    int builderWidth, builderHeight;
    std::string attributes;
    int width, height;
  };
  const Row rows[] = {
      {0, 0, "width=\"220\" height=\"130\"", 220, 130},
      {300, 150, "width=\"300\" height=\"150\"", 300, 150},
  };
  for (const Row& row : rows) {
    auto dialog = MakeRegionDialog(RegionXml(row.attributes), row.builderWidth, row.builderHeight);
    const RECT rc = WindowRectOf(dialog->m_hWnd);
    EXPECT_EQ(rc.right - rc.left, row.width);
    EXPECT_EQ(rc.bottom - rc.top, row.height);
  }
}

TEST_F(RegionDialog, BadInputNeverCrashes) {
  // No size anywhere, a document that does not parse, a hostile corner.
  const std::string xmls[] = {
      RegionXml("roundcorner=\"5\""),
      "<?xml version=\"1.0\"?><rgn_dlg width=\"100\" height=",
      RegionXml("width=\"0\" height=\"0\" roundcorner=\"2147483647\" child_dlg=\"1\""),
      RegionXml("width=\"-50\" height=\"99999999\" roundcorner=\"-1\""),
  };
  for (const std::string& xml : xmls) {
    SCOPED_TRACE(xml);
    auto dialog = MakeRegionDialog(xml);
    // Even the document that does not parse must leave a window, as the calls below need its
    // handle.
    ASSERT_TRUE(::IsWindow(dialog->m_hWnd));
    // Draws the layered picture by a direct call; the invalidation after it goes through the
    // message queue, so both ways are tried on each document.
    dialog->LayeredRepaint();
    ::InvalidateRect(dialog->m_hWnd, nullptr, TRUE);
    t::PumpUntilIdle();
    const RECT rc = WindowRectOf(dialog->m_hWnd);
    // An empty mask is a valid outcome here, for want of a size or a corner. One that is not empty
    // must fit the window exactly.
    if (!dialog->GetMask().Empty()) {
      EXPECT_EQ(dialog->GetMask().width, rc.right - rc.left);
      EXPECT_EQ(dialog->GetMask().height, rc.bottom - rc.top);
    }
  }
}

TEST_F(RegionDialog, ChildCarriesTheControlsOverTheRegionDialog) {
  auto dialog = MakeRegionDialog(RegionXml("width=\"240\" height=\"160\" roundcorner=\"24\" child_dlg=\"true\"",
                                           "<testbox name=\"box\" pos=\"60,40,-60,-40\" fill=\"E04020\"/>"));
  // The child is made while the region dialog is created, from child_dlg in the document; no
  // separate call is needed.
  CChildDlgBase* child = dialog->GetChildDialog();
  ASSERT_NE(child, nullptr);
  ASSERT_TRUE(::IsWindow(child->m_hWnd));
  EXPECT_EQ(child->GetOwnerDialog(), dialog.get());
  // The window system keeps an owned window above its owner, which is what holds the controls in
  // front of the region dialog's picture.
  EXPECT_EQ(::GetWindow(child->m_hWnd, GW_OWNER), dialog->m_hWnd);
  EXPECT_TRUE(env_.Dui().IsDialogListed(child));
  EXPECT_EQ(child->GetSystemHostWindow(), dialog->m_hWnd);

  t::WindowState state;
  ASSERT_TRUE(t::GetWindowState(child->m_hWnd, state));
  EXPECT_TRUE(state.exStyle & WS_EX_LAYERED);
  // A tool window without the app window style gets no taskbar button, so the pair does not show
  // up as two windows.
  EXPECT_TRUE(state.exStyle & WS_EX_TOOLWINDOW);
  EXPECT_FALSE(state.exStyle & WS_EX_APPWINDOW);
  EXPECT_TRUE(state.visible);
  // The key is pure green: child pixels of this colour are not shown, so a control that drew
  // exactly this green would have holes.
  COLORREF key = 0;
  DWORD flags = 0;
  ASSERT_TRUE(::GetLayeredWindowAttributes(child->m_hWnd, &key, nullptr, &flags));
  EXPECT_EQ(key, RGB(0, 255, 0));
  EXPECT_TRUE(flags & LWA_COLORKEY);
  EXPECT_EQ(WindowCRect(child->m_hWnd), WindowCRect(dialog->m_hWnd));
  ASSERT_NE(child->GetControl(u"box"), nullptr);

  // The child paints its controls over the key colour.
  EXPECT_EQ(t::SurfacePixel(child->m_hWnd, 10, 80) & 0xFFFFFF, 0x00FF00u);
  // The mask drops the alpha byte, since a colour-keyed window is judged by colour alone. The box
  // covers x 60 to 180 and y 40 to 120, so (120, 80) is inside it and (10, 80) is not.
  EXPECT_EQ(t::SurfacePixel(child->m_hWnd, 120, 80) & 0xFFFFFF, 0xE04020u);

  // It follows the region dialog's moves, sizes and visibility.
  ::SetWindowPos(dialog->m_hWnd, nullptr, 300, 200, 250, 170, SWP_NOZORDER | SWP_NOACTIVATE);
  t::PumpUntilIdle();
  // From (300, 200) with size 250 x 170: right is 300 + 250 = 550, bottom 200 + 170 = 370.
  EXPECT_EQ(WindowCRect(child->m_hWnd), CRect(300, 200, 550, 370));
  dialog->ShowWindow(SW_HIDE);
  t::PumpUntilIdle();
  EXPECT_FALSE(::IsWindowVisible(child->m_hWnd));
  dialog->ShowWindow(SW_SHOWNOACTIVATE);
  t::PumpUntilIdle();
  EXPECT_TRUE(::IsWindowVisible(child->m_hWnd));

  // Going, the region dialog takes its child out of the runtime.
  const HWND childWindow = child->m_hWnd;
  // The handle was copied first because the child pointer must not be used once the region dialog
  // is gone.
  dialog.reset();
  t::PumpUntilIdle();
  EXPECT_FALSE(::IsWindow(childWindow));
  // Neither the region dialog nor its child may stay listed in the runtime.
  EXPECT_EQ(env_.Dui().GetDuiDialogCount(), 0);
}

// Records the names of the controls whose messages reach it.
class CNameRecorder : public CDuiHandler {
 public:
  LRESULT OnDuiMessage(UINT, const CString& name, UINT msg, WPARAM, LPARAM) override {
    // A click sends a control's handler more than one kind of message; keeping only the button-up
    // records one name per click.
    if (msg == CTRL_MSG_BUTTON_UP) names.push_back(name);
    return 0;
  }
  std::vector<CString> names;
};

TEST_F(RegionDialog, ClicksOnTheChildsControlsReachTheRegionDialogsHandler) {
  // Built by hand instead of through MakeRegionDialog, because the handler has to be registered
  // before Create.
  auto dialog = std::make_unique<CRgnDlgBase>(kTemplateId, nullptr, TRUE, 0, 0);
  dialog->SetXmlContent(CString(platform::Utf8ToUtf16(
      RegionXml("width=\"200\" height=\"120\" child_dlg=\"1\"", "<testbox name=\"box\" pos=\"40,30,-40,-30\"/>"))));
  auto* recorder = new CNameRecorder;
  // Registered for the region dialog alone, never for the child, so a recorded name proves that
  // the child's messages are passed on.
  env_.Dui().RegisterHandler(dialog.get(), recorder, CString(), FALSE);
  ASSERT_TRUE(dialog->Create(kTemplateId, nullptr));
  t::PumpUntilIdle();
  CChildDlgBase* child = dialog->GetChildDialog();
  ASSERT_NE(child, nullptr);
  // The click goes to the child's window, as that is the one that holds the controls.
  ClickAt(child->m_hWnd, CenterOf(child->GetControl(u"box")));
  EXPECT_EQ(Seen().clicks, std::vector<CString>({u"box"}));
  // Exactly one entry: the message must neither be lost nor arrive once through each of the two
  // dialogs.
  EXPECT_EQ(recorder->names, std::vector<CString>({u"box"}));
}

TEST_F(RegionDialog, ChildForwardsEndCommandsToItsRegionDialog) {
  auto dialog = MakeRegionDialog(RegionXml("width=\"200\" height=\"100\" child_dlg=\"1\""));
  CChildDlgBase* child = dialog->GetChildDialog();
  ASSERT_NE(child, nullptr);
  struct Row {
    void (CDlgBase::*command)();
    WPARAM code;
  };
  // The codes are the standard IDOK, IDCANCEL, IDYES and IDNO; closing reports the same code as
  // cancelling.
  const Row rows[] = {{&CDlgBase::DoOK, 1},  {&CDlgBase::DoCancel, 2}, {&CDlgBase::DoClose, 2},
                      {&CDlgBase::DoYes, 6}, {&CDlgBase::DoNo, 7}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.code);
    (child->*row.command)();
    MSG msg{};
    // PM_REMOVE takes the message out before the region dialog can act on it, so the dialog stays
    // open for the next row. No pump may run between the command and this call.
    ASSERT_TRUE(::PeekMessageW(&msg, dialog->m_hWnd, WM_DUI_END, WM_DUI_END, PM_REMOVE));
    EXPECT_EQ(msg.wParam, row.code);
    EXPECT_FALSE(::PeekMessageW(&msg, child->m_hWnd, WM_DUI_END, WM_DUI_END, PM_REMOVE));
  }
  // The region dialog ends with what its child reported.
  child->DoNo();
  t::PumpUntilIdle();
  EXPECT_FALSE(::IsWindowVisible(dialog->m_hWnd));
  EXPECT_FALSE(::IsWindowVisible(child->m_hWnd));

  // A child without a region dialog posts nowhere.
  CChildDlgBase orphan(kTemplateId, nullptr, TRUE);
  orphan.SetXmlContent(CString(platform::Utf8ToUtf16(RegionXml("width=\"80\" height=\"60\""))));
  orphan.Create(kTemplateId, nullptr);
  t::PumpUntilIdle();
  orphan.DoOK();
  MSG msg{};
  // A null window looks at the messages of every window of this thread, so an end command posted
  // to any of them would be found. The pump before DoOK has already emptied the queue of older
  // messages.
  EXPECT_FALSE(::PeekMessageW(&msg, nullptr, WM_DUI_END, WM_DUI_END, PM_REMOVE));
}

TEST_F(RegionDialog, ComposedOverAnotherWindow) {
  // A striped window below, the region dialog with its child above it.
  auto below = MakeDialog(CString(platform::Utf8ToUtf16(
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><dlg name=\"dlg_below\" width=\"400\" height=\"300\" crbk=\"F0E060\">"
      "<body><testbox name=\"s1\" pos=\"0,0,-0,40\" fill=\"208020\"/><testbox name=\"s2\" pos=\"0,80,-0,120\" "
      "fill=\"208020\"/><testbox name=\"s3\" pos=\"0,160,-0,200\" fill=\"208020\"/></body></dlg>")));
  ::SetWindowPos(below->m_hWnd, nullptr, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  auto dialog = MakeRegionDialog(
      RegionXml("width=\"240\" height=\"160\" roundcorner=\"40\" child_dlg=\"1\"",
                "<testbox name=\"box\" pos=\"30,30,-30,-30\" fill=\"E04020\"/>"));
  ::SetWindowPos(dialog->m_hWnd, HWND_TOP, 180, 170, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
  t::PumpUntilIdle();
  ASSERT_NE(dialog->GetChildDialog(), nullptr);

  // The picture starts at screen (100, 100), so the dialog at (180, 170) appears at (80, 70).
  t::PixelImage screen;
  ASSERT_TRUE(t::ComposeScreenArea(RECT{100, 100, 500, 400}, screen));
  EXPECT_TRUE(t::WritePng(screen, std::string(APP_PNG_DIR) + "/region_dialog_composed.png"));
  // Dialog at (80, 70) in the picture, 240 x 160.
  // Its corner shows the window below (the yellow background there).
  EXPECT_EQ(screen.ColorAt(80, 70), RGB(0xF0, 0xE0, 0x60));
  // The last pixel of the dialog, (319, 229) in the picture. Rows 70 and 229 both lie between the
  // green stripes, which is why yellow is expected at both corners.
  EXPECT_EQ(screen.ColorAt(80 + 239, 70 + 159), RGB(0xF0, 0xE0, 0x60));
  // Where the child draws nothing, its key lets the region dialog's
  // background through: never the key colour itself.
  EXPECT_EQ(screen.ColorAt(80 + 10, 70 + 80), kBack);
  // Counts over the dialog's whole rectangle, so even a single key-coloured pixel at a control's
  // edge or along the arc fails.
  EXPECT_EQ(screen.CountColor(RGB(0, 255, 0), RECT{80, 70, 320, 230}), 0);
  // The child's control.
  EXPECT_EQ(screen.ColorAt(80 + 120, 70 + 80), kBoxFill);
}

}  // namespace
