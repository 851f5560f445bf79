// The drop shadow: the computed pixels from a shape given as spans (kernel,
// erosion, the parent's own pixels transparent), the size and offset
// limits, and a real parent window's procedure driving the shadow window
// (maximise, restore, growth, shrinking, moves, hide and show), clicks
// passing through, the object going before its parent, and a dialog whose
// skin asks for a shadow.
#include "dui/core/wnd_shadow.h"

#include <memory>

#include "dui/core/dlg_base.h"
#include "dui/core/dui_system.h"
#include "platform/gdi/gdi.h"
#include "platform/testing/screen.h"
#include "platform/user/user.h"
#include "tests/dui/core/fixtures/dialog_support.h"

namespace {

using namespace dlgtest;

int AlphaAt(const std::vector<std::uint32_t>& pixels, int width, int x, int y) {
  return static_cast<int>(pixels[static_cast<size_t>(y) * width + x] >> 24);
}

std::vector<ShadowSpan> Rectangle(int width, int height) {
  return std::vector<ShadowSpan>(static_cast<size_t>(height), ShadowSpan{0, width - 1});
}

TEST(ShadowPixels, KernelErosionAndTheParentsOwnPixels) {
  // Defaults: darkness 150, sharpness 5, size 0, offset 5: the shape is worn
  // 5 pixels in, then the soft edge runs out to the shape's border.
  const ShadowLook defaults;
  const auto soft = MakeShadowPixels(Rectangle(40, 30), 40, 30, defaults);
  ASSERT_EQ(soft.size(), 40u * 30u);
  // Size 10 beyond sharpness 5: a solid core of 5 and a soft edge of 5.
  ShadowLook wide;
  wide.size = 10;
  wide.xOffset = wide.yOffset = 0;
  const auto broad = MakeShadowPixels(Rectangle(40, 30), 40, 30, wide);
  ASSERT_EQ(broad.size(), 60u * 50u);
  const struct {
    const std::vector<std::uint32_t>* pixels;
    int width, x, y, alpha;
    const char* what;
  } rows[] = {
      {&soft, 40, 35, 10, 125, "one past the worn edge: (1 - 1/6) x 150"},
      {&soft, 40, 39, 10, 25, "distance 5: (1 - 5/6) x 150"},
      {&soft, 40, 34, 10, 0, "under the parent (moved 5, 5)"},
      {&soft, 40, 5, 5, 0, "the worn corner is under the parent"},
      {&soft, 40, 20, 29, 25, "below: distance 5 from the worn bottom row"},
      {&broad, 60, 9, 20, 150, "the core"},
      {&broad, 60, 5, 20, 150, "distance 5 = the core's edge"},
      {&broad, 60, 0, 20, 25, "distance 10"},
      {&broad, 60, 10, 20, 0, "the parent's own pixel"},
      {&broad, 60, 30, 25, 0, "the parent's middle"},
  };
  for (const auto& row : rows) EXPECT_EQ(AlphaAt(*row.pixels, row.width, row.x, row.y), row.alpha) << row.what;
  // Premultiplied black: the colour channels stay 0.
  EXPECT_EQ(soft[10 * 40 + 35] & 0xFFFFFFu, 0u);

  // A shape without rows is fully transparent; a zero size gives nothing.
  const auto empty = MakeShadowPixels({}, 40, 30, defaults);
  for (std::uint32_t pixel : empty) EXPECT_EQ(pixel, 0u);
  EXPECT_TRUE(MakeShadowPixels(Rectangle(40, 30), 0, 30, defaults).empty());
}

TEST(ShadowLimits, SizeAndOffsetsStayWithinTwenty) {
  CWndShadow shadow;
  const struct {
    int value;
    BOOL accepted;
  } rows[] = {{-21, FALSE}, {-20, TRUE}, {0, TRUE}, {20, TRUE}, {21, FALSE}};
  for (const auto& row : rows) {
    EXPECT_EQ(shadow.SetSize(row.value), row.accepted) << row.value;
    EXPECT_EQ(shadow.SetPosition(row.value, 0), row.accepted) << row.value;
    EXPECT_EQ(shadow.SetPosition(0, row.value), row.accepted) << row.value;
  }
}

LRESULT CALLBACK PlainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT paint;
    BeginPaint(hwnd, &paint);
    EndPaint(hwnd, &paint);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class ShadowWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    t::SetMonitors({platform::MonitorDesc{RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1040}, 96}});
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = u"ShadowTestParent";
    RegisterClassExW(&wc);
    CWndShadow::Initialize(nullptr);
    parent_ = CreateWindowExW(0, u"ShadowTestParent", u"parent", WS_POPUP, 100, 100, 200, 150, nullptr, nullptr,
                              nullptr, nullptr);
    ASSERT_NE(parent_, nullptr);
    SetWindowRgn(parent_, CreateRectRgn(0, 0, 200, 150), FALSE);
    ShowWindow(parent_, SW_SHOW);
    t::PumpUntilIdle();
    original_ = GetWindowLongPtrW(parent_, GWLP_WNDPROC);
    shadow_ = std::make_unique<CWndShadow>();
    shadow_->Create(parent_);
    ASSERT_NE(shadow_->GetShadowWindow(), nullptr);
    t::PumpUntilIdle();
  }
  void TearDown() override {
    shadow_.reset();
    if (IsWindow(parent_)) DestroyWindow(parent_);
    t::PumpUntilIdle();
    t::SetMonitors({});
  }
  bool ShadowShown() { return IsWindowVisible(shadow_->GetShadowWindow()) != FALSE; }
  RECT ShadowRect() {
    RECT rect{};
    GetWindowRect(shadow_->GetShadowWindow(), &rect);
    return rect;
  }

  HWND parent_ = nullptr;
  LONG_PTR original_ = 0;
  std::unique_ptr<CWndShadow> shadow_;
};

TEST_F(ShadowWindow, FollowsTheParentsProcedure) {
  EXPECT_EQ(shadow_->GetStatus(), CWndShadow::kEnabled | CWndShadow::kShadowVisible | CWndShadow::kParentVisible);
  EXPECT_TRUE(ShadowShown());
  EXPECT_EQ(CRect(ShadowRect()), CRect(105, 105, 305, 255));
  EXPECT_EQ(GetWindowLongPtrW(shadow_->GetShadowWindow(), GWL_EXSTYLE) & (WS_EX_LAYERED | WS_EX_TRANSPARENT),
            WS_EX_LAYERED | WS_EX_TRANSPARENT);

  // Maximised: hidden; restored: shown through the following WM_SIZE.
  ShowWindow(parent_, SW_MAXIMIZE);
  t::PumpUntilIdle();
  EXPECT_FALSE(ShadowShown());
  ShowWindow(parent_, SW_RESTORE);
  t::PumpUntilIdle();
  EXPECT_TRUE(ShadowShown());

  // Growing waits for the next paint; shrinking rebuilds at once.
  int rebuilds = shadow_->GetRebuildCount();
  SendMessageW(parent_, WM_SIZE, SIZE_RESTORED, MAKELPARAM(300, 200));
  EXPECT_TRUE(shadow_->IsUpdatePending());
  EXPECT_EQ(shadow_->GetRebuildCount(), rebuilds);
  SendMessageW(parent_, WM_PAINT, 0, 0);
  EXPECT_FALSE(shadow_->IsUpdatePending());
  EXPECT_EQ(shadow_->GetRebuildCount(), rebuilds + 1);
  SendMessageW(parent_, WM_SIZE, SIZE_RESTORED, MAKELPARAM(100, 100));
  EXPECT_FALSE(shadow_->IsUpdatePending());
  EXPECT_EQ(shadow_->GetRebuildCount(), rebuilds + 2);

  // A move only repositions.
  rebuilds = shadow_->GetRebuildCount();
  SetWindowPos(parent_, nullptr, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  t::PumpUntilIdle();
  EXPECT_EQ(shadow_->GetRebuildCount(), rebuilds);
  EXPECT_EQ(ShadowRect().left, 305);
  EXPECT_EQ(ShadowRect().top, 205);

  // Hidden and shown again, the shadow comes back.
  ShowWindow(parent_, SW_HIDE);
  t::PumpUntilIdle();
  EXPECT_FALSE(ShadowShown());
  ShowWindow(parent_, SW_SHOW);
  t::PumpUntilIdle();
  EXPECT_TRUE(ShadowShown());
  EXPECT_NE(shadow_->GetStatus() & CWndShadow::kParentVisible, 0);
}

TEST_F(ShadowWindow, ClicksPassThroughTheShadow) {
  // Below and right of the parent only the shadow covers the screen.
  const POINT onShadow{302, 252};
  const HWND hit = WindowFromPoint(onShadow);
  EXPECT_NE(hit, shadow_->GetShadowWindow());
  EXPECT_EQ(WindowFromPoint(POINT{150, 150}), parent_);
  t::PixelImage screen;
  ASSERT_TRUE(t::ComposeScreenArea(RECT{90, 90, 320, 270}, screen));
  // The shadow darkens the desktop beside the parent, and not far from it.
  EXPECT_NE(screen.ColorAt(302 - 90, 200 - 90), screen.ColorAt(318 - 90, 200 - 90));
}

TEST_F(ShadowWindow, GoingBeforeTheParentPutsItsProcedureBack) {
  const HWND window = shadow_->GetShadowWindow();
  EXPECT_NE(GetWindowLongPtrW(parent_, GWLP_WNDPROC), original_);
  shadow_.reset();
  EXPECT_EQ(GetWindowLongPtrW(parent_, GWLP_WNDPROC), original_);
  EXPECT_FALSE(IsWindow(window));
  // The parent keeps working without calling into the freed object.
  SendMessageW(parent_, WM_SIZE, SIZE_RESTORED, MAKELPARAM(120, 90));
  ShowWindow(parent_, SW_HIDE);
  DestroyWindow(parent_);
  t::PumpUntilIdle();

  // A second shadow may take a new parent with the same life; its parent
  // going first ends the shadow window, and the object after it is quiet.
  HWND other = CreateWindowExW(0, u"ShadowTestParent", u"other", WS_POPUP | WS_VISIBLE, 10, 10, 50, 50, nullptr,
                               nullptr, nullptr, nullptr);
  auto second = std::make_unique<CWndShadow>();
  second->Create(other);
  const HWND secondWindow = second->GetShadowWindow();
  ASSERT_NE(secondWindow, nullptr);
  DestroyWindow(other);
  EXPECT_FALSE(IsWindow(secondWindow));
  second.reset();
}

TEST(DialogShadow, SkinShadowSizeMakesAShadowWindowRightUnderTheDialog) {
  DialogEnvironment env;
  auto dialog = MakeDialog(
      u"<?xml version=\"1.0\" encoding=\"utf-8\"?><dlg name=\"dlg_shadow\" width=\"200\" height=\"100\""
      u" crbk=\"F0F0F0\" shadow-size=\"10\"><base></base><body></body></dlg>");
  ASSERT_NE(dialog, nullptr);
  const CWndShadow& shadow = dialog->GetShadow().GetWindowShadow();
  ASSERT_NE(shadow.GetShadowWindow(), nullptr);
  EXPECT_TRUE(IsWindowVisible(shadow.GetShadowWindow()));
  RECT dialogRect{}, shadowRect{};
  GetWindowRect(dialog->m_hWnd, &dialogRect);
  GetWindowRect(shadow.GetShadowWindow(), &shadowRect);
  EXPECT_EQ(shadowRect.left, dialogRect.left - 10);
  EXPECT_EQ(shadowRect.top, dialogRect.top - 10);
  EXPECT_EQ(shadowRect.right, dialogRect.right + 10);
  const RECT area{shadowRect.left - 10, shadowRect.top - 10, shadowRect.right + 10, shadowRect.bottom + 10};
  t::PixelImage screen;
  ASSERT_TRUE(t::ComposeScreenArea(area, screen));
  ASSERT_TRUE(t::WritePng(screen, std::string(SHADOW_PNG_DIR) + "/dialog_shadow.png"));
  dialog.reset();
}

TEST(DialogShadow, ImageShadowKeepsItsCornersWithOneMorePixelRightAndBelow) {
  DialogEnvironment env;
  // 20 x 20: the corners' columns and rows 4 (left, top) and 6 (right,
  // bottom) wide; the column and row just inside the right and bottom
  // corners are marked.
  constexpr std::uint32_t kCorner = 0xFF3050A0u, kMiddle = 0xFF808080u, kMark = 0xFFE02020u;
  t::PixelImage picture;
  picture.width = picture.height = 20;
  picture.pixels.resize(400);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      std::uint32_t color = kMiddle;
      if (x < 4 || y < 4 || x >= 14 || y >= 14) color = kCorner;
      if (x == 13 || y == 13) color = kMark;
      picture.pixels[static_cast<size_t>(y) * 20 + x] = color;
    }
  ASSERT_TRUE(t::WritePng(picture, env.Folder().LinuxPath() + "/frame.png"));
  auto dialog = MakeDialog(
      u"<?xml version=\"1.0\" encoding=\"utf-8\"?><dlg name=\"dlg_shadow\" width=\"200\" height=\"100\""
      u" crbk=\"F0F0F0\" img-shadow=\"frame.png\" shadow-wlt=\"4\" shadow-hlt=\"4\" shadow-wrb=\"6\""
      u" shadow-hrb=\"6\"><base></base><body></body></dlg>");
  ASSERT_NE(dialog, nullptr);
  const HWND window = dialog->GetShadow().GetWindowShadow().GetShadowWindow();
  ASSERT_NE(window, nullptr);
  RECT dialogRect{}, shadowRect{};
  GetWindowRect(dialog->m_hWnd, &dialogRect);
  GetWindowRect(window, &shadowRect);
  EXPECT_EQ(CRect(shadowRect), CRect(dialogRect.left - 4, dialogRect.top - 4, dialogRect.right + 6,
                                     dialogRect.bottom + 6));
  t::PixelImage shadow;
  ASSERT_TRUE(t::ReadWindowPixels(window, false, shadow));
  const int width = shadow.width, height = shadow.height;
  ASSERT_EQ(width, 210);
  // The right corner is drawn 7 wide: the marked column lands unstretched,
  // exactly 7 from the right; likewise the marked row 7 from the bottom.
  const int middleRow = height / 2;
  int marked = 0;
  for (int x = 0; x < width; ++x) marked += shadow.pixels[static_cast<size_t>(middleRow) * width + x] == kMark;
  EXPECT_EQ(marked, 1);
  EXPECT_EQ(shadow.pixels[static_cast<size_t>(middleRow) * width + (width - 7)], kMark);
  EXPECT_EQ(shadow.pixels[static_cast<size_t>(height - 7) * width + width / 2], kMark);
  EXPECT_EQ(shadow.pixels[static_cast<size_t>(middleRow) * width + (width - 1)], kCorner);
  dialog.reset();
}

}  // namespace
