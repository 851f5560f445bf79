// GDI costs of a full repaint of a 1280x800 memory DC (background, 200 text
// labels, 50 alpha-blended pictures) and of blitting the whole surface, next
// to a plain fill and copy of the same pixels as the floor.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"

namespace {

constexpr int kWidth = 1280, kHeight = 800;

struct Surface {
  Surface(int w, int h) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    old = SelectObject(dc, bitmap);
  }
  ~Surface() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
  void* bits = nullptr;
};

void BM_GdiFullRepaint(benchmark::State& state) {
  Surface canvas(kWidth, kHeight), picture(48, 48);
  auto* px = static_cast<std::uint32_t*>(picture.bits);
  for (int i = 0; i < 48 * 48; ++i) px[i] = (i % 48 < 24) ? 0x80400000u : 0xFF00A0FFu;  // premultiplied
  HFONT font = CreateFontW(-14, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"微軟正黑體");
  HGDIOBJ oldFont = SelectObject(canvas.dc, font);
  SetBkMode(canvas.dc, TRANSPARENT);
  SetTextColor(canvas.dc, RGB(230, 230, 230));
  HBRUSH background = CreateSolidBrush(RGB(32, 32, 32));
  std::vector<std::u16string> labels;
  for (int i = 0; i < 200; ++i) labels.push_back(u"台積電 " + std::u16string(1, u'0' + i % 10) + u"33.5 +1.2%");
  BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  for (auto _ : state) {
    RECT all{0, 0, kWidth, kHeight};
    FillRect(canvas.dc, &all, background);
    for (int i = 0; i < 200; ++i) {
      RECT r{(i % 8) * 160, (i / 8) * 32, (i % 8) * 160 + 150, (i / 8) * 32 + 30};
      DrawTextW(canvas.dc, labels[i].c_str(), -1, &r, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    }
    for (int i = 0; i < 50; ++i)
      AlphaBlend(canvas.dc, (i % 10) * 120, 400 + (i / 10) * 60, 48, 48, picture.dc, 0, 0, 48, 48, bf);
  }
  SelectObject(canvas.dc, oldFont);
  DeleteObject(font);
  DeleteObject(background);
}
BENCHMARK(BM_GdiFullRepaint)->Unit(benchmark::kMillisecond);

void BM_GdiBitBltWholeSurface(benchmark::State& state) {
  Surface from(kWidth, kHeight), to(kWidth, kHeight);
  for (auto _ : state) BitBlt(to.dc, 0, 0, kWidth, kHeight, from.dc, 0, 0, SRCCOPY);
}
BENCHMARK(BM_GdiBitBltWholeSurface)->Unit(benchmark::kMicrosecond);

void BM_GdiFillWholeSurface(benchmark::State& state) {
  Surface canvas(kWidth, kHeight);
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  RECT all{0, 0, kWidth, kHeight};
  for (auto _ : state) FillRect(canvas.dc, &all, brush);
  DeleteObject(brush);
}
BENCHMARK(BM_GdiFillWholeSurface)->Unit(benchmark::kMicrosecond);

// The floor: the same pixels filled and copied with no drawing layer at all.
void BM_RawFillAndCopy(benchmark::State& state) {
  std::vector<std::uint32_t> a(static_cast<size_t>(kWidth) * kHeight), b(a.size());
  for (auto _ : state) {
    std::fill(a.begin(), a.end(), 0xFF010203u);
    std::memcpy(b.data(), a.data(), a.size() * 4);
    benchmark::DoNotOptimize(b.data());
  }
}
BENCHMARK(BM_RawFillAndCopy)->Unit(benchmark::kMicrosecond);

}  // namespace
