// GDI+ costs of a skinned repaint: nine-grid frames, faded pictures,
// rounded fills and text labels, on a 1280x800 bitmap.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/gdiplus/gdiplus.h"

using namespace Gdiplus;

namespace {

// Times GDI+ drawing into an off-screen bitmap that each benchmark creates before its timed loop,
// so only the drawing and the objects built inside the loop are measured. The nine-grid and fade
// benchmarks draw a small opaque skin made here on the heap, which the caller must delete. Three
// benchmarks draw a batch per iteration and report items, so their rates are per frame, label or
// shape; the fade draws one picture per iteration.
Bitmap* MakeSkin() {
  auto* skin = new Bitmap(30, 30);
  Graphics g(skin);
  SolidBrush fill{Color(0xFF3060A0)};
  g.FillRectangle(&fill, 0, 0, 30, 30);
  Pen edge(Color(0xFFFFFFFF), 2);
  g.DrawRectangle(&edge, 1, 1, 27, 27);
  return skin;
}

// Cuts skin and target into three columns and rows: corners keep their c-pixel size, edges stretch
// along one axis, the centre along both. With c = 6, a 30-pixel skin and a 110-pixel target, the
// source widths are 6, 18, 6 and the target widths 6, 98, 6. Both must measure at least 2 * c each
// way, or the middle size turns negative.
void NineGrid(Graphics& g, Image* skin, const Rect& d, int c) {
  const int sw = static_cast<int>(skin->GetWidth()), sh = static_cast<int>(skin->GetHeight());
  const int xs[3] = {d.X, d.X + c, d.GetRight() - c}, ws[3] = {c, d.Width - 2 * c, c};
  const int ys[3] = {d.Y, d.Y + c, d.GetBottom() - c}, hs[3] = {c, d.Height - 2 * c, c};
  const int sx[3] = {0, c, sw - c}, swd[3] = {c, sw - 2 * c, c};
  const int sy[3] = {0, c, sh - c}, shd[3] = {c, sh - 2 * c, c};
  for (int r = 0; r < 3; ++r) {
    for (int k = 0; k < 3; ++k) {
      g.DrawImage(skin, Rect(xs[k], ys[r], ws[k], hs[r]), sx[k], sy[r], swd[k], shd[r], UnitPixel);
    }
  }
}

void BM_NineGridFrames(benchmark::State& state) {
  Bitmap canvas(1280, 800);
  Graphics g(&canvas);
  Bitmap* skin = MakeSkin();
  for (auto _ : state) {
    for (int i = 0; i < 50; ++i) NineGrid(g, skin, Rect((i % 10) * 120, (i / 10) * 150, 110, 140), 6);
  }
  state.SetItemsProcessed(state.iterations() * 50);
  delete skin;
}
BENCHMARK(BM_NineGridFrames);

void BM_ColourMatrixFade(benchmark::State& state) {
  Bitmap canvas(1280, 800);
  Graphics g(&canvas);
  Bitmap* skin = MakeSkin();
  ImageAttributes attributes;
  // The fourth diagonal entry scales alpha, so an opaque pixel is blended at half strength;
  // colours pass unchanged.
  ColorMatrix m = {{{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, 0.5f, 0}, {0, 0, 0, 0, 1}}};
  attributes.SetColorMatrix(&m);
  for (auto _ : state) {
    g.DrawImage(skin, Rect(0, 0, 120, 40), 0, 0, 30, 30, UnitPixel, &attributes);
  }
  delete skin;
}
BENCHMARK(BM_ColourMatrixFade);

void BM_TextLabels(benchmark::State& state) {
  Bitmap canvas(1280, 800);
  Graphics g(&canvas);
  g.SetTextRenderingHint(TextRenderingHintClearTypeGridFit);
  Font font(u"微軟正黑體", 12, FontStyleRegular, UnitPixel);
  SolidBrush brush{Color(0xFFE0E0E0)};
  StringFormat format(StringFormatFlagsNoWrap | StringFormatFlagsMeasureTrailingSpaces);
  format.SetLineAlignment(StringAlignmentCenter);
  format.SetTrimming(StringTrimmingEllipsisCharacter);
  for (auto _ : state) {
    for (int i = 0; i < 200; ++i) {
      // Built inside the loop, so the string's cost counts too.
      const std::u16string text = u"台積電 2330 " + std::u16string(1, static_cast<char16_t>(u'0' + i % 10));
      g.DrawString(text.c_str(), -1, &font, RectF(static_cast<REAL>((i % 10) * 128), static_cast<REAL>((i / 10) * 40),
                                                  120, 30),
                   &format, &brush);
    }
  }
  state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_TextLabels);

void BM_RoundedFills(benchmark::State& state) {
  Bitmap canvas(1280, 800);
  Graphics g(&canvas);
  g.SetSmoothingMode(SmoothingModeHighQuality);
  SolidBrush brush{Color(0xFFFFB600)};
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) {
      GraphicsPath path;
      const REAL x = static_cast<REAL>((i % 10) * 120), y = static_cast<REAL>((i / 10) * 70), r = 8;
      // Each arc starts where a straight side from the previous one ends, so the order must stay
      // clockwise from the left: the first ends at (x + 8, y), the second starts at (x + 92, y).
      // CloseFigure adds the left side.
      path.AddArc(x, y, 2 * r, 2 * r, 180, 90);
      path.AddArc(x + 100 - 2 * r, y, 2 * r, 2 * r, 270, 90);
      path.AddArc(x + 100 - 2 * r, y + 60 - 2 * r, 2 * r, 2 * r, 0, 90);
      path.AddArc(x, y + 60 - 2 * r, 2 * r, 2 * r, 90, 90);
      path.CloseFigure();
      g.FillPath(&brush, &path);
    }
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_RoundedFills);

}  // namespace
