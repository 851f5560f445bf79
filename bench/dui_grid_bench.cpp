// The grid at table sizes the trading modules reach: 1,000, 100,000 and
// 1,000,000 rows of a quote table's 20 columns (stock codes, names, times,
// prices and volumes with thousands separators, signed changes and
// percentages), as a quote module fills them.
//
// BM_GridFill/n fills n rows the way a module that does not suspend the
// layout does (InsertRow, then SetSubItem per cell); "ns_per_row" should
// stay flat as n grows, and "bytes_per_row" is the heap the grid holds per
// row (the allocator's in-use total before and after). BM_GridBytesPerRow/n
// reports the same for a fill with the layout suspended.
//
// The others run on one table of n rows per size (built once, with the
// layout suspended; its "bytes_per_row" is reported with each of them),
// a grid that fills a dialog window shown on the window system (headless,
// or the SDL back end when PLATFORM_BACKEND says so):
// - BM_GridRepaint/n repaints the grid scrolled to the middle (the cached
//   frame marked out of date each time); "ratio" is its time per repaint
//   over drawing the same visible texts with plain GDI+ DrawString into the
//   same kind of surface: what the grid's own work (fills, formats, the cut
//   test, the copy) adds on top of the texts.
// - BM_GridWheelStep/n turns the wheel one notch over the grid as the
//   user does: the pointer rests on the grid, the notch comes in as input
//   to the window, and the step ends when the window has painted the frame
//   that follows (on the SDL back end: when that frame is on the display).
//   The wheel keeps its direction, so each step brings rows into view that
//   were never shown, and turns back at either end. "ratio" is its time
//   over a full repaint of the grid (as BM_GridRepaint's, right after it).
// - BM_GridMouseMove/n moves the mouse between two rows.
// - BM_GridSortAfterChange/n is a live quote table: every text of the
//   change column takes a new signed change (untimed, as the quote feed
//   does it), then one timed sort by that column, alternately ascending and
//   descending. Every timed sort is the first after the change, so it reads
//   every new title's number. "ratio" is the median, over the changes, of
//   the sort's time over std::sort of the same numbers (parsed beforehand,
//   untimed) in the same direction, run right after it.
// Per event, repaint, wheel step and mouse move should not grow with n;
// the sort should grow as n log n (its ratio stays flat).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <malloc.h>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "dui/advanced/advanced_controls.h"
#include "dui/advanced/grid_ctrl.h"
#include "dui/controls/basic_controls.h"
#include "dui/controls/dui_scroll.h"
#include "dui/core/dlg_base.h"
#include "dui/core/dui_system.h"
#include "platform/backend/sdl/sdl_backend.h"
#include "platform/base/utf.h"
#include "platform/mfc/cdc.h"
#include "platform/user/input_injection.h"

namespace {

constexpr int kColumns = 20;
constexpr int kWidth = 1600;
constexpr int kHeight = 600;
constexpr int kRowHeight = 24;
constexpr int kHeaderHeight = 30;
constexpr int kColumnWidth = 80;
// The column the sort benchmark sorts by: the signed change.
constexpr int kSortColumn = 4;
constexpr int kSizes[] = {1000, 100000, 1000000};
constexpr UINT kTemplateId = 102;

// A number with `decimals` decimals and thousands separators, signed with
// "+" or "-" when `sign` is set (0 unsigned), as quote tables show them.
CString QuoteNumber(double value, int decimals, bool sign = false) {
  char plain[64];
  std::snprintf(plain, sizeof plain, "%.*f", decimals, value < 0 ? -value : value);
  std::string digits(plain);
  const size_t point = digits.find('.');
  const size_t whole = point == std::string::npos ? digits.size() : point;
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && i < whole && (whole - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  if (sign && value != 0) out.insert(out.begin(), value < 0 ? '-' : '+');
  return CString(std::u16string(out.begin(), out.end()));
}

// A new signed change for the sort column.
CString Change(std::mt19937& random) {
  std::uniform_real_distribution<double> change(-60, 60);
  return QuoteNumber(change(random), 2, true);
}

// Quote rows the table takes in turn: code, name, time, price, change,
// change %, open, high, low, previous close, bid, ask, volume, value,
// bid size, ask size, average, turnover %, P/E, market value.
const std::vector<std::vector<CString>>& QuoteRows() {
  static const std::vector<std::vector<CString>> rows = [] {
    static const char16_t* const kNames[] = {u"台積電", u"鴻海", u"聯發科", u"富邦金", u"國泰金", u"中華電",
                                             u"台達電", u"元大台灣50", u"長榮", u"陽明海運", u"日月光投控",
                                             u"統一", u"中信金", u"兆豐金", u"大立光", u"華碩"};
    std::mt19937 random(11);
    std::uniform_real_distribution<double> price(8, 1100);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<std::vector<CString>> out;
    for (int i = 0; i < 4099; ++i) {
      const double close = price(random);
      const double change = (unit(random) - 0.5) * close * 0.2;
      CString code;
      code.Format(u"%d", 1101 + i * 7 % 8000);
      CString time;
      time.Format(u"%02d:%02d:%02d", 9 + i % 5, i * 7 % 60, i * 13 % 60);
      std::vector<CString> row = {code,
                                  kNames[i % std::size(kNames)],
                                  time,
                                  QuoteNumber(close + change, 2),
                                  QuoteNumber(change, 2, true),
                                  QuoteNumber(change / close * 100, 2, true) + u"%",
                                  QuoteNumber(close * (1 + (unit(random) - 0.5) * 0.02), 2),
                                  QuoteNumber(close * 1.05, 2),
                                  QuoteNumber(close * 0.95, 2),
                                  QuoteNumber(close, 2),
                                  QuoteNumber(close + change - 0.5, 2),
                                  QuoteNumber(close + change + 0.5, 2),
                                  QuoteNumber(std::floor(unit(random) * 90000), 0),
                                  QuoteNumber(std::floor(unit(random) * 9.0e9), 0),
                                  QuoteNumber(std::floor(unit(random) * 2000), 0),
                                  QuoteNumber(std::floor(unit(random) * 2000), 0),
                                  QuoteNumber(close * 1.01, 2),
                                  QuoteNumber(unit(random) * 5, 2) + u"%",
                                  QuoteNumber(unit(random) * 40, 2),
                                  QuoteNumber(std::floor(close * unit(random) * 3.0e7), 0)};
      out.push_back(std::move(row));
    }
    return out;
  }();
  return rows;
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

// Row by row, the quote rows in turn; the sort column takes a fresh change
// per row when `random` is given.
void FillRows(CDuiGridCtrl& grid, int rows, std::mt19937* random = nullptr) {
  const std::vector<std::vector<CString>>& quotes = QuoteRows();
  size_t next = 0;
  for (int r = 0; r < rows; ++r) {
    const int row = grid.InsertRow(-1, CString());
    const std::vector<CString>& quote = quotes[next];
    for (int c = 0; c < kColumns; ++c)
      grid.SetSubItem(row, c, random && c == kSortColumn ? Change(*random) : quote[static_cast<size_t>(c)]);
    next = next + 1 == quotes.size() ? 0 : next + 1;
  }
}

size_t HeapInUse() { return mallinfo2().uordblks; }

// The window the tables live in: a dialog from a skin holding one grid of
// the benchmark's geometry and columns, shown on the back end that
// PLATFORM_BACKEND names (headless when it names none).
std::unique_ptr<CDlgBase> GridWindow() {
  static const bool registered = [] {
    ::setenv("PLATFORM_BACKEND", "headless", 0);
    RegisterBasicControls();
    RegisterAdvancedControls();
    RegisterDuiDialogTemplate(kTemplateId);
    DuiSystem::Instance();
    return true;
  }();
  (void)registered;
  std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><dlg name=\"dlg_grid_bench\" width=\"" +
                    std::to_string(kWidth) + "\" height=\"" + std::to_string(kHeight) +
                    "\" crbk=\"202020\"><body><gridctrl name=\"grid\" pos=\"0,0," + std::to_string(kWidth) + "," +
                    std::to_string(kHeight) + "\" row-height=\"" + std::to_string(kRowHeight) +
                    "\" header-height=\"" + std::to_string(kHeaderHeight) + "\">";
  for (int c = 0; c < kColumns; ++c)
    xml += "<column title=\"Column " + std::to_string(c) + "\" width=\"" + std::to_string(kColumnWidth) + "\"/>";
  xml += "</gridctrl></body></dlg>";
  auto dialog = std::make_unique<CDlgBase>(kTemplateId, nullptr, TRUE);
  dialog->SetXmlContent(CString(platform::Utf8ToUtf16(xml)));
  dialog->Create(kTemplateId, nullptr);
  ::SetWindowPos(dialog->m_hWnd, nullptr, 0, 0, kWidth, kHeight, SWP_NOZORDER | SWP_NOACTIVATE);
  dialog->ShowWindow(SW_SHOWNORMAL);
  dialog->UpdateWindow();
  return dialog;
}

// Everything the calling thread's queue holds, as the program's message
// loop handles it; the window's paint comes last, when nothing else waits.
void PumpMessages() {
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

// A filled grid of `rows` rows and the surface it draws on.
struct Table {
  explicit Table(int rows) : rowCount(rows) {
    window = GridWindow();
    grid = dynamic_cast<CDuiGridCtrl*>(window->GetControl(u"grid"));
    screen = ::GetDC(nullptr);
    dc.CreateCompatibleDC(CDC::FromHandle(screen));
    bitmap.CreateCompatibleBitmap(CDC::FromHandle(screen), kWidth, kHeight);
    old = dc.SelectObject(&bitmap);
    const size_t before = HeapInUse();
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
    window.reset();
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
  std::unique_ptr<CDlgBase> window;
  CDuiGridCtrl* grid = nullptr;  // the window's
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
  ::InvalidateRect(table.window->m_hWnd, nullptr, FALSE);
  PumpMessages();
  POINT inside{kWidth / 2, kHeight / 2};
  ::ClientToScreen(table.window->m_hWnd, &inside);
  platform::InjectMouseMove(inside);
  PumpMessages();
  CDuiScrollVertical* bar = table.grid->GetVScrollBar();
  const bool presented = platform::sdl::IsActive();
  int notch = -WHEEL_DELTA;
  using Clock = std::chrono::steady_clock;
  Clock::duration wheel{}, repaint{};
  for (auto _ : state) {
    const int position = bar->GetScrollCurrentPos();
    const Clock::time_point start = Clock::now();
    platform::InjectMouseWheel(inside, notch);
    PumpMessages();
    if (presented) platform::sdl::Flush();
    wheel += Clock::now() - start;
    state.PauseTiming();
    if (bar->GetScrollCurrentPos() == position) notch = -notch;
    const Clock::time_point repaintStart = Clock::now();
    table.Repaint();
    repaint += Clock::now() - repaintStart;
    state.ResumeTiming();
  }
  state.counters["ratio"] = repaint.count() > 0 ? static_cast<double>(wheel.count()) / repaint.count() : 0;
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

// Every title of the sort column takes a new change; the numbers the sort
// will read from them, in table order.
std::vector<double> ChangeSortColumn(Table& table, std::mt19937& random) {
  std::vector<double> keys;
  keys.reserve(static_cast<size_t>(table.rowCount));
  for (int r = 0; r < table.rowCount; ++r) {
    const CString change = Change(random);
    table.grid->SetSubItem(r, kSortColumn, change);
    keys.push_back(_wtof(change.GetString()));
  }
  return keys;
}

void BM_GridSortAfterChange(benchmark::State& state) {
  Table& table = TableOf(static_cast<int>(state.range(0)));
  CDuiGridCtrl& grid = *table.grid;
  std::mt19937 random(5);
  int sortState = CDuiGridCtrl::kSortAscending;
  // One ratio per change: the grid's sort over std::sort right after it,
  // so that a pause of the machine spoils one pair, not the whole figure.
  std::vector<double> ratios;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<double> keys = ChangeSortColumn(table, random);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    grid.SortByColumn(kSortColumn, sortState);
    const double sorting = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    const auto plainStart = std::chrono::steady_clock::now();
    if (sortState == CDuiGridCtrl::kSortAscending) std::sort(keys.begin(), keys.end());
    else std::sort(keys.begin(), keys.end(), std::greater<>());
    const double plain = std::chrono::duration<double>(std::chrono::steady_clock::now() - plainStart).count();
    benchmark::DoNotOptimize(keys.data());
    if (plain > 0) ratios.push_back(sorting / plain);
    state.ResumeTiming();
    sortState = CDuiGridCtrl::kSortAscending + CDuiGridCtrl::kSortDescending - sortState;
  }
  std::sort(ratios.begin(), ratios.end());
  state.counters["ratio"] = ratios.empty() ? 0 : ratios[ratios.size() / 2];
  state.counters["bytes_per_row"] = table.bytesPerRow;
}

// One size after the other, so that each table is built once.
const bool kTableBenchmarks = [] {
  for (const int rows : kSizes) {
    benchmark::RegisterBenchmark("BM_GridRepaint", BM_GridRepaint)->Arg(rows)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_GridWheelStep", BM_GridWheelStep)->Arg(rows)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_GridMouseMove", BM_GridMouseMove)->Arg(rows);
    benchmark::RegisterBenchmark("BM_GridSortAfterChange", BM_GridSortAfterChange)
        ->Arg(rows)
        ->MinTime(2)
        ->Unit(benchmark::kMillisecond);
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
