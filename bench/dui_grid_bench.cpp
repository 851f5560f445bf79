// The grid at table sizes the trading modules reach.
//
// BM_GridRepaint repaints a 20-column grid of 100,000 rows scrolled to the
// middle (the cached frame marked out of date each time); its counter
// "ratio" is its time per repaint over that of drawing the same visible
// texts with plain GDI+ DrawString into the same kind of surface
// (BM_GridPlainStrings): what the grid's own work (fills, formats,
// measuring for cut texts, the copy) adds on top of the texts.
//
// BM_GridSortNumbers sorts 100,000 rows by a numeric column, alternately
// ascending and descending; its "ratio" is its time per sort over
// std::sort of the same keys in the same alternation.
//
// BM_GridFill/n fills n rows of 20 short numbers the way a module that does
// not suspend the layout does (InsertRow, then SetSubItem per cell); its
// counter "ns_per_row" should stay flat as n grows. BM_GridBytesPerRow/n
// reports the heap the grid holds per such row ("bytes_per_row", from the
// allocator's in-use total before and after). BM_GridMouseMove/n moves the
// mouse between two rows of a grid of n rows scrolled to the middle: the
// time per move should not grow with n.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <malloc.h>
#include <memory>
#include <random>
#include <vector>

#include "dui/advanced/grid_ctrl.h"
#include "dui/controls/dui_scroll.h"
#include "platform/mfc/cdc.h"

namespace {

constexpr int kColumns = 20;
constexpr int kRows = 100000;
constexpr int kWidth = 1600;
constexpr int kHeight = 600;
constexpr int kRowHeight = 24;
constexpr int kHeaderHeight = 30;
constexpr int kColumnWidth = 80;

CString Number(double value) {
  CString text;
  text.Format(u"%.2f", value);
  return text;
}

struct Table {
  Table() : grid(nullptr, nullptr) {
    screen = ::GetDC(nullptr);
    dc.CreateCompatibleDC(CDC::FromHandle(screen));
    bitmap.CreateCompatibleBitmap(CDC::FromHandle(screen), kWidth, kHeight);
    old = dc.SelectObject(&bitmap);
    grid.SetAttribute(u"row-height", u"24", TRUE);
    grid.SetAttribute(u"header-height", u"30", TRUE);
    grid.SetRect(CRect(0, 0, kWidth, kHeight));
    for (int c = 0; c < kColumns; ++c) {
      CString title;
      title.Format(u"Column %d", c);
      grid.InsertColumn(-1, title, kColumnWidth);
    }
    std::mt19937 random(7);
    std::uniform_real_distribution<double> price(1, 2000);
    // Row by row layout would make the fill quadratic: lay out once.
    grid.SetLayoutSuspended(TRUE);
    for (int r = 0; r < kRows; ++r) {
      grid.InsertRow(-1, CString());
      for (int c = 0; c < kColumns; ++c) grid.SetSubItem(r, c, Number(price(random)));
    }
    grid.SetLayoutSuspended(FALSE);
    grid.LayoutRows();
  }
  ~Table() {
    dc.SelectObject(old);
    ::ReleaseDC(nullptr, screen);
  }
  void ScrollToMiddle() {
    CDuiScrollVertical* bar = grid.GetVScrollBar();
    bar->SetScrollCurrentPos(bar->GetScrollMaxRange() / 2);
  }
  void Repaint() {
    grid.SetUpdate(FALSE);
    grid.DrawControl(dc, CRect(0, 0, kWidth, kHeight));
  }

  HDC screen = nullptr;
  CDC dc;
  CBitmap bitmap;
  CBitmap* old = nullptr;
  CDuiGridCtrl grid;
};

Table& SharedTable() {
  static Table table;
  return table;
}

// The texts the grid shows now, drawn with DrawString alone.
void DrawPlainStrings(Table& table, CDC& surface) {
  CDuiGridCtrl& grid = table.grid;
  const RowRange rows = grid.GetVisibleRows();
  Gdiplus::Graphics graphics(surface.m_hDC);
  Gdiplus::SolidBrush brush{Gdiplus::Color(0xFF000000)};
  Gdiplus::StringFormat format;
  for (int r = rows.first; r <= rows.last; ++r) {
    const GridRow* row = grid.GetRowInfo(r);
    const int top = kHeaderHeight + (r - rows.first) * kRowHeight;
    for (const GridCell& cell : row->cells) {
      const Gdiplus::RectF rect(static_cast<Gdiplus::REAL>(cell.rect.left), static_cast<Gdiplus::REAL>(top),
                                static_cast<Gdiplus::REAL>(cell.rect.Width()), static_cast<Gdiplus::REAL>(kRowHeight));
      graphics.DrawString(cell.title.GetString(), cell.title.GetLength(), grid.GetContentFont(), rect, &format, &brush);
    }
  }
}

double SecondsPer(int rounds, const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
}

void BM_GridRepaint(benchmark::State& state) {
  Table& table = SharedTable();
  table.ScrollToMiddle();
  table.Repaint();
  for (auto _ : state) table.Repaint();
  const double grid = SecondsPer(20, [&] { table.Repaint(); });
  const double plain = SecondsPer(20, [&] { DrawPlainStrings(table, table.dc); });
  state.counters["ratio"] = plain > 0 ? grid / plain : 0;
  state.counters["rows_drawn"] = table.grid.GetVisibleRows().Count();
}
BENCHMARK(BM_GridRepaint)->Unit(benchmark::kMillisecond);

void BM_GridPlainStrings(benchmark::State& state) {
  Table& table = SharedTable();
  table.ScrollToMiddle();
  table.Repaint();
  for (auto _ : state) DrawPlainStrings(table, table.dc);
}
BENCHMARK(BM_GridPlainStrings)->Unit(benchmark::kMillisecond);

void BM_GridSortNumbers(benchmark::State& state) {
  Table& table = SharedTable();
  std::vector<double> keys;
  keys.reserve(kRows);
  for (int r = 0; r < kRows; ++r) keys.push_back(_wtof(table.grid.GetSubItem(r, 3)->title.GetString()));
  int state_ = 1;
  double sorting = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    table.grid.SortByColumn(3, state_);
    sorting += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state_ = 1 - state_;
  }
  const double perSort = sorting / static_cast<double>(state.iterations());
  bool up = true;
  const double plain = SecondsPer(10, [&] {
    if (up) std::sort(keys.begin(), keys.end());
    else std::sort(keys.begin(), keys.end(), std::greater<>());
    up = !up;
  });
  state.counters["ratio"] = plain > 0 ? perSort / plain : 0;
}
BENCHMARK(BM_GridSortNumbers)->Unit(benchmark::kMillisecond);

// A grid of `columns` columns in the benchmark's geometry, not yet filled.
std::unique_ptr<CDuiGridCtrl> EmptyGrid(int columns) {
  auto grid = std::make_unique<CDuiGridCtrl>(nullptr, nullptr);
  grid->SetAttribute(u"row-height", u"24", TRUE);
  grid->SetAttribute(u"header-height", u"30", TRUE);
  grid->SetRect(CRect(0, 0, kWidth, kHeight));
  for (int c = 0; c < columns; ++c) {
    CString title;
    title.Format(u"Column %d", c);
    grid->InsertColumn(-1, title, kColumnWidth);
  }
  return grid;
}

// Row by row, without suspending the layout.
void FillRows(CDuiGridCtrl& grid, const std::vector<CString>& numbers, int rows, int cellsPerRow) {
  size_t next = 0;
  for (int r = 0; r < rows; ++r) {
    const int row = grid.InsertRow(-1, CString());
    for (int c = 0; c < cellsPerRow; ++c) {
      grid.SetSubItem(row, c, numbers[next]);
      next = next + 1 == numbers.size() ? 0 : next + 1;
    }
  }
}

std::vector<CString> SomeNumbers() {
  std::mt19937 random(11);
  std::uniform_real_distribution<double> price(1, 2000);
  std::vector<CString> numbers;
  for (int i = 0; i < 4099; ++i) numbers.push_back(Number(price(random)));
  return numbers;
}

void BM_GridFill(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const std::vector<CString> numbers = SomeNumbers();
  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<CDuiGridCtrl> grid = EmptyGrid(kColumns);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    FillRows(*grid, numbers, rows, kColumns);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    grid.reset();
    state.ResumeTiming();
  }
  state.counters["ns_per_row"] = seconds * 1e9 / static_cast<double>(state.iterations()) / rows;
}
BENCHMARK(BM_GridFill)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_GridBytesPerRow(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const std::vector<CString> numbers = SomeNumbers();
  double bytes = 0;
  for (auto _ : state) {
    std::unique_ptr<CDuiGridCtrl> grid = EmptyGrid(kColumns);
    const size_t before = mallinfo2().uordblks;
    // What the rows hold does not depend on when they are laid out.
    grid->SetLayoutSuspended(TRUE);
    FillRows(*grid, numbers, rows, kColumns);
    grid->SetLayoutSuspended(FALSE);
    grid->LayoutRows();
    bytes = static_cast<double>(mallinfo2().uordblks - before);
  }
  state.counters["bytes_per_row"] = bytes / rows;
}
BENCHMARK(BM_GridBytesPerRow)->Arg(1000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_GridMouseMove(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  // Rows without cells: what a move costs does not depend on them, and a
  // million filled rows would only measure the allocator.
  std::unique_ptr<CDuiGridCtrl> grid = EmptyGrid(kColumns);
  grid->SetLayoutSuspended(TRUE);
  for (int r = 0; r < rows; ++r) grid->InsertRow(-1, CString());
  grid->SetLayoutSuspended(FALSE);
  grid->LayoutRows();
  CDuiScrollVertical* bar = grid->GetVScrollBar();
  bar->SetScrollCurrentPos(bar->GetScrollMaxRange() / 2);
  HDC screen = ::GetDC(nullptr);
  CDC dc;
  dc.CreateCompatibleDC(CDC::FromHandle(screen));
  CBitmap bitmap;
  bitmap.CreateCompatibleBitmap(CDC::FromHandle(screen), kWidth, kHeight);
  CBitmap* old = dc.SelectObject(&bitmap);
  // A frame fixes the scroll offset the hit tests use.
  grid->DrawControl(dc, CRect(0, 0, kWidth, kHeight));
  const CPoint points[2] = {CPoint(200, kHeaderHeight + 5 * kRowHeight + 3),
                            CPoint(300, kHeaderHeight + 15 * kRowHeight + 3)};
  int i = 0;
  for (auto _ : state) {
    grid->OnControlMouseMove(0, points[i]);
    i ^= 1;
  }
  state.counters["hover_row"] = grid->GetHoverRow();
  dc.SelectObject(old);
  ::ReleaseDC(nullptr, screen);
}
BENCHMARK(BM_GridMouseMove)->Arg(1000)->Arg(100000)->Arg(1000000);

}  // namespace
