// Sorting the grid's rows by a column: the three-way title click, the
// numeric test, the one quicksort the three key kinds share, and the call
// for the default order.
//
// The quicksort is the grid's own partition scheme (middle pivot, equal
// keys never swapped), so rows with equal keys end where this scheme puts
// them; std::sort would order them differently. It runs over small key
// records (a number or a cell pointer with its row's index), and the rows
// move once at the end, along the order's cycles: the pivot key is a copy
// taken before partitioning, and no key is recomputed as rows move.
#include <algorithm>
#include <string_view>
#include <utility>

#include "dui/advanced/grid_ctrl.h"
#include "dui/core/dui_handler.h"
#include "dui/core/dui_system.h"

namespace {

// Characters dropped from a title before the numeric test and the number:
// ",", "/", ":", line feed and "%".
bool IsNumberNoise(char16_t c) { return c == u',' || c == u'/' || c == u':' || c == u'\n' || c == u'%'; }

// What a title may hold besides noise to count as a number.
bool IsNumberCharacter(char16_t c) { return (c >= u'0' && c <= u'9') || c == u' ' || c == u'-' || c == u'+' || c == u'.'; }

// What one look at a title finds: whether it holds only number characters
// and noise, and whether it holds noise.
struct TitleMakeup {
  bool numeric = true;
  bool noisy = false;
};

TitleMakeup LookAt(std::u16string_view title) {
  TitleMakeup makeup;
  for (const char16_t c : title) {
    if (IsNumberNoise(c)) makeup.noisy = true;
    else if (!IsNumberCharacter(c)) makeup.numeric = false;
  }
  return makeup;
}

// A sort key and the row (absolute index) it came from: the partition
// swaps these small records, never rows or strings.
template <typename Value>
struct RowKey {
  Value value{};
  int row = 0;
};

// The partition sort over keys[lo..hi]. `less(a, b)` orders keys,
// `equal(a, b)` says two keys must not be swapped.
template <typename Key, typename Less, typename Equal>
void PartitionSort(std::vector<Key>& keys, int lo, int hi, bool ascending, const Less& less, const Equal& equal) {
  while (lo < hi) {
    const Key pivot = keys[static_cast<size_t>((lo + hi) / 2)];
    int i = lo;
    int j = hi;
    while (i <= j) {
      if (ascending) {
        while (i < hi && less(keys[static_cast<size_t>(i)], pivot)) ++i;
        while (j > lo && less(pivot, keys[static_cast<size_t>(j)])) --j;
      } else {
        while (i < hi && less(pivot, keys[static_cast<size_t>(i)])) ++i;
        while (j > lo && less(keys[static_cast<size_t>(j)], pivot)) --j;
      }
      if (i <= j) {
        if (!equal(keys[static_cast<size_t>(i)], keys[static_cast<size_t>(j)]))
          std::swap(keys[static_cast<size_t>(i)], keys[static_cast<size_t>(j)]);
        ++i;
        --j;
      }
    }
    // The smaller side recursively, the larger one in the loop: the stack
    // stays shallow whatever the keys.
    if (j - lo < hi - i) {
      if (lo < j) PartitionSort(keys, lo, j, ascending, less, equal);
      lo = i;
    } else {
      if (i < hi) PartitionSort(keys, i, hi, ascending, less, equal);
      hi = j;
    }
  }
}

// Rows lo.. put into the order the sort left in `keys` (key k holds the row
// that goes to lo + k), in place along the permutation's cycles: one move
// per row and no second table of rows.
template <typename Key>
void ApplyOrder(std::vector<GridRow>& rows, const std::vector<Key>& keys, int lo) {
  const size_t count = keys.size();
  const size_t base = static_cast<size_t>(lo);
  std::vector<bool> placed(count, false);
  for (size_t start = 0; start < count; ++start) {
    if (placed[start]) continue;
    // Position `start` is refilled from where its new row is, that hole
    // from where its row is, and so on round to `start`.
    size_t hole = start;
    size_t from = static_cast<size_t>(keys[hole].row - lo);
    placed[hole] = true;
    if (from == start) continue;
    GridRow held = std::move(rows[base + start]);
    while (from != start) {
      rows[base + hole] = std::move(rows[base + from]);
      hole = from;
      placed[hole] = true;
      from = static_cast<size_t>(keys[hole].row - lo);
    }
    rows[base + hole] = std::move(held);
  }
}

// lo..hi with hi -1 meaning the last row; false when there is nothing to sort.
bool SortRange(int count, int lo, int& hi) {
  if (hi == -1) hi = count - 1;
  return lo >= 0 && hi < count && lo < hi;
}

// Cell `column` of `row`, or an empty one for a row without it.
const GridCell& CellOf(const GridRow& row, int column) {
  static const GridCell kEmptyCell;
  return column < static_cast<int>(row.cells.size()) ? row.cells[static_cast<size_t>(column)] : kEmptyCell;
}

// Cell `column` of rows lo..hi, in row order. The cells stay where they are
// until the rows move at the end, so the sorts keep pointers to them.
std::vector<const GridCell*> CellsOf(const std::vector<GridRow>& rows, int column, int lo, int hi) {
  std::vector<const GridCell*> cells;
  cells.reserve(static_cast<size_t>(hi - lo + 1));
  for (int r = lo; r <= hi; ++r) cells.push_back(&CellOf(rows[static_cast<size_t>(r)], column));
  return cells;
}

// How many rows ahead of the one being read the numeric walk asks for the
// next cell: each row's cells lie elsewhere in memory, and one row's work is
// too long for the processor to reach the next row's cells by itself.
constexpr size_t kPrefetchRows = 8;

// The numbers of rows lo..hi with their stripped titles (noise left out):
// key k is row lo + k, its stripped text texts[k]. A title without noise is
// its own stripped text, seen in place; only noisy titles are copied, into
// one buffer.
struct NumberKeys {
  std::vector<RowKey<double>> keys;
  std::vector<std::u16string_view> texts;
  std::u16string stripped;  // the noisy titles stripped, each ended by a 0
  int lo = 0;

  // Keys the partition must not swap: equal stripped texts. The texts lie
  // in the rows' cells, so they are read only when the rest cannot tell:
  // a key meeting itself (as i and j often do) is equal, and
  // equal texts have equal values.
  bool Equal(const RowKey<double>& a, const RowKey<double>& b) const {
    if (a.row == b.row) return true;
    return a.value == b.value && texts[static_cast<size_t>(a.row - lo)] == texts[static_cast<size_t>(b.row - lo)];
  }
};

// Fills `out` for rows lo..hi (the leading number of the stripped title, 0
// for an empty one). With `numericOnly`, false as soon as a title, noise
// left out, holds anything but number characters (no title counts as a
// number).
bool CollectNumberKeys(const std::vector<GridRow>& rows, int column, int lo, int hi, bool numericOnly,
                       NumberKeys& out) {
  out.keys.clear();
  out.texts.clear();
  out.stripped.clear();
  out.lo = lo;
  if (hi < lo) return true;
  const std::vector<const GridCell*> cells = CellsOf(rows, column, lo, hi);
  const size_t count = cells.size();
  out.keys.reserve(count);
  // Where each noisy title's text starts in the buffer, -1 for a clean one;
  // the views are taken once the buffer has stopped growing.
  std::vector<std::ptrdiff_t> starts(count, -1);
  for (size_t k = 0; k < count; ++k) {
    if (k + kPrefetchRows < count) __builtin_prefetch(&cells[k + kPrefetchRows]->title);
    const CString& title = cells[k]->title;
    const std::u16string_view text = title.View();
    const TitleMakeup makeup = LookAt(text);
    if (numericOnly && !makeup.numeric) return false;
    RowKey<double> key;
    key.row = lo + static_cast<int>(k);
    if (!makeup.noisy) {
      key.value = text.empty() ? 0 : _wtof(title.GetString());
    } else {
      const size_t start = out.stripped.size();
      for (const char16_t c : text)
        if (!IsNumberNoise(c)) out.stripped += c;
      const bool empty = out.stripped.size() == start;
      out.stripped += u'\0';
      key.value = empty ? 0 : _wtof(out.stripped.c_str() + start);
      starts[k] = static_cast<std::ptrdiff_t>(start);
    }
    out.keys.push_back(key);
  }
  out.texts.reserve(count);
  for (size_t k = 0; k < count; ++k)
    out.texts.push_back(starts[k] < 0 ? cells[k]->title.View()
                                      : std::u16string_view(out.stripped.c_str() + starts[k]));
  return true;
}

// Sorts the rows the keys came from; 1, or 0 with fewer than two rows.
int SortByNumberKeys(std::vector<GridRow>& rows, NumberKeys& numbers, bool ascending) {
  if (numbers.keys.size() < 2) return 0;
  PartitionSort(
      numbers.keys, 0, static_cast<int>(numbers.keys.size()) - 1, ascending,
      [](const RowKey<double>& a, const RowKey<double>& b) { return a.value < b.value; },
      [&numbers](const RowKey<double>& a, const RowKey<double>& b) { return numbers.Equal(a, b); });
  ApplyOrder(rows, numbers.keys, numbers.lo);
  return 1;
}

// Rows lo..hi sorted by cell `column`, compared with `less` and `equal`
// (both taking cells).
template <typename Less, typename Equal>
void SortByCells(std::vector<GridRow>& rows, int column, int lo, int hi, bool ascending, const Less& less,
                 const Equal& equal) {
  const std::vector<const GridCell*> cells = CellsOf(rows, column, lo, hi);
  std::vector<RowKey<const GridCell*>> keys;
  keys.reserve(cells.size());
  for (size_t k = 0; k < cells.size(); ++k) keys.push_back({cells[k], lo + static_cast<int>(k)});
  using Key = RowKey<const GridCell*>;
  PartitionSort(
      keys, 0, hi - lo, ascending, [&less](const Key& a, const Key& b) { return less(*a.value, *b.value); },
      [&equal](const Key& a, const Key& b) { return equal(*a.value, *b.value); });
  ApplyOrder(rows, keys, lo);
}

}  // namespace

// ---- the title click ---------------------------------------------------------------------------------

void CDuiGridCtrl::OnTitleClicked(int column) {
  if (m_pfnSortCompare) {
    m_nSortState = column == m_nSortColumn ? (m_nSortState == kSortDescending ? kSortAscending : kSortDescending)
                                           : kSortAscending;
    m_nSortColumn = column;
    SortRowsByCompare(column, 0, -1, m_nSortState == kSortAscending);
    LayoutRows();
    Repaint();
    return;
  }
  int state = kSortAscending;
  if (column == m_nSortColumn) {
    state = m_nSortState == kSortAscending   ? kSortDescending
            : m_nSortState == kSortDescending ? kSortDefault
                                              : kSortAscending;
  }
  if (std::find(m_vecNoSortColumns.begin(), m_vecNoSortColumns.end(), column) != m_vecNoSortColumns.end()) return;
  if (ColumnHostsControls(column) && !m_vecColumns[static_cast<size_t>(column)].controlSort) return;
  SortByColumn(column, state);
}

bool CDuiGridCtrl::ColumnHostsControls(int column) const {
  for (const GridRow& row : m_vecRows) {
    if (column >= static_cast<int>(row.cells.size())) continue;
    for (const DuiWeakRef<CControlBase>& control : row.cells[static_cast<size_t>(column)].controls)
      if (control) return true;
  }
  return false;
}

int CDuiGridCtrl::SortByColumn(int column, int state) {
  if (column < 0 || column >= GetColumnCount()) return 0;
  if (state != kSortAscending && state != kSortDescending && state != kSortDefault) return 0;
  m_nSortColumn = column;
  m_nSortState = state;
  if (state == kSortDefault) {
    AskForDefaultOrder();
    Repaint();
    return 1;
  }
  const bool ascending = state == kSortAscending;
  // The numeric test and the numbers come from one walk over the rows.
  NumberKeys numbers;
  const int result = CollectNumberKeys(m_vecRows, column, 0, GetRowCount() - 1, true, numbers)
                         ? SortByNumberKeys(m_vecRows, numbers, ascending)
                         : SortRowsByText(column, 0, -1, ascending);
  LayoutRows();
  Repaint();
  return result;
}

void CDuiGridCtrl::AskForDefaultOrder() {
  static const CString kDefaultOrder(u"sort.default.data");
  CDuiHandler* handler = m_pParent ? m_pParent->GetDuiHandler() : nullptr;
  if (handler) handler->OnDuiMessage(m_uID, kDefaultOrder, 0, 0, 0);
  else DuiSystem::Instance()->CallDuiHandler(m_uID, kDefaultOrder, 0, 0, 0);
}

// ---- the three sorts ---------------------------------------------------------------------------------

int CDuiGridCtrl::SortRowsByNumber(int column, int lo, int hi, bool ascending) {
  if (column < 0 || column >= GetColumnCount() || !SortRange(GetRowCount(), lo, hi)) return 0;
  NumberKeys numbers;
  CollectNumberKeys(m_vecRows, column, lo, hi, false, numbers);
  return SortByNumberKeys(m_vecRows, numbers, ascending);
}

int CDuiGridCtrl::SortRowsByText(int column, int lo, int hi, bool ascending) {
  if (column < 0 || column >= GetColumnCount() || !SortRange(GetRowCount(), lo, hi)) return 0;
  SortByCells(
      m_vecRows, column, lo, hi, ascending, [](const GridCell& a, const GridCell& b) { return a.title < b.title; },
      [](const GridCell& a, const GridCell& b) { return &a == &b || a.title == b.title; });
  return 1;
}

int CDuiGridCtrl::SortRowsByCompare(int column, int lo, int hi, bool ascending) {
  if (!m_pfnSortCompare || column < 0 || column >= GetColumnCount() || !SortRange(GetRowCount(), lo, hi)) return 0;
  // A row without the cell hands over an empty one, never null.
  const GridSortCompare compare = m_pfnSortCompare;
  SortByCells(
      m_vecRows, column, lo, hi, ascending,
      [compare](const GridCell& a, const GridCell& b) { return compare(&a, &b) < 0; },
      [compare](const GridCell& a, const GridCell& b) { return compare(&a, &b) == 0; });
  return 1;
}
