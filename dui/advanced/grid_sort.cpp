// Sorting the grid's rows by a column: the three-way title click, the
// numeric test, the one quicksort the three key kinds share, and the call
// for the default order.
//
// The quicksort is the grid's own partition scheme (middle pivot, equal
// keys never swapped), so rows with equal keys end where this scheme puts
// them; std::sort would order them differently. It runs over a copy of the
// keys and an index permutation, and the rows are moved once at the end:
// the pivot key is a copy taken before partitioning, and no key is
// recomputed as rows move.
#include <algorithm>
#include <string_view>
#include <utility>

#include "dui/advanced/grid_ctrl.h"
#include "dui/core/dui_handler.h"
#include "dui/core/dui_system.h"

namespace {

// Characters dropped from a title before the numeric test and the number.
constexpr char16_t kNumberNoise[] = u",/:\n%";
constexpr char16_t kNumberCharacters[] = u" -+.0123456789";

bool IsNumberNoise(char16_t c) { return std::u16string_view(kNumberNoise).find(c) != std::u16string_view::npos; }

CString StripNumberNoise(const CString& title) {
  const std::u16string_view text = title.View();
  std::u16string stripped;
  stripped.reserve(text.size());
  for (const char16_t c : text)
    if (!IsNumberNoise(c)) stripped += c;
  return CString(std::u16string_view(stripped));
}

// The title, noise left out, holds only number characters (checked in
// place: the numeric test looks at every row before any sort).
bool LooksNumeric(const CString& title) {
  for (const char16_t c : title.View())
    if (!IsNumberNoise(c) && std::u16string_view(kNumberCharacters).find(c) == std::u16string_view::npos) return false;
  return true;
}

struct NumberKey {
  double value = 0;
  CString text;
};

// The partition sort over keys[lo..hi] carrying `order` along. `less(a, b)`
// orders keys, `equal(a, b)` says two keys must not be swapped.
template <typename Key, typename Less, typename Equal>
void PartitionSort(std::vector<Key>& keys, std::vector<int>& order, int lo, int hi, bool ascending, const Less& less,
                   const Equal& equal) {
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
        if (!equal(keys[static_cast<size_t>(i)], keys[static_cast<size_t>(j)])) {
          std::swap(keys[static_cast<size_t>(i)], keys[static_cast<size_t>(j)]);
          std::swap(order[static_cast<size_t>(i)], order[static_cast<size_t>(j)]);
        }
        ++i;
        --j;
      }
    }
    // The smaller side recursively, the larger one in the loop: the stack
    // stays shallow whatever the keys.
    if (j - lo < hi - i) {
      if (lo < j) PartitionSort(keys, order, lo, j, ascending, less, equal);
      lo = i;
    } else {
      if (i < hi) PartitionSort(keys, order, i, hi, ascending, less, equal);
      hi = j;
    }
  }
}

// Rows lo..hi put into the order the sort left in `order`.
void ApplyOrder(std::vector<GridRow>& rows, const std::vector<int>& order, int lo) {
  std::vector<GridRow> moved;
  moved.reserve(order.size());
  for (const int index : order) moved.push_back(std::move(rows[static_cast<size_t>(index)]));
  for (size_t k = 0; k < moved.size(); ++k) rows[static_cast<size_t>(lo) + k] = std::move(moved[k]);
}

// lo..hi with hi -1 meaning the last row; false when there is nothing to sort.
bool SortRange(int count, int lo, int& hi) {
  if (hi == -1) hi = count - 1;
  return lo >= 0 && hi < count && lo < hi;
}

std::vector<int> Identity(int lo, int hi) {
  std::vector<int> order;
  order.reserve(static_cast<size_t>(hi - lo + 1));
  for (int i = lo; i <= hi; ++i) order.push_back(i);
  return order;
}

const CString& TitleOf(const GridRow& row, int column) {
  static const CString kEmpty;
  return column < static_cast<int>(row.cells.size()) ? row.cells[static_cast<size_t>(column)].title : kEmpty;
}

// The numbers of rows lo..hi (the stripped title, its leading number, 0 for
// an empty title). With `numericOnly`, false as soon as a title, noise left
// out, holds anything but number characters (no title counts as a number).
bool CollectNumberKeys(const std::vector<GridRow>& rows, int column, int lo, int hi, bool numericOnly,
                       std::vector<NumberKey>& keys) {
  keys.clear();
  if (hi < lo) return true;
  keys.reserve(static_cast<size_t>(hi - lo + 1));
  for (int r = lo; r <= hi; ++r) {
    const CString& title = TitleOf(rows[static_cast<size_t>(r)], column);
    if (numericOnly && !LooksNumeric(title)) return false;
    NumberKey key;
    key.text = StripNumberNoise(title);
    key.value = key.text.IsEmpty() ? 0 : _wtof(key.text);
    keys.push_back(std::move(key));
  }
  return true;
}

// Sorts the rows from `lo` on by `keys` (one per row); 1, or 0 with fewer
// than two rows.
int SortByNumberKeys(std::vector<GridRow>& rows, std::vector<NumberKey>& keys, int lo, bool ascending) {
  const int count = static_cast<int>(keys.size());
  if (count < 2) return 0;
  std::vector<int> order = Identity(lo, lo + count - 1);
  PartitionSort(
      keys, order, 0, count - 1, ascending, [](const NumberKey& a, const NumberKey& b) { return a.value < b.value; },
      [](const NumberKey& a, const NumberKey& b) { return a.text == b.text; });
  ApplyOrder(rows, order, lo);
  return 1;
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
  std::vector<NumberKey> numbers;
  const int result = CollectNumberKeys(m_vecRows, column, 0, GetRowCount() - 1, true, numbers)
                         ? SortByNumberKeys(m_vecRows, numbers, 0, ascending)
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
  std::vector<NumberKey> keys;
  CollectNumberKeys(m_vecRows, column, lo, hi, false, keys);
  return SortByNumberKeys(m_vecRows, keys, lo, ascending);
}

int CDuiGridCtrl::SortRowsByText(int column, int lo, int hi, bool ascending) {
  if (column < 0 || column >= GetColumnCount() || !SortRange(GetRowCount(), lo, hi)) return 0;
  std::vector<CString> keys;
  keys.reserve(static_cast<size_t>(hi - lo + 1));
  for (int r = lo; r <= hi; ++r) keys.push_back(TitleOf(m_vecRows[static_cast<size_t>(r)], column));
  std::vector<int> order = Identity(lo, hi);
  PartitionSort(
      keys, order, 0, hi - lo, ascending, [](const CString& a, const CString& b) { return a < b; },
      [](const CString& a, const CString& b) { return a == b; });
  ApplyOrder(m_vecRows, order, lo);
  return 1;
}

int CDuiGridCtrl::SortRowsByCompare(int column, int lo, int hi, bool ascending) {
  if (!m_pfnSortCompare || column < 0 || column >= GetColumnCount() || !SortRange(GetRowCount(), lo, hi)) return 0;
  // The rows stay in place until the end, so the cells can be handed over
  // as they are; a row without the cell hands over an empty one.
  static const GridCell kEmptyCell;
  std::vector<const GridCell*> keys;
  keys.reserve(static_cast<size_t>(hi - lo + 1));
  for (int r = lo; r <= hi; ++r) {
    const GridRow& row = m_vecRows[static_cast<size_t>(r)];
    keys.push_back(column < static_cast<int>(row.cells.size()) ? &row.cells[static_cast<size_t>(column)]
                                                                : &kEmptyCell);
  }
  const GridSortCompare compare = m_pfnSortCompare;
  std::vector<int> order = Identity(lo, hi);
  PartitionSort(
      keys, order, 0, hi - lo, ascending, [compare](const GridCell* a, const GridCell* b) { return compare(a, b) < 0; },
      [compare](const GridCell* a, const GridCell* b) { return compare(a, b) == 0; });
  ApplyOrder(m_vecRows, order, lo);
  return 1;
}
