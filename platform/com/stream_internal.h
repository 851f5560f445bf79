// The bytes behind a memory IStream, shared by a stream and its clones.
// Internal to the platform layer.
#pragma once

#include <memory>
#include <mutex>

#include "platform/com/unknown.h"

namespace platform {

class StreamStorage {
 public:
  virtual ~StreamStorage() = default;
  // Valid while `mutex` is held and until the next Resize.
  virtual BYTE* Data() = 0;
  virtual ULONGLONG Size() const = 0;
  // Grows (zero-filled) or shrinks; false when memory runs out.
  virtual bool Resize(ULONGLONG size) = 0;
  // The global memory block behind the bytes, or null.
  virtual HGLOBAL Global() const { return nullptr; }

  std::mutex mutex;
};

// A new stream (reference count 1) at position 0; null when memory runs out.
IStream* CreateMemoryStream(std::shared_ptr<StreamStorage> storage);
// The storage of a stream made here, or null for a foreign stream.
StreamStorage* StorageOfStream(IStream* stream);

}  // namespace platform
