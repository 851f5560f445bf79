// A hover move across a ten-tab band: the tab control copies three
// rectangles from the looks it rendered once (band, hover header, selected
// header) instead of drawing titles and pictures again. BM_TabBandHover
// moves the pointer from header to header and repaints; BM_TabBandRebuild
// repaints with the band marked for update. The counter "ratio" of the
// hover run is its time per repaint over the rebuild's (well below 1 when
// the cache works).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "dui/controls/dui_tab_ctrl.h"
#include "platform/mfc/cdc.h"

namespace {

constexpr int kTabs = 10;
constexpr int kWidth = 900;
constexpr int kHeight = 300;

struct Band {
  Band() : tabs(nullptr, nullptr) {
    screen = ::GetDC(nullptr);
    dc.CreateCompatibleDC(CDC::FromHandle(screen));
    bitmap.CreateCompatibleBitmap(CDC::FromHandle(screen), kWidth, kHeight);
    old = dc.SelectObject(&bitmap);
    tabs.SetAttribute(u"item-width", u"80", TRUE);
    tabs.SetAttribute(u"tab-height", u"30", TRUE);
    tabs.SetAttribute(u"crtext", u"FFFFFFFF", TRUE);
    tabs.SetRect(CRect(0, 0, kWidth, kHeight));
    for (int i = 0; i < kTabs; ++i) {
      CString title;
      title.Format(u"Tab title %d", i);
      tabs.InsertTabImageFile(-1, i, title, title, CString(), CString(), nullptr, 3, FALSE, 0);
    }
    tabs.RefreshTabs();
    Paint();
  }
  ~Band() {
    dc.SelectObject(old);
    ::ReleaseDC(nullptr, screen);
  }
  void Paint() { tabs.DrawControl(dc, CRect(0, 0, kWidth, kHeight)); }
  CPoint Header(int i) const { return tabs.GetItem(i).header.CenterPoint(); }

  HDC screen = nullptr;
  CDC dc;
  CBitmap bitmap;
  CBitmap* old = nullptr;
  CDuiTabCtrl tabs;
};

double SecondsPerRebuild(Band& band, int rounds) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) {
    band.tabs.SetUpdate(FALSE);
    band.Paint();
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
}

void BM_TabBandHover(benchmark::State& state) {
  Band band;
  int i = 0;
  double hovering = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    band.tabs.OnControlMouseMove(0, band.Header(i));
    band.Paint();
    hovering += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    i = (i + 1) % kTabs;
  }
  const double perMove = hovering / static_cast<double>(state.iterations());
  const double rebuild = SecondsPerRebuild(band, 20);
  state.counters["ratio"] = rebuild > 0 ? perMove / rebuild : 0;
  state.counters["renders"] = band.tabs.GetBandRenders();
}
BENCHMARK(BM_TabBandHover);

void BM_TabBandRebuild(benchmark::State& state) {
  Band band;
  for (auto _ : state) {
    band.tabs.SetUpdate(FALSE);
    band.Paint();
  }
}
BENCHMARK(BM_TabBandRebuild);

}  // namespace
