// IStream over memory: SHCreateMemStream keeps its bytes in a private
// buffer, CreateStreamOnHGlobal in a global memory block. Clones share the
// bytes and keep their own position.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "platform/base/globalmem.h"
#include "platform/base/lasterror.h"
#include "platform/com/stream_internal.h"
#include "platform/com/unknown.h"

namespace platform {

namespace {

// Puts IStream semantics over a byte store that sits behind the StreamStorage interface, so one
// stream class serves both a vector and a global memory block. The two creation functions choose
// the store and hand it to CreateMemoryStream; reads, writes and seeks then go through
// MemoryStream, which keeps only a position and a reference count of its own. The store belongs
// jointly to a stream and its clones and goes with the last of them. Its mutex guards the bytes
// and also the position of each stream over it.
class VectorStorage final : public StreamStorage {
 public:
  BYTE* Data() override { return bytes_.data(); }
  ULONGLONG Size() const override { return bytes_.size(); }
  bool Resize(ULONGLONG size) override {
    // The limit is 2^31-1 bytes; checking before the cast keeps a huge 64-bit size from being cut
    // down to a small one.
    if (size > 0x7FFFFFFFull) return false;
    try {
      bytes_.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
      // A failed resize leaves the vector as it was, and the exception becomes a result the stream
      // can report as an HRESULT.
      return false;
    }
    return true;
  }

 private:
  std::vector<BYTE> bytes_;
};

class MemoryStream final : public IStream {
 public:
  explicit MemoryStream(std::shared_ptr<StreamStorage> storage) : storage_(std::move(storage)) {}

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ISequentialStream) || IsEqualIID(riid, IID_IStream)) {
      *ppv = static_cast<IStream*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    // The count is kept in a local because the object may be gone by the time it is returned.
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override {
    if (pcbRead != nullptr) *pcbRead = 0;
    if (pv == nullptr && cb != 0) return STG_E_INVALIDPOINTER;
    std::lock_guard lock(storage_->mutex);
    const ULONGLONG size = storage_->Size();
    ULONG n = 0;
    // Seek and SetSize can leave the position beyond the end; the test keeps the unsigned
    // subtraction from wrapping, and such a read yields 0 bytes.
    if (position_ < size) n = static_cast<ULONG>(std::min<ULONGLONG>(cb, size - position_));
    if (n > 0) std::memcpy(pv, storage_->Data() + position_, n);
    position_ += n;
    if (pcbRead != nullptr) *pcbRead = n;
    // Like the system streams: a short read is still a success.
    return S_OK;
  }

  HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
    if (pcbWritten != nullptr) *pcbWritten = 0;
    if (pv == nullptr && cb != 0) return STG_E_INVALIDPOINTER;
    // Returning here means an empty write never extends the stream, even with the position beyond
    // the end.
    if (cb == 0) return S_OK;
    std::lock_guard lock(storage_->mutex);
    const ULONGLONG end = position_ + cb;
    // Growth happens before the copy, and a refusal leaves the position alone. With 4 bytes stored
    // and the position at 10, writing 2 bytes resizes to 12; bytes 4 to 9 are the zeros Resize
    // adds.
    if (end > storage_->Size() && !storage_->Resize(end)) return STG_E_MEDIUMFULL;
    std::memcpy(storage_->Data() + position_, pv, cb);
    position_ = end;
    if (pcbWritten != nullptr) *pcbWritten = cb;
    return S_OK;
  }

  HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override {
    std::lock_guard lock(storage_->mutex);
    LONGLONG base = 0;
    switch (origin) {
      case STREAM_SEEK_SET:
        base = 0;
        break;
      case STREAM_SEEK_CUR:
        base = static_cast<LONGLONG>(position_);
        break;
      case STREAM_SEEK_END:
        base = static_cast<LONGLONG>(storage_->Size());
        break;
      default:
        return STG_E_INVALIDFUNCTION;
    }
    // Overflow-safe: positions stay within 0 .. 2^63-1.
    if ((move.QuadPart < 0 && base < -move.QuadPart) ||
        (move.QuadPart > 0 && base > INT64_MAX - move.QuadPart)) {
      return STG_E_INVALIDFUNCTION;
    }
    // A position beyond the end is accepted without growing the storage. In a 10-byte stream,
    // STREAM_SEEK_END with -4 gives 6 and with +5 gives 15.
    position_ = static_cast<ULONGLONG>(base + move.QuadPart);
    if (newPosition != nullptr) newPosition->QuadPart = position_;
    return S_OK;
  }

  HRESULT SetSize(ULARGE_INTEGER size) override {
    std::lock_guard lock(storage_->mutex);
    // The position is not adjusted, nor are those of the clones, so a shrink can leave them beyond
    // the new end.
    return storage_->Resize(size.QuadPart) ? S_OK : STG_E_MEDIUMFULL;
  }

  HRESULT CopyTo(IStream* target, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead, ULARGE_INTEGER* pcbWritten) override {
    if (pcbRead != nullptr) pcbRead->QuadPart = 0;
    if (pcbWritten != nullptr) pcbWritten->QuadPart = 0;
    if (target == nullptr) return STG_E_INVALIDPOINTER;
    ULONGLONG total_read = 0;
    ULONGLONG total_written = 0;
    BYTE chunk[64 * 1024];
    HRESULT hr = S_OK;
    // Copying 150000 bytes takes chunks of 65536, 65536 and 18928. A count larger than what
    // remains simply ends when Read returns nothing.
    while (total_read < cb.QuadPart) {
      ULONG got = 0;
      // Read releases the mutex before the target's Write runs. The target may be a clone that
      // locks the same non-recursive mutex, so holding it across both calls would deadlock.
      hr = Read(chunk, static_cast<ULONG>(std::min<ULONGLONG>(sizeof(chunk), cb.QuadPart - total_read)), &got);
      if (FAILED(hr) || got == 0) break;
      total_read += got;
      ULONG put = 0;
      hr = target->Write(chunk, got, &put);
      total_written += put;
      // A short write ends the copy but still returns S_OK; the caller sees it from the two totals
      // differing.
      if (FAILED(hr) || put != got) break;
    }
    if (pcbRead != nullptr) pcbRead->QuadPart = total_read;
    if (pcbWritten != nullptr) pcbWritten->QuadPart = total_written;
    return FAILED(hr) ? hr : S_OK;
  }

  HRESULT Commit(DWORD) override { return S_OK; }
  HRESULT Revert() override { return S_OK; }
  HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }

  HRESULT Stat(STATSTG* stat, DWORD) override {
    if (stat == nullptr) return STG_E_INVALIDPOINTER;
    // Clearing first leaves pwcsName null whatever flag is passed, so there is no name for the
    // caller to free.
    std::memset(stat, 0, sizeof(*stat));
    stat->type = STGTY_STREAM;
    std::lock_guard lock(storage_->mutex);
    stat->cbSize.QuadPart = storage_->Size();
    stat->grfMode = STGM_READWRITE;
    return S_OK;
  }

  HRESULT Clone(IStream** out) override {
    if (out == nullptr) return STG_E_INVALIDPOINTER;
    auto* copy = new (std::nothrow) MemoryStream(storage_);
    if (copy == nullptr) {
      *out = nullptr;
      return E_OUTOFMEMORY;
    }
    {
      // Another thread may be moving this stream's position, so it is read under the lock. The
      // copy starts with one reference, which passes to the caller.
      std::lock_guard lock(storage_->mutex);
      copy->position_ = position_;
    }
    *out = copy;
    return S_OK;
  }

  StreamStorage& Storage() { return *storage_; }

 private:
  // Private, so that a stream can only be destroyed through Release.
  ~MemoryStream() = default;

  std::shared_ptr<StreamStorage> storage_;
  std::atomic<ULONG> refs_{1};
  ULONGLONG position_ = 0;
};

}  // namespace

IStream* CreateMemoryStream(std::shared_ptr<StreamStorage> storage) {
  return new (std::nothrow) MemoryStream(std::move(storage));
}

StreamStorage* StorageOfStream(IStream* stream) {
  // Gives null for a null pointer as well as for another IStream implementation. The pointer
  // returned holds no reference and is good only while some stream keeps the storage alive.
  auto* memory = dynamic_cast<MemoryStream*>(stream);
  return memory == nullptr ? nullptr : &memory->Storage();
}

}  // namespace platform

IStream* SHCreateMemStream(const BYTE* pInit, UINT cbInit) {
  auto storage = std::make_shared<platform::VectorStorage>();
  // A null pInit gives an empty stream even when cbInit is not zero.
  if (pInit != nullptr && cbInit > 0) {
    if (!storage->Resize(cbInit)) return nullptr;
    std::memcpy(storage->Data(), pInit, cbInit);
  }
  return platform::CreateMemoryStream(std::move(storage));
}


namespace platform {

namespace {

// The bytes live in a moveable global block that GlobalLock maps; the
// block's own size is the stream's size, so GlobalSize of the block tells a
// reader how much was written.
class GlobalStorage final : public StreamStorage {
 public:
  GlobalStorage(HGLOBAL block, bool deleteOnRelease) : block_(block), delete_(deleteOnRelease) {}
  ~GlobalStorage() override {
    if (delete_ && block_ != nullptr) GlobalFree(block_);
  }
  BYTE* Data() override {
    // A moveable block keeps its address for its lifetime here, so one lock
    // to learn it is enough.
    BYTE* p = static_cast<BYTE*>(GlobalLock(block_));
    if (p != nullptr) GlobalUnlock(block_);
    return p;
  }
  ULONGLONG Size() const override { return GlobalSize(block_); }
  bool Resize(ULONGLONG size) override {
    if (size > 0x7FFFFFFFull) return false;
    HGLOBAL grown = GlobalReAlloc(block_, static_cast<SIZE_T>(size), GMEM_MOVEABLE | GMEM_ZEROINIT);
    if (grown == nullptr) return false;
    // The reallocation may return a different handle, so the stored one is replaced; on failure
    // the old block stays in use.
    block_ = grown;
    return true;
  }
  HGLOBAL Global() const override { return block_; }

 private:
  HGLOBAL block_;
  bool delete_;
};

}  // namespace

}  // namespace platform

HRESULT CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL fDeleteOnRelease, LPSTREAM* ppstm) {
  if (ppstm == nullptr) return E_INVALIDARG;
  *ppstm = nullptr;
  if (hGlobal == nullptr) {
    // Starts at size 0 because the block's size is the stream's size.
    hGlobal = GlobalAlloc(GMEM_MOVEABLE | GMEM_NODISCARD, 0);
    if (hGlobal == nullptr) return E_OUTOFMEMORY;
  } else {
    // GlobalSize gives 0 for an empty block and for a bad handle alike. Clearing the last error
    // first keeps a stale ERROR_INVALID_HANDLE from rejecting a valid empty block.
    SetLastError(NO_ERROR);
    if (GlobalSize(hGlobal) == 0 && GetLastError() == ERROR_INVALID_HANDLE) return E_INVALIDARG;
  }
  IStream* stream =
      platform::CreateMemoryStream(std::make_shared<platform::GlobalStorage>(hGlobal, fDeleteOnRelease != FALSE));
  if (stream == nullptr) return E_OUTOFMEMORY;
  *ppstm = stream;
  return S_OK;
}

HRESULT GetHGlobalFromStream(IStream* pstm, HGLOBAL* phglobal) {
  if (phglobal == nullptr) return E_INVALIDARG;
  *phglobal = nullptr;
  platform::StreamStorage* storage = platform::StorageOfStream(pstm);
  // A stream from SHCreateMemStream has storage but no global block, so it is refused like a
  // foreign one. The handle handed out still belongs to the storage, and a later resize may
  // replace it.
  if (storage == nullptr || storage->Global() == nullptr) return E_INVALIDARG;
  *phglobal = storage->Global();
  return S_OK;
}
