#include "platform/base/globalmem.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/base/lasterror.h"

namespace {

struct Block {
  void* data = nullptr;  // null: a moveable block of size 0 (discarded)
  SIZE_T size = 0;
  bool moveable = false;
  int locks = 0;
};

struct Heap {
  std::mutex lock;
  std::unordered_map<void*, Block> blocks;  // by handle
  std::unordered_map<void*, void*> handleOf;  // data -> handle
};

Heap& TheHeap() {
  static Heap* heap = new Heap;
  return *heap;
}

// Caller holds the lock.
Block* Find(Heap& heap, void* handle) {
  if (handle == nullptr) return nullptr;
  auto it = heap.blocks.find(handle);
  return it == heap.blocks.end() ? nullptr : &it->second;
}

void* AllocData(SIZE_T bytes, bool zero) {
  // One byte at least, so a fixed block of size 0 still has its own address.
  return zero ? std::calloc(bytes ? bytes : 1, 1) : std::malloc(bytes ? bytes : 1);
}

}  // namespace

HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
  const bool moveable = (uFlags & GMEM_MOVEABLE) != 0;
  const bool zero = (uFlags & GMEM_ZEROINIT) != 0;
  Block block{nullptr, dwBytes, moveable, 0};
  if (!moveable || dwBytes > 0) {
    block.data = AllocData(dwBytes, zero);
    if (block.data == nullptr) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
  }
  // A moveable block's handle is a one-byte allocation of its own: unique
  // and never the address of another block.
  void* handle = moveable ? static_cast<void*>(new char) : block.data;
  Heap& heap = TheHeap();
  std::lock_guard guard(heap.lock);
  if (block.data) heap.handleOf[block.data] = handle;
  heap.blocks[handle] = block;
  return handle;
}

HGLOBAL GlobalFree(HGLOBAL hMem) {
  if (hMem == nullptr) return nullptr;
  Heap& heap = TheHeap();
  std::unique_lock guard(heap.lock);
  Block* block = Find(heap, hMem);
  if (block == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return hMem;
  }
  Block copy = *block;
  heap.blocks.erase(hMem);
  if (copy.data) heap.handleOf.erase(copy.data);
  guard.unlock();
  std::free(copy.data);
  if (copy.moveable) delete static_cast<char*>(hMem);
  return nullptr;
}

LPVOID GlobalLock(HGLOBAL hMem) {
  Heap& heap = TheHeap();
  std::lock_guard guard(heap.lock);
  Block* block = Find(heap, hMem);
  if (block == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (block->data == nullptr) {
    SetLastError(ERROR_DISCARDED);
    return nullptr;
  }
  if (block->moveable) ++block->locks;
  return block->data;
}

BOOL GlobalUnlock(HGLOBAL hMem) {
  Heap& heap = TheHeap();
  std::lock_guard guard(heap.lock);
  Block* block = Find(heap, hMem);
  if (block == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!block->moveable) return TRUE;  // fixed blocks are never locked
  if (block->locks == 0) {
    SetLastError(ERROR_NOT_LOCKED);
    return FALSE;
  }
  if (--block->locks > 0) return TRUE;
  SetLastError(NO_ERROR);
  return FALSE;
}

SIZE_T GlobalSize(HGLOBAL hMem) {
  Heap& heap = TheHeap();
  std::lock_guard guard(heap.lock);
  Block* block = Find(heap, hMem);
  if (block == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return block->size;
}

HGLOBAL GlobalHandle(LPCVOID pMem) {
  Heap& heap = TheHeap();
  std::lock_guard guard(heap.lock);
  auto it = heap.handleOf.find(const_cast<void*>(pMem));
  if (pMem == nullptr || it == heap.handleOf.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return it->second;
}

HGLOBAL GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags) {
  Heap& heap = TheHeap();
  std::lock_guard guard(heap.lock);
  Block* block = Find(heap, hMem);
  if (block == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (uFlags & GMEM_MODIFY) return hMem;
  const bool zero = (uFlags & GMEM_ZEROINIT) != 0;
  if (dwBytes <= block->size && block->data) {
    // Shrinking: in place (a moveable, unlocked block shrunk to 0 is
    // discarded).
    if (dwBytes == 0 && block->moveable && block->locks == 0) {
      heap.handleOf.erase(block->data);
      std::free(block->data);
      block->data = nullptr;
    }
    block->size = dwBytes;
    return hMem;
  }
  // Growing may move the bytes: only an unlocked moveable block, or a fixed
  // one the caller allows to move, may.
  const bool mayMove = block->moveable ? block->locks == 0 : (uFlags & GMEM_MOVEABLE) != 0;
  if (!mayMove) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  void* data = AllocData(dwBytes, zero);
  if (data == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (block->data) {
    std::memcpy(data, block->data, block->size);
    heap.handleOf.erase(block->data);
    std::free(block->data);
  }
  if (zero) std::memset(static_cast<char*>(data) + block->size, 0, dwBytes - block->size);
  block->data = data;
  block->size = dwBytes;
  if (block->moveable) {
    heap.handleOf[data] = hMem;
    return hMem;
  }
  // A fixed block's handle is its address, so it changes with the move.
  Block moved = *block;
  heap.blocks.erase(hMem);
  heap.blocks[data] = moved;
  heap.handleOf[data] = data;
  return data;
}

HLOCAL LocalAlloc(UINT uFlags, SIZE_T uBytes) { return GlobalAlloc(uFlags, uBytes); }
HLOCAL LocalFree(HLOCAL hMem) { return GlobalFree(hMem); }
LPVOID LocalLock(HLOCAL hMem) { return GlobalLock(hMem); }
BOOL LocalUnlock(HLOCAL hMem) { return GlobalUnlock(hMem); }
SIZE_T LocalSize(HLOCAL hMem) { return GlobalSize(hMem); }
