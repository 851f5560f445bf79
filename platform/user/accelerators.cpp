/*
 * Keeps accelerator tables behind opaque handles. A handle is the table's address, and a set of
 * live addresses under one mutex decides whether a call may follow it.
 */
#include "platform/user/accelerators.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace {

struct AcceleratorTable {
  std::vector<ACCEL> entries;
};

std::mutex& TablesLock() {
  static std::mutex mu;
  return mu;
}
// Live tables, so a stale or foreign handle is refused, not followed.
std::unordered_set<AcceleratorTable*>& Tables() {
  static std::unordered_set<AcceleratorTable*> tables;
  return tables;
}

}  // namespace

HACCEL CreateAcceleratorTableW(LPACCEL entries, int count) {
  if (entries == nullptr || count <= 0) return nullptr;
  auto* table = new AcceleratorTable{std::vector<ACCEL>(entries, entries + count)};
  std::lock_guard lock(TablesLock());
  Tables().insert(table);
  return reinterpret_cast<HACCEL>(table);
}

BOOL DestroyAcceleratorTable(HACCEL handle) {
  auto* table = reinterpret_cast<AcceleratorTable*>(handle);
  {
    std::lock_guard lock(TablesLock());
    // Whoever erases the entry owns the delete, so a second destroy gets FALSE. A copy in progress
    // holds the lock, so the table cannot go before it finishes.
    if (Tables().erase(table) == 0) return FALSE;
  }
  delete table;
  return TRUE;
}

int CopyAcceleratorTableW(HACCEL handle, LPACCEL entries, int count) {
  auto* table = reinterpret_cast<AcceleratorTable*>(handle);
  std::lock_guard lock(TablesLock());
  if (Tables().count(table) == 0) return 0;
  const int size = static_cast<int>(table->entries.size());
  if (entries == nullptr) return size;
  // With 3 entries, a count of 10 copies 3 and a negative count copies none.
  const int copied = std::clamp(count, 0, size);
  std::copy_n(table->entries.begin(), copied, entries);
  return copied;
}
