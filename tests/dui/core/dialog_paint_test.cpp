// Background and painting of the skinned dialog, checked on the pixels of
// the headless window surface; also writes PNGs of rendered fixture dialogs
// into the build folder for a person to look at.
#include "tests/dui/core/fixtures/dialog_support.h"

#include <cstdlib>
#include <filesystem>
#include <functional>

#include <unistd.h>

#include "platform/base/paths.h"
#include "platform/testing/paint_counts.h"

namespace {

using namespace dlgtest;

// A 300 x 200 picture: white on top, black below.
void WriteBackPicture(const duitest::ProgramFolder& folder) {
  t::PixelImage image;
  image.width = 300;
  image.height = 200;
  image.pixels.resize(300 * 200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 300; ++x) image.pixels[static_cast<size_t>(y) * 300 + x] = y < 100 ? 0xFFFFFFFF : 0xFF000000;
  folder.MakeFolder("skins");
  ASSERT_TRUE(t::WritePng(image, folder.LinuxPath() + "/skins/back.png"));
}

std::uint32_t Rgb(std::uint32_t pixel) { return pixel & 0xFFFFFF; }
int Red(std::uint32_t pixel) { return static_cast<int>((pixel >> 16) & 0xFF); }

std::string BuildFolderFile(const std::string& name) {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / name).string();
}

class DialogPaint : public ::testing::Test {
 protected:
  void SetUp() override { WriteBackPicture(env_.Folder()); }
  DialogEnvironment env_;
};

TEST_F(DialogPaint, BackgroundPictureFadesIntoItsAverageColour) {
  auto dialog = MakeDialog(u"dlg_picture");
  HWND hwnd = dialog->m_hWnd;
  ASSERT_TRUE(dialog->HasBackground());
  EXPECT_EQ(dialog->GetFadeSize(), CSize(0, 100));
  EXPECT_EQ(dialog->GetBackgroundColor(), RGB(127, 127, 127));
  struct Row {
    int x, y;
    int red, tolerance;
  };
  const Row rows[] = {
      {150, 50, 255, 0},   // picture, above the fade
      {299, 50, 255, 0},   // no horizontal fade: the picture is as wide as the dialog allows
      {150, 100, 0, 0},    // first faded row: the picture itself
      {150, 150, 64, 3},   // half way: half picture, half average
      {150, 199, 126, 3},  // last row: nearly the average
      {150, 250, 127, 0},  // below the picture: the background colour
      {301, 10, 127, 0},   // right of it
  };
  for (const Row& row : rows) {
    const std::uint32_t pixel = t::SurfacePixel(hwnd, row.x, row.y);
    EXPECT_NEAR(Red(pixel), row.red, row.tolerance) << row.x << "," << row.y;
  }
  // Controls over the background, later ones over earlier ones.
  EXPECT_EQ(Rgb(t::SurfacePixel(hwnd, 50, 330)), 0x0000FFu);
  EXPECT_EQ(Rgb(t::SurfacePixel(hwnd, 150, 350)), 0x00FF00u);
  EXPECT_TRUE(t::WriteWindowPng(hwnd, BuildFolderFile("dialog_picture_fixture.png")));
}

TEST_F(DialogPaint, BackgroundPicturesComeOnlyFromBelowTheProgramFolder) {
  // The same picture beside the program folder: by absolute path and by
  // climbing out of the folder.
  const std::string name = "outside_" + std::to_string(::getpid()) + ".png";
  const std::filesystem::path outside = std::filesystem::path(env_.Folder().LinuxPath()).parent_path() / name;
  std::filesystem::copy_file(env_.Folder().LinuxPath() + "/skins/back.png", outside,
                             std::filesystem::copy_options::overwrite_existing);
  auto dialog = MakeDialog(u"<dlg width='200' height='100' crbk='102030'/>");
  ASSERT_FALSE(dialog->HasBackground());
  const CString absolute(platform::ToWindowsPath(outside.string()).c_str());
  const CString climbing(platform::Utf8ToUtf16("..\\" + name).c_str());
  for (const CString& file : {absolute, climbing}) {
    EXPECT_FALSE(dialog->LoadBackgroundFile(file)) << Narrow(file);
    EXPECT_FALSE(dialog->HasBackground()) << Narrow(file);
  }
  EXPECT_TRUE(dialog->LoadBackgroundFile(u"skins\\back.png"));
  EXPECT_TRUE(dialog->HasBackground());
  std::filesystem::remove(outside);
}

// A 9 x 9 frame picture: a red ring 3 pixels wide around a green centre.
void WriteFramePicture(const duitest::ProgramFolder& folder) {
  t::PixelImage image;
  image.width = image.height = 9;
  image.pixels.resize(81);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x)
      image.pixels[static_cast<size_t>(y) * 9 + x] = (x < 3 || y < 3 || x > 5 || y > 5) ? 0xFFFF0000 : 0xFF00FF00;
  ASSERT_TRUE(t::WritePng(image, folder.LinuxPath() + "/skins/frame.png"));
}

TEST_F(DialogPaint, FramePictureCoversTheClientAreaAndHidesWhenMaximised) {
  WriteFramePicture(env_.Folder());
  // One corner size, and four border sizes.
  const char16_t* const xmls[] = {
      u"<dlg width='200' height='100' crbk='000000' frame='skins\\frame.png' framesize='3'/>",
      u"<dlg width='200' height='100' crbk='000000' frame='skins\\frame.png' width-lt='3' height-lt='3' "
      u"width-rb='3' height-rb='3'/>",
  };
  for (const char16_t* xml : xmls) {
    SCOPED_TRACE(Narrow(xml));
    auto dialog = MakeDialog(xml);
    CControlBase* frame = dialog->FindBaseControlById(DUI_ID_FRAME);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetRect(), CRect(0, 0, 200, 100));
    HWND hwnd = dialog->m_hWnd;
    ::UpdateWindow(hwnd);
    EXPECT_EQ(Rgb(t::SurfacePixel(hwnd, 1, 1)), 0xFF0000u);
    EXPECT_EQ(Rgb(t::SurfacePixel(hwnd, 100, 2)), 0xFF0000u);
    EXPECT_EQ(Rgb(t::SurfacePixel(hwnd, 100, 3)), 0x00FF00u);
    EXPECT_EQ(Rgb(t::SurfacePixel(hwnd, 198, 98)), 0xFF0000u);
    EXPECT_EQ(Rgb(t::SurfacePixel(hwnd, 100, 50)), 0x00FF00u);
  }
  // Frame mode: hidden while maximised, back when restored.
  auto dialog = MakeDialog(xmls[0]);
  CControlBase* frame = dialog->FindBaseControlById(DUI_ID_FRAME);
  dialog->ShowWindow(SW_MAXIMIZE);
  t::PumpUntilIdle();
  EXPECT_FALSE(frame->GetVisible());
  dialog->ShowWindow(SW_RESTORE);
  t::PumpUntilIdle();
  EXPECT_TRUE(frame->GetVisible());
}

TEST_F(DialogPaint, PlainColourWithoutPictureAndSkinFallback) {
  auto plain = MakeDialog(u"<dlg width='200' height='100' crbk='102030'/>");
  EXPECT_FALSE(plain->HasBackground());
  EXPECT_EQ(Rgb(t::SurfacePixel(plain->m_hWnd, 100, 50)), 0x102030u);

  // No "bkimg", no "crbk" and no handler answering: the skin's first picture.
  auto fallback = MakeDialog(u"<dlg width='400' height='400'/>");
  EXPECT_TRUE(fallback->HasBackground());
  EXPECT_EQ(fallback->GetFadeSize(), CSize(100, 100));
  EXPECT_EQ(Rgb(t::SurfacePixel(fallback->m_hWnd, 10, 10)), 0xFFFFFFu);

  // A picture that cannot be loaded keeps what was there.
  EXPECT_FALSE(fallback->LoadBackgroundFile(u"skins\\missing.png"));
  EXPECT_TRUE(fallback->HasBackground());
}

TEST_F(DialogPaint, OnlyTheUpdateRectangleIsRepainted) {
  auto dialog = MakeDialog(u"dlg_picture");
  HWND hwnd = dialog->m_hWnd;
  auto* under = dynamic_cast<CTestBox*>(dialog->GetControl(u"under"));
  ASSERT_NE(under, nullptr);
  under->fill = RGB(255, 0, 0);  // not announced: nothing repaints by itself
  const RECT part{20, 300, 60, 340};
  ::InvalidateRect(hwnd, &part, FALSE);
  t::PumpUntilIdle();
  EXPECT_EQ(Rgb(t::SurfacePixel(hwnd, 30, 310)), 0xFF0000u);
  EXPECT_EQ(Rgb(t::SurfacePixel(hwnd, 59, 339)), 0xFF0000u);
  EXPECT_EQ(Rgb(t::SurfacePixel(hwnd, 70, 310)), 0x0000FFu);
  EXPECT_EQ(Rgb(t::SurfacePixel(hwnd, 30, 345)), 0x0000FFu);
}

TEST_F(DialogPaint, RepaintingAControlAlsoRepaintsTheControlsOverIt) {
  auto dialog = MakeDialog(u"dlg_picture");
  CControlBase* under = dialog->GetControl(u"under");
  CControlBase* over = dialog->GetControl(u"over");
  ASSERT_TRUE(under && over);
  t::PumpUntilIdle();
  under->SetUpdate(TRUE);
  over->SetUpdate(TRUE);
  const CRect rc = under->GetRect();
  dialog->InvalidateRect(&rc, TRUE, under);
  EXPECT_FALSE(under->IsUpdated());
  EXPECT_FALSE(over->IsUpdated());
  t::WindowState state;
  ASSERT_TRUE(t::GetWindowState(dialog->m_hWnd, state));
  EXPECT_EQ(state.update.left, 20);
  EXPECT_EQ(state.update.top, 300);
  EXPECT_EQ(state.update.right, 200);
  EXPECT_EQ(state.update.bottom, 380);

  // The later control's own repaint does not reach back to earlier ones.
  t::PumpUntilIdle();
  under->SetUpdate(TRUE);
  const CRect overRect = over->GetRect();
  dialog->InvalidateRect(&overRect, TRUE, over);
  EXPECT_TRUE(under->IsUpdated());
  t::PumpUntilIdle();
}

// Two rectangles invalidated far apart are repainted as they are, not as
// the box around both: what lies between them keeps what was drawn there,
// and a control that meets neither is not drawn.
TEST_F(DialogPaint, TwoPlacesApartAreRepaintedWithoutWhatLiesBetweenThem) {
  auto dialog = MakeDialog(
      u"<dlg width='300' height='100' crbk='000000' resize='1'><body>"
      u"<testbox name='left' pos='10,10,90,90' fill='0000FF'/><testbox name='middle' pos='110,10,190,90' "
      u"fill='0000FF'/><testbox name='right' pos='210,10,290,90' fill='0000FF'/></body></dlg>");
  HWND hwnd = dialog->m_hWnd;
  std::vector<CTestBox*> boxes;
  for (const char16_t* name : {u"left", u"middle", u"right"}) {
    boxes.push_back(dynamic_cast<CTestBox*>(dialog->GetControl(name)));
    ASSERT_NE(boxes.back(), nullptr);
    boxes.back()->fill = RGB(255, 0, 0);  // not announced: nothing repaints by itself
  }
  const int middleDraws = boxes[1]->draws;
  const RECT left{20, 20, 40, 40}, right{260, 60, 280, 80};
  ::InvalidateRect(hwnd, &left, FALSE);
  ::InvalidateRect(hwnd, &right, FALSE);
  t::PumpUntilIdle();
  EXPECT_EQ(Rgb(t::SurfacePixel(hwnd, 30, 30)), 0xFF0000u);
  EXPECT_EQ(Rgb(t::SurfacePixel(hwnd, 270, 70)), 0xFF0000u);
  EXPECT_EQ(Rgb(t::SurfacePixel(hwnd, 150, 50)), 0x0000FFu) << "between the two places";
  EXPECT_EQ(Rgb(t::SurfacePixel(hwnd, 270, 30)), 0x0000FFu) << "above the second place";
  EXPECT_EQ(boxes[1]->draws, middleDraws) << "the control between them";
}

// A child window that fills its client area, as the quote module's views
// do.
LRESULT CALLBACK FilledChildProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(hwnd, &paint);
    RECT client;
    ::GetClientRect(hwnd, &client);
    HBRUSH green = ::CreateSolidBrush(RGB(0, 255, 0));
    ::FillRect(dc, &client, green);
    ::DeleteObject(green);
    ::EndPaint(hwnd, &paint);
    return 0;
  }
  return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

HWND MakeFilledChild(HWND parent, const RECT& rect) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = FilledChildProc;
  wc.lpszClassName = u"FilledChild";
  ::RegisterClassW(&wc);
  return ::CreateWindowExW(0, u"FilledChild", u"", WS_CHILD | WS_VISIBLE, rect.left, rect.top,
                           rect.right - rect.left, rect.bottom - rect.top, parent, nullptr, nullptr, nullptr);
}

void RepaintAll(HWND hwnd) {
  ::RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
  t::PumpUntilIdle();
}

// A dialog that leaves its child windows' areas to them fills only the rest
// of its own: each pixel of the window is filled once, by the dialog or by
// the child window over it. Without the clip children style the dialog's
// copy reaches under the child, which then paints over it.
TEST_F(DialogPaint, WhatAChildWindowCoversIsFilledByTheChildAlone) {
  for (const bool leftToChildren : {true, false}) {
    SCOPED_TRACE(leftToChildren);
    auto dialog = MakeDialog(u"<dlg width='200' height='100' crbk='0000FF' resize='1'/>");
    HWND hwnd = dialog->m_hWnd;
    if (!leftToChildren)
      ::SetWindowLongPtrW(hwnd, GWL_STYLE, ::GetWindowLongPtrW(hwnd, GWL_STYLE) & ~LONG_PTR{WS_CLIPCHILDREN});
    const RECT childRect{50, 20, 150, 80};
    HWND child = MakeFilledChild(hwnd, childRect);
    ASSERT_NE(child, nullptr);
    t::PumpUntilIdle();
    CRect client;
    ::GetClientRect(hwnd, &client);
    const std::uint64_t childArea = 100 * 60;
    t::StartPaintCounts();
    RepaintAll(hwnd);
    const t::PaintCounts counts = t::ReadPaintCounts();
    t::StopPaintCounts();
    const std::uint64_t clientArea = static_cast<std::uint64_t>(client.Width()) * client.Height();
    EXPECT_EQ(counts.repainted, leftToChildren ? clientArea : clientArea + childArea);
    EXPECT_EQ(counts.filled, counts.repainted);
    EXPECT_EQ(Rgb(t::SurfacePixel(hwnd, 100, 50)), 0x00FF00u);
    EXPECT_EQ(Rgb(t::SurfacePixel(hwnd, 20, 50)), 0x0000FFu);
    ::DestroyWindow(child);
  }
}

// A control that keeps a look made from what lies under it, as a button
// keeps its looks made over its panel: made at its first draw after it was
// told its look is out of date, shown as kept after that.
class CKeptLook : public CControlBase {
 public:
  CKeptLook(HWND hWnd, CDuiObject* parent) : CControlBase(hWnd, parent) {}
  static LPCWSTR GetClassNameStatic() { return u"keptlook"; }
  LPCWSTR GetClassName() override { return u"keptlook"; }
  void DrawControl(CDC& dc, CRect) override {
    const int width = m_rc.Width(), height = m_rc.Height();
    if (!m_bUpdate) {
      UpdateMemDC(dc, width, height);
      ::BitBlt(m_memDC, 0, 0, width, height, dc, m_rc.left, m_rc.top, SRCCOPY);
      m_bUpdate = TRUE;
    }
    ::BitBlt(dc, m_rc.left, m_rc.top, width, height, m_memDC, 0, 0, SRCCOPY);
  }
};

// The dialog draws nothing under a child window, so a look made while one
// covered part of its control holds there whatever the back buffer held.
// When the child window goes, that control makes its look again: the place
// shows the dialog's background, not what another window's paint left in
// the shared buffer.
TEST_F(DialogPaint, AControlAChildWindowNoLongerCoversMakesItsKeptLookAgain) {
  auto* entry = new ControlFactoryEntry;
  entry->tag = &CKeptLook::GetClassNameStatic;
  entry->create = &DuiCreateControl<CKeptLook>;
  env_.Dui().AddControlFactory(entry);
  struct Gone {
    const char* how;
    std::function<void(HWND)> act;
  };
  const Gone ways[] = {
      {"hidden", [](HWND child) { ::ShowWindow(child, SW_HIDE); }},
      {"moved", [](HWND child) { ::MoveWindow(child, 150, 20, 40, 60, TRUE); }},
      {"destroyed", [](HWND child) { ::DestroyWindow(child); }},
  };
  for (const Gone& way : ways) {
    SCOPED_TRACE(way.how);
    auto dialog = MakeDialog(
        u"<dlg width='200' height='100' crbk='0000FF' resize='1'><body><keptlook name='kept' pos='10,10,190,90'/>"
        u"</body></dlg>");
    HWND hwnd = dialog->m_hWnd;
    CControlBase* kept = dialog->GetControl(u"kept");
    ASSERT_NE(kept, nullptr);
    HWND child = MakeFilledChild(hwnd, RECT{50, 20, 150, 80});
    ASSERT_NE(child, nullptr);
    t::PumpUntilIdle();
    // Another dialog of the same size paints red into the shared buffer;
    // then the control makes its look anew, the child window over it.
    auto red = MakeDialog(u"<dlg width='200' height='100' crbk='FF0000' resize='1'/>");
    RepaintAll(red->m_hWnd);
    kept->SetUpdate(FALSE);
    RepaintAll(hwnd);
    ASSERT_EQ(Rgb(t::SurfacePixel(hwnd, 100, 50)), 0x00FF00u) << "the child window shows";
    way.act(child);
    t::PumpUntilIdle();
    EXPECT_EQ(Rgb(t::SurfacePixel(hwnd, 100, 50)), 0x0000FFu);
    EXPECT_EQ(Rgb(t::SurfacePixel(hwnd, 60, 30)), 0x0000FFu);
    if (::IsWindow(child)) ::DestroyWindow(child);
  }
}

// A paint draws into the thread's one back buffer: what an earlier paint
// left outside the update rectangle is still there, each paint starts from
// the DC's first state whatever a control set in the last one, and only a
// larger client area makes a new buffer, of that size.
TEST_F(DialogPaint, PaintsReuseOneBackBufferMadeAnewOnlyForANewSize) {
  auto dialog = MakeDialog(
      u"<dlg width='200' height='100' crbk='000000' resize='1'><body><testbox name='box' pos='10,10,110,60' "
      u"fill='0000FF'/></body></dlg>");
  HWND hwnd = dialog->m_hWnd;
  auto* box = dynamic_cast<CTestBox*>(dialog->GetControl(u"box"));
  ASSERT_NE(box, nullptr);
  struct Seen {
    HGDIOBJ bitmap;
    int bkMode;
    COLORREF before;  // a pixel of the box, outside the update rectangle, before the box draws
  };
  std::vector<Seen> seen;
  box->onDraw = [&](CDC& dc, const CRect&) {
    // Read from the buffer itself: the DC is clipped to what the paint
    // draws.
    t::PixelImage buffer;
    const COLORREF before = t::ReadDcPixels(dc.m_hDC, buffer) ? buffer.ColorAt(100, 50) : CLR_INVALID;
    seen.push_back({::GetCurrentObject(dc.m_hDC, OBJ_BITMAP), dc.GetBkMode(), before});
    dc.SetBkMode(TRANSPARENT);
  };
  auto repaint = [&](const RECT& part) {
    ::InvalidateRect(hwnd, &part, FALSE);
    t::PumpUntilIdle();
  };
  const RECT corner{10, 10, 30, 30};
  repaint(corner);
  repaint(corner);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].bitmap, seen[0].bitmap);
  EXPECT_EQ(seen[1].before, RGB(0, 0, 255)) << "the box as the first paint left it";
  for (const Seen& s : seen) EXPECT_EQ(s.bkMode, OPAQUE);

  CRect before, client;
  ::GetClientRect(hwnd, &before);
  ASSERT_TRUE(::SetWindowPos(hwnd, nullptr, 0, 0, 300, 150, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE));
  repaint(corner);
  ::GetClientRect(hwnd, &client);
  ASSERT_NE(client.Size(), before.Size());
  BITMAP grown{};
  ASSERT_TRUE(::GetObjectW(seen.back().bitmap, sizeof(grown), &grown));
  EXPECT_EQ(grown.bmWidth, client.Width());
  EXPECT_EQ(grown.bmHeight, client.Height());
  const HGDIOBJ resized = seen.back().bitmap;
  repaint(corner);
  EXPECT_EQ(seen.back().bitmap, resized);
  EXPECT_EQ(seen.back().bkMode, OPAQUE);
  // What shows is drawn as before.
  EXPECT_EQ(Rgb(t::SurfacePixel(hwnd, 20, 20)), 0x0000FFu);
  EXPECT_EQ(Rgb(t::SurfacePixel(hwnd, 150, 120)), 0x000000u);
}

// Two dialogs draw into the same buffer in turn, each showing only its own
// picture; a dialog painted from inside the other's paint draws into a
// buffer of its own, so neither paint overwrites the other's; and the
// buffer made for a window goes with that window.
TEST_F(DialogPaint, DialogsShareOneBackBufferAndAPaintInsideAPaintGetsItsOwn) {
  auto large = MakeDialog(
      u"<dlg width='200' height='100' crbk='000000'><body><testbox name='box' pos='10,10,110,60' "
      u"fill='0000FF'/></body></dlg>");
  auto small = MakeDialog(
      u"<dlg width='120' height='80' crbk='102030'><body><testbox name='box' pos='0,0,50,40' "
      u"fill='00FF00'/></body></dlg>");
  auto* largeBox = dynamic_cast<CTestBox*>(large->GetControl(u"box"));
  auto* smallBox = dynamic_cast<CTestBox*>(small->GetControl(u"box"));
  ASSERT_TRUE(largeBox && smallBox);
  HGDIOBJ largeBitmap = nullptr, smallBitmap = nullptr;
  largeBox->onDraw = [&](CDC& dc, const CRect&) { largeBitmap = ::GetCurrentObject(dc.m_hDC, OBJ_BITMAP); };
  smallBox->onDraw = [&](CDC& dc, const CRect&) { smallBitmap = ::GetCurrentObject(dc.m_hDC, OBJ_BITMAP); };
  auto repaint = [](HWND hwnd) {
    ::InvalidateRect(hwnd, nullptr, FALSE);
    ::UpdateWindow(hwnd);
  };
  auto showsOwnPicture = [](HWND hwnd, std::uint32_t box, std::uint32_t colour, POINT inBox, POINT outside) {
    EXPECT_EQ(Rgb(t::SurfacePixel(hwnd, inBox.x, inBox.y)), box);
    EXPECT_EQ(Rgb(t::SurfacePixel(hwnd, outside.x, outside.y)), colour);
  };
  repaint(large->m_hWnd);
  repaint(small->m_hWnd);
  ASSERT_NE(largeBitmap, nullptr);
  EXPECT_EQ(smallBitmap, largeBitmap) << "the smaller dialog fits in the larger one's buffer";
  showsOwnPicture(large->m_hWnd, 0x0000FFu, 0x000000u, {20, 20}, {150, 80});
  showsOwnPicture(small->m_hWnd, 0x00FF00u, 0x102030u, {20, 20}, {100, 60});

  // The small dialog painted while the large one draws its box.
  largeBox->onDraw = [&](CDC& dc, const CRect&) {
    largeBitmap = ::GetCurrentObject(dc.m_hDC, OBJ_BITMAP);
    dc.FillSolidRect(CRect(120, 20, 160, 50), RGB(255, 0, 0));
    repaint(small->m_hWnd);
  };
  smallBox->fill = RGB(255, 255, 0);
  repaint(large->m_hWnd);
  EXPECT_NE(smallBitmap, largeBitmap);
  // (60, 70) lies where the small dialog's picture would have been drawn.
  showsOwnPicture(large->m_hWnd, 0xFF0000u, 0x000000u, {130, 30}, {60, 70});
  showsOwnPicture(large->m_hWnd, 0x0000FFu, 0x000000u, {20, 20}, {150, 80});
  showsOwnPicture(small->m_hWnd, 0xFFFF00u, 0x102030u, {20, 20}, {100, 60});
  largeBox->onDraw = nullptr;

  // The large dialog goes: the small one's next paint has a buffer of its
  // own size.
  large.reset();
  t::PumpUntilIdle();
  repaint(small->m_hWnd);
  CRect client;
  ::GetClientRect(small->m_hWnd, &client);
  BITMAP made{};
  ASSERT_TRUE(::GetObjectW(smallBitmap, sizeof(made), &made));
  EXPECT_EQ(made.bmWidth, client.Width());
  EXPECT_EQ(made.bmHeight, client.Height());
  showsOwnPicture(small->m_hWnd, 0xFFFF00u, 0x102030u, {20, 20}, {100, 60});
}

TEST_F(DialogPaint, FixtureDialogPng) {
  auto dialog = MakeDialog(u"dlg_test");
  const std::string path = BuildFolderFile("dialog_test_fixture.png");
  ASSERT_TRUE(t::WriteWindowPng(dialog->m_hWnd, path));
  EXPECT_TRUE(std::filesystem::file_size(path) > 0);
  // The close button's colour at its place.
  const CPoint close = CenterOf(dialog->GetBaseControl(u"button.close"));
  EXPECT_EQ(Rgb(t::SurfacePixel(dialog->m_hWnd, close.x, close.y)), 0x0000C0u);
}

}  // namespace
