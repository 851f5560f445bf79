// The grid at table sizes the trading modules reach: 1,000, 100,000 and
// 1,000,000 rows of 20 short numbers.
//
// BM_GridFill/n fills n rows the way a module that does not suspend the
// layout does (InsertRow, then SetSubItem per cell); "ns_per_row" should
// stay flat as n grows, and "bytes_per_row" is the heap the grid holds per
// row (the allocator's in-use total before and after). BM_GridBytesPerRow/n
// reports the same for a fill with the layout suspended.
//
// The others run on one table of n rows per size (built once, with the
// layout suspended; its "bytes_per_row" is reported with each of them):
// - BM_GridRepaint/n repaints the grid scrolled to the middle (the cached
//   frame marked out of date each time); "ratio" is its time per repaint
//   over drawing the same visible texts with plain GDI+ DrawString into the
//   same kind of surface: what the grid's own work (fills, formats, the cut
//   test, the copy) adds on top of the texts.
// - BM_GridWheelStep/n turns the wheel one step (alternately down and up)
//   and draws the frame that follows.
// - BM_GridMouseMove/n moves the mouse between two rows.
// - BM_GridSortNumbers/n sorts by a numeric column, alternately ascending
//   and descending; "ratio" is its time per sort over std::sort of the same
//   numbers, parsed beforehand, in the same alternation. The grid reads each
//   title's number once and keeps it, so one untimed sort first reads them
//   all: at a million rows a busy machine may allow a single timed sort,
//   which would otherwise be that reading.
// Per event, repaint, wheel step and mouse move should not grow with n;
// the sort should grow as n log n (its ratio stays flat).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <malloc.h>
#include <memory>
#include <random>
#include <string_view>
#include <vector>

#include "dui/advanced/grid_ctrl.h"
#include "dui/controls/dui_scroll.h"
#include "platform/mfc/cdc.h"

namespace {

constexpr int kColumns = 20;
constexpr int kWidth = 1600;
constexpr int kHeight = 600;
constexpr int kRowHeight = 24;
constexpr int kHeaderHeight = 30;
constexpr int kColumnWidth = 80;
// The column the sort benchmark sorts by: a fresh random number per row.
constexpr int kSortColumn = 3;
constexpr int kSizes[] = {1000, 100000, 1000000};

CString Number(double value) {
  CString text;
  text.Format(u"%.2f", value);
  return text;
}

// Short numbers the other columns take in turn.
const std::vector<CString>& SomeNumbers() {
  static const std::vector<CString> numbers = [] {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> price(1, 2000);
    std::vector<CString> out;
    for (int i = 0; i < 4099; ++i) out.push_back(Number(price(random)));
    return out;
  }();
  return numbers;
}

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

// Row by row; column kSortColumn takes a fresh random number when `random`
// is given.
void FillRows(CDuiGridCtrl& grid, int rows, std::mt19937* random = nullptr) {
  const std::vector<CString>& numbers = SomeNumbers();
  std::uniform_real_distribution<double> price(1, 2000);
  size_t next = 0;
  for (int r = 0; r < rows; ++r) {
    const int row = grid.InsertRow(-1, CString());
    for (int c = 0; c < kColumns; ++c) {
      if (random && c == kSortColumn) {
        grid.SetSubItem(row, c, Number(price(*random)));
        continue;
      }
      grid.SetSubItem(row, c, numbers[next]);
      next = next + 1 == numbers.size() ? 0 : next + 1;
    }
  }
}

size_t HeapInUse() { return mallinfo2().uordblks; }

// A filled grid of `rows` rows and the surface it draws on.
struct Table {
  explicit Table(int rows) : rowCount(rows) {
    screen = ::GetDC(nullptr);
    dc.CreateCompatibleDC(CDC::FromHandle(screen));
    bitmap.CreateCompatibleBitmap(CDC::FromHandle(screen), kWidth, kHeight);
    old = dc.SelectObject(&bitmap);
    const size_t before = HeapInUse();
    grid = EmptyGrid(kColumns);
    std::mt19937 random(7);
    grid->SetLayoutSuspended(TRUE);
    FillRows(*grid, rows, &random);
    grid->SetLayoutSuspended(FALSE);
    grid->LayoutRows();
    bytesPerRow = static_cast<double>(HeapInUse() - before) / rows;
    ScrollToMiddle();
    Repaint();
  }
  ~Table() {
    grid.reset();
    dc.SelectObject(old);
    ::ReleaseDC(nullptr, screen);
  }
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  void ScrollToMiddle() {
    CDuiScrollVertical* bar = grid->GetVScrollBar();
    bar->SetScrollCurrentPos(bar->GetScrollMaxRange() / 2);
  }
  void Repaint() {
    grid->SetUpdate(FALSE);
    grid->DrawControl(dc, CRect(0, 0, kWidth, kHeight));
  }

  int rowCount = 0;
  double bytesPerRow = 0;
  HDC screen = nullptr;
  CDC dc;
  CBitmap bitmap;
  CBitmap* old = nullptr;
  std::unique_ptr<CDuiGridCtrl> grid;
};

std::unique_ptr<Table>& CurrentTable() {
  static std::unique_ptr<Table> table;
  return table;
}

// The table of `rows` rows; the benchmarks of one size run one after the
// other, so only one table is alive at a time.
Table& TableOf(int rows) {
  std::unique_ptr<Table>& table = CurrentTable();
  if (!table || table->rowCount != rows) {
    table.reset();
    table = std::make_unique<Table>(rows);
  }
  return *table;
}

// The texts the grid shows now, drawn with DrawString alone.
void DrawPlainStrings(Table& table) {
  CDuiGridCtrl& grid = *table.grid;
  const RowRange rows = grid.GetVisibleRows();
  Gdiplus::Graphics graphics(table.dc.m_hDC);
  Gdiplus::SolidBrush brush{Gdiplus::Color(0xFF000000)};
  Gdiplus::StringFormat format;
  for (int r = rows.first; r <= rows.last; ++r) {
    const GridRow* row = grid.GetRowInfo(r);
    const int top = kHeaderHeight + (r - rows.first) * kRowHeight;
    for (size_t c = 0; c < row->cells.size(); ++c) {
      const CRect& column = grid.GetColumnInfo(static_cast<int>(c))->rect;
      const Gdiplus::RectF rect(static_cast<Gdiplus::REAL>(column.left), static_cast<Gdiplus::REAL>(top),
                                static_cast<Gdiplus::REAL>(column.Width()), static_cast<Gdiplus::REAL>(kRowHeight));
      const std::u16string_view title = row->cells[c].title.View();
      graphics.DrawString(title.data(), static_cast<INT>(title.size()), grid.GetContentFont(), rect, &format, &brush);
    }
  }
}

double SecondsPer(int rounds, const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
}

void BM_GridRepaint(benchmark::State& state) {
  Table& table = TableOf(static_cast<int>(state.range(0)));
  table.ScrollToMiddle();
  table.Repaint();
  for (auto _ : state) table.Repaint();
  const double grid = SecondsPer(20, [&] { table.Repaint(); });
  const double plain = SecondsPer(20, [&] { DrawPlainStrings(table); });
  state.counters["ratio"] = plain > 0 ? grid / plain : 0;
  state.counters["rows_drawn"] = table.grid->GetVisibleRows().Count();
  state.counters["bytes_per_row"] = table.bytesPerRow;
}

void BM_GridWheelStep(benchmark::State& state) {
  Table& table = TableOf(static_cast<int>(state.range(0)));
  table.ScrollToMiddle();
  table.Repaint();
  const CPoint inside(kWidth / 2, kHeight / 2);
  UINT direction = 0;
  for (auto _ : state) {
    table.grid->OnControlScroll(TRUE, direction, inside, 1);
    table.Repaint();
    direction ^= 1;
  }
  state.counters["bytes_per_row"] = table.bytesPerRow;
}

void BM_GridMouseMove(benchmark::State& state) {
  Table& table = TableOf(static_cast<int>(state.range(0)));
  table.ScrollToMiddle();
  // A frame fixes the scroll offset the hit tests use.
  table.Repaint();
  const CPoint points[2] = {CPoint(200, kHeaderHeight + 5 * kRowHeight + 3),
                            CPoint(300, kHeaderHeight + 15 * kRowHeight + 3)};
  int i = 0;
  for (auto _ : state) {
    table.grid->OnControlMouseMove(0, points[i]);
    i ^= 1;
  }
  state.counters["hover_row"] = table.grid->GetHoverRow();
  state.counters["bytes_per_row"] = table.bytesPerRow;
}

void BM_GridSortNumbers(benchmark::State& state) {
  Table& table = TableOf(static_cast<int>(state.range(0)));
  CDuiGridCtrl& grid = *table.grid;
  std::vector<double> keys;
  keys.reserve(static_cast<size_t>(table.rowCount));
  for (int r = 0; r < table.rowCount; ++r) keys.push_back(_wtof(grid.GetSubItem(r, kSortColumn)->title.Get().GetString()));
  grid.SortByColumn(kSortColumn, CDuiGridCtrl::kSortDescending);
  int sortState = CDuiGridCtrl::kSortAscending;
  double sorting = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    grid.SortByColumn(kSortColumn, sortState);
    sorting += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    sortState = CDuiGridCtrl::kSortAscending + CDuiGridCtrl::kSortDescending - sortState;
  }
  const double perSort = sorting / static_cast<double>(state.iterations());
  bool up = true;
  const double plain = SecondsPer(10, [&] {
    if (up) std::sort(keys.begin(), keys.end());
    else std::sort(keys.begin(), keys.end(), std::greater<>());
    up = !up;
  });
  state.counters["ratio"] = plain > 0 ? perSort / plain : 0;
  state.counters["bytes_per_row"] = table.bytesPerRow;
}

// One size after the other, so that each table is built once.
const bool kTableBenchmarks = [] {
  for (const int rows : kSizes) {
    benchmark::RegisterBenchmark("BM_GridRepaint", BM_GridRepaint)->Arg(rows)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_GridWheelStep", BM_GridWheelStep)->Arg(rows)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_GridMouseMove", BM_GridMouseMove)->Arg(rows);
    benchmark::RegisterBenchmark("BM_GridSortNumbers", BM_GridSortNumbers)->Arg(rows)->Unit(benchmark::kMillisecond);
  }
  return true;
}();

void BM_GridFill(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  // Only the fill's own grid is alive while it runs.
  CurrentTable().reset();
  double seconds = 0;
  double bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<CDuiGridCtrl> grid = EmptyGrid(kColumns);
    const size_t before = HeapInUse();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    FillRows(*grid, rows);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    bytes = static_cast<double>(HeapInUse() - before);
    grid.reset();
    state.ResumeTiming();
  }
  state.counters["ns_per_row"] = seconds * 1e9 / static_cast<double>(state.iterations()) / rows;
  state.counters["bytes_per_row"] = bytes / rows;
}
BENCHMARK(BM_GridFill)->Arg(1000)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_GridBytesPerRow(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  double bytes = 0;
  for (auto _ : state) {
    std::unique_ptr<CDuiGridCtrl> grid = EmptyGrid(kColumns);
    const size_t before = HeapInUse();
    // What the rows hold does not depend on when they are laid out.
    grid->SetLayoutSuspended(TRUE);
    FillRows(*grid, rows);
    grid->SetLayoutSuspended(FALSE);
    grid->LayoutRows();
    bytes = static_cast<double>(HeapInUse() - before);
  }
  state.counters["bytes_per_row"] = bytes / rows;
}
BENCHMARK(BM_GridBytesPerRow)->Arg(1000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
