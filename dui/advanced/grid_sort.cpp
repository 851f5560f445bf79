// Sorting the grid's rows by a column: the three-way title click, the
// numeric test, the one quicksort the three key kinds share, and the call
// for the default order.
//
// The quicksort is the grid's own partition scheme (middle pivot, equal
// keys never swapped), so rows with equal keys end where this scheme puts
// them; std::sort would order them differently. It runs over small key
// records (a number or a cell pointer with its row's index), and the row
// pointers move once at the end: the pivot key is a copy taken before
// partitioning, and no key is recomputed as rows move. A title's number is
// worked out once per text and kept with the title.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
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

// A sort key and the row it came from (its place in the grid's store of
// rows): the partition swaps these small records, never rows or strings.
template <typename Value>
struct RowKey {
  Value value{};
  int row = 0;
};

// The partition sort over keys[lo..hi]. `before(a, b)` says a goes before
// b (a < b ascending, b < a descending), `equal(a, b)` says two keys must
// not be swapped; a key is always equal to itself.
template <typename Key, typename Before, typename Equal>
void PartitionSortBy(std::vector<Key>& keys, int lo, int hi, const Before& before, const Equal& equal) {
  while (lo < hi) {
    if (hi == lo + 1) {
      // What a pass over two keys comes to: the pivot is the first, and
      // the second is swapped with it unless it goes after it or is equal.
      Key& first = keys[static_cast<size_t>(lo)];
      Key& second = keys[static_cast<size_t>(hi)];
      if (!before(first, second) && !equal(first, second)) std::swap(first, second);
      return;
    }
    const Key pivot = keys[static_cast<size_t>((lo + hi) / 2)];
    int i = lo;
    int j = hi;
    while (i <= j) {
      while (i < hi && before(keys[static_cast<size_t>(i)], pivot)) ++i;
      while (j > lo && before(pivot, keys[static_cast<size_t>(j)])) --j;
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
      if (lo < j) PartitionSortBy(keys, lo, j, before, equal);
      lo = i;
    } else {
      if (i < hi) PartitionSortBy(keys, i, hi, before, equal);
      hi = j;
    }
  }
}

// The partition sort over keys[lo..hi], `less` ordering the keys.
template <typename Key, typename Less, typename Equal>
void PartitionSort(std::vector<Key>& keys, int lo, int hi, bool ascending, const Less& less, const Equal& equal) {
  if (ascending) PartitionSortBy(keys, lo, hi, less, equal);
  else PartitionSortBy(keys, lo, hi, [&less](const Key& a, const Key& b) { return less(b, a); }, equal);
}

// The grid's rows: as inserted (the order they lie in memory), where each
// stands in the table, and the table.
struct RowTable {
  const std::vector<std::unique_ptr<GridRow>>& store;
  std::vector<int>& position;
  std::vector<GridRow*>& rows;
};

// Rows lo.. put into the order the sort left in `keys` (key k holds the
// stored row that goes to lo + k). Only pointers and positions move.
template <typename Key>
void ApplyOrder(const RowTable& table, const std::vector<Key>& keys, int lo) {
  for (size_t k = 0; k < keys.size(); ++k) {
    const auto stored = static_cast<size_t>(keys[k].row);
    const int at = lo + static_cast<int>(k);
    table.rows[static_cast<size_t>(at)] = table.store[stored].get();
    table.position[stored] = at;
  }
}

// lo..hi with hi -1 meaning the last row; false when there is nothing to sort.
bool SortRange(int count, int lo, int& hi) {
  if (hi == -1) hi = count - 1;
  return lo >= 0 && hi < count && lo < hi;
}

const GridCell& EmptyCell() {
  static const GridCell kEmptyCell;
  return kEmptyCell;
}

// Cell `column` of `row`, or an empty one for a row without it.
inline const GridCell& CellOf(const GridRow& row, int column) {
  return column < static_cast<int>(row.cells.size()) ? row.cells[static_cast<size_t>(column)] : EmptyCell();
}

// How many rows ahead of the one being read the walk asks for the next row
// and its cell: one row's work is too short for the processor to reach
// them in time by itself.
constexpr size_t kPrefetchRows = 64;
constexpr size_t kPrefetchCells = 32;

// Calls visit(at - lo, stored, cell) for the rows standing at lo..hi, with
// `stored` the row's place in the store and `cell` its cell `column`; false
// from visit stops the walk (and the result is false). The walk goes in
// memory order, not table order: after a sort the table order jumps about
// in memory, and the walk would wait for every row.
template <typename Visit>
bool VisitCells(const RowTable& table, int column, int lo, int hi, const Visit& visit) {
  const size_t count = table.store.size();
  for (size_t s = 0; s < count; ++s) {
    // The part of the row the walk reads is its cell list, not its start.
    if (s + kPrefetchRows < count) __builtin_prefetch(&table.store[s + kPrefetchRows]->cells);
    if (s + kPrefetchCells < count) {
      const GridRow& ahead = *table.store[s + kPrefetchCells];
      if (column < static_cast<int>(ahead.cells.size()))
        __builtin_prefetch(&ahead.cells[static_cast<size_t>(column)].title);
    }
    const int at = table.position[s];
    if (at < lo || at > hi) continue;
    if (!visit(static_cast<size_t>(at - lo), static_cast<int>(s), CellOf(*table.store[s], column))) return false;
  }
  return true;
}

// The layout of a plain number, noise left out: an optional sign, at most
// 15 digits with an optional point among them. Bit 0 says the text is
// plain, bits 1-2 the sign (1 "-", 2 "+"), bit 3 the point, bits 4-7 the
// digits before it, bits 8-11 those after it; 0 for any other text. Two
// plain texts of one layout with equal values are the same text: numbers
// of at most 15 digits read as different doubles when their digits differ.
std::uint16_t PlainShape(std::u16string_view text) {
  unsigned sign = 0;
  unsigned point = 0;
  unsigned before = 0;
  unsigned after = 0;
  bool first = true;
  for (const char16_t c : text) {
    if (IsNumberNoise(c)) continue;
    if (first && (c == u'-' || c == u'+')) {
      sign = c == u'-' ? 1 : 2;
    } else if (c == u'.' && !point) {
      point = 1;
    } else if (c >= u'0' && c <= u'9') {
      ++(point ? after : before);
      if (before + after > 15) return 0;
    } else {
      return 0;
    }
    first = false;
  }
  return static_cast<std::uint16_t>(1 | sign << 1 | point << 3 | before << 4 | after << 8);
}

// The value of a plain number (PlainShape not 0), noise left out, as the
// C library reads it. Its digits make an integer below 10^15, exact in a
// double, and the power of ten it is divided by is exact too: the one
// rounding of the division gives the correctly rounded value, which is what
// strtod gives. No digits at all read as 0.
double PlainValue(std::u16string_view text) {
  std::uint64_t digits = 0;
  int after = -1;
  bool any = false;
  bool negative = false;
  for (const char16_t c : text) {
    if (c >= u'0' && c <= u'9') {
      digits = digits * 10 + static_cast<unsigned>(c - u'0');
      any = true;
      if (after >= 0) ++after;
    } else if (c == u'.') {
      after = 0;
    } else if (c == u'-') {
      negative = true;
    }
  }
  if (!any) return 0;
  static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const double value = static_cast<double>(digits) / kPowersOfTen[after > 0 ? after : 0];
  return negative ? -value : value;
}

// The number the sort reads from a title, worked out once per text: the
// leading number of the title with the noise left out (0 for an empty one).
GridCellTitle::Number NumberOf(const GridCellTitle& title) {
  GridCellTitle::Number number;
  if (title.GetNumber(number)) return number;
  const std::u16string_view text = title.View();
  const TitleMakeup makeup = LookAt(text);
  number.numeric = makeup.numeric;
  number.noisy = makeup.noisy;
  number.shape = PlainShape(text);
  if (number.shape) {
    // A price, a change or a volume: read in place, without the copy.
    number.value = PlainValue(text);
    title.SetNumber(number);
    return number;
  }
  // The title's units are not terminated where they lie: the number is
  // read from a terminated copy, noise left out.
  std::u16string stripped;
  stripped.reserve(text.size());
  for (const char16_t c : text)
    if (!IsNumberNoise(c)) stripped += c;
  number.value = stripped.empty() ? 0 : _wtof(stripped.c_str());
  title.SetNumber(number);
  return number;
}

// Whether two titles are the same with the noise left out of both.
bool SameWithoutNoise(std::u16string_view a, std::u16string_view b) {
  size_t i = 0;
  size_t j = 0;
  for (;;) {
    while (i < a.size() && IsNumberNoise(a[i])) ++i;
    while (j < b.size() && IsNumberNoise(b[j])) ++j;
    if (i == a.size() || j == b.size()) return i == a.size() && j == b.size();
    if (a[i++] != b[j++]) return false;
  }
}

// A row's number with its row (its place in the store) and its text's
// layout.
struct NumberKey {
  double value = 0;
  int row = 0;
  std::uint32_t shape = 0;
};

// The numbers of the rows standing at lo..hi, in table order.
struct NumberKeys {
  std::vector<NumberKey> keys;
  int column = 0;
  int lo = 0;

  // Keys the partition must not swap: equal stripped texts. The texts lie
  // in the rows' cells, so they are read only when the rest cannot tell:
  // a key meeting itself (as i and j often do) is equal, only equal
  // numbers can come from equal texts, and plain numbers with equal values
  // are equal texts exactly when their layouts are equal.
  bool Equal(const RowTable& table, const NumberKey& a, const NumberKey& b) const {
    if (a.row == b.row) return true;
    if (a.value != b.value) return false;
    if (a.shape && b.shape) return a.shape == b.shape;
    return SameWithoutNoise(CellOf(*table.store[static_cast<size_t>(a.row)], column).title.View(),
                            CellOf(*table.store[static_cast<size_t>(b.row)], column).title.View());
  }
};

// Fills `out` for the rows at lo..hi. With `numericOnly`, false as soon as a
// title, noise left out, holds anything but number characters (no title
// counts as a number).
bool CollectNumberKeys(const RowTable& table, int column, int lo, int hi, bool numericOnly, NumberKeys& out) {
  out.column = column;
  out.lo = lo;
  out.keys.assign(hi < lo ? 0 : static_cast<size_t>(hi - lo + 1), NumberKey{});
  // The numeric test and the numbers from one walk over the rows.
  return VisitCells(table, column, lo, hi, [&](size_t k, int stored, const GridCell& cell) {
    const GridCellTitle::Number number = NumberOf(cell.title);
    if (numericOnly && !number.numeric) return false;
    out.keys[k] = {number.value, stored, number.shape};
    return true;
  });
}

// Sorts the rows the keys came from; 1, or 0 with fewer than two rows.
int SortByNumberKeys(const RowTable& table, NumberKeys& numbers, bool ascending) {
  if (numbers.keys.size() < 2) return 0;
  PartitionSort(
      numbers.keys, 0, static_cast<int>(numbers.keys.size()) - 1, ascending,
      [](const NumberKey& a, const NumberKey& b) { return a.value < b.value; },
      [&](const NumberKey& a, const NumberKey& b) { return numbers.Equal(table, a, b); });
  ApplyOrder(table, numbers.keys, numbers.lo);
  return 1;
}

// Rows at lo..hi sorted by cell `column`, compared with `less` and `equal`
// (both taking cells).
template <typename Less, typename Equal>
void SortByCells(const RowTable& table, int column, int lo, int hi, bool ascending, const Less& less,
                 const Equal& equal) {
  using Key = RowKey<const GridCell*>;
  std::vector<Key> keys(static_cast<size_t>(hi - lo + 1));
  VisitCells(table, column, lo, hi, [&keys](size_t k, int stored, const GridCell& cell) {
    keys[k] = {&cell, stored};
    return true;
  });
  PartitionSort(
      keys, 0, hi - lo, ascending, [&less](const Key& a, const Key& b) { return less(*a.value, *b.value); },
      [&equal](const Key& a, const Key& b) { return a.row == b.row || equal(*a.value, *b.value); });
  ApplyOrder(table, keys, lo);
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
  for (const GridRow* row : m_vecRows) {
    if (column >= static_cast<int>(row->cells.size())) continue;
    for (const DuiWeakRef<CControlBase>& control : row->cells[static_cast<size_t>(column)].GetControls())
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
  const RowTable table{m_vecRowStore, m_vecRowPosition, m_vecRows};
  NumberKeys numbers;
  int result = 0;
  if (CollectNumberKeys(table, column, 0, GetRowCount() - 1, true, numbers)) {
    result = SortByNumberKeys(table, numbers, ascending);
    NewLayoutPass(false);
  } else {
    result = SortRowsByText(column, 0, -1, ascending);
  }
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
  const RowTable table{m_vecRowStore, m_vecRowPosition, m_vecRows};
  NumberKeys numbers;
  CollectNumberKeys(table, column, lo, hi, false, numbers);
  const int result = SortByNumberKeys(table, numbers, ascending);
  // The rows moved: each is placed again when next used.
  NewLayoutPass(false);
  return result;
}

int CDuiGridCtrl::SortRowsByText(int column, int lo, int hi, bool ascending) {
  if (column < 0 || column >= GetColumnCount() || !SortRange(GetRowCount(), lo, hi)) return 0;
  SortByCells(
      {m_vecRowStore, m_vecRowPosition, m_vecRows}, column, lo, hi, ascending,
      [](const GridCell& a, const GridCell& b) { return a.title.View() < b.title.View(); },
      [](const GridCell& a, const GridCell& b) { return a.title.View() == b.title.View(); });
  NewLayoutPass(false);
  return 1;
}

int CDuiGridCtrl::SortRowsByCompare(int column, int lo, int hi, bool ascending) {
  if (!m_pfnSortCompare || column < 0 || column >= GetColumnCount() || !SortRange(GetRowCount(), lo, hi)) return 0;
  // A row without the cell hands over an empty one, never null.
  const GridSortCompare compare = m_pfnSortCompare;
  SortByCells(
      {m_vecRowStore, m_vecRowPosition, m_vecRows}, column, lo, hi, ascending,
      [compare](const GridCell& a, const GridCell& b) { return compare(&a, &b) < 0; },
      [compare](const GridCell& a, const GridCell& b) { return compare(&a, &b) == 0; });
  NewLayoutPass(false);
  return 1;
}
