#include "dui/advanced/gif_walker.h"

namespace {

constexpr BYTE kExtension = 0x21;
constexpr BYTE kImageDescriptor = 0x2C;
constexpr BYTE kTrailer = 0x3B;
constexpr BYTE kApplicationLabel = 0xFF;
constexpr BYTE kCommentLabel = 0xFE;
constexpr BYTE kControlLabel = 0xF9;
constexpr BYTE kPlainTextLabel = 0x01;
constexpr long long kControlLength = 8;

int Word(const BYTE* data, size_t at) { return data[at] | (data[at + 1] << 8); }

// Bytes of the sub-block chain at `at`, its terminator included; -1 when
// the chain does not end inside the buffer.
long long SubBlocksLength(const BYTE* data, size_t size, size_t at) {
  size_t p = at;
  while (p < size) {
    const BYTE length = data[p];
    if (length == 0) return static_cast<long long>(p - at) + 1;
    p += static_cast<size_t>(length) + 1;
  }
  return -1;
}

// A fixed part of `head` bytes followed by a sub-block chain.
long long WithChain(const BYTE* data, size_t size, size_t start, size_t head) {
  if (start + head > size) return -1;
  const long long chain = SubBlocksLength(data, size, start + head);
  return chain < 0 ? -1 : chain + static_cast<long long>(head);
}

}  // namespace

bool HasGifSignature(const BYTE* data, size_t size) {
  return data && size >= 3 && data[0] == 'G' && data[1] == 'I' && data[2] == 'F';
}

long long GifBlockLength(const BYTE* data, size_t size, size_t start) {
  if (start >= size) return -1;
  switch (data[start]) {
    case kExtension: {
      if (start + 1 >= size) return -1;
      switch (data[start + 1]) {
        case kApplicationLabel: return WithChain(data, size, start, 14);
        case kCommentLabel: return WithChain(data, size, start, 2);
        case kControlLabel: return start + kControlLength <= size ? kControlLength : -1;
        case kPlainTextLabel: return WithChain(data, size, start, 15);
        default: return -1;
      }
    }
    case kImageDescriptor: {
      if (start + 10 > size) return -1;
      const BYTE packed = data[start + 9];
      const size_t localTable = (packed & 0x80) ? 3u << ((packed & 7) + 1) : 0;
      return WithChain(data, size, start, 11 + localTable);
    }
    case kTrailer:
      return 1;
    default:
      return -1;
  }
}

bool ReadGifLayout(const BYTE* data, size_t size, GifLayout& layout) {
  layout = GifLayout();
  if (!HasGifSignature(data, size) || size < kGifHeaderSize) return false;
  layout.screenWidth = Word(data, 6);
  layout.screenHeight = Word(data, 8);
  const BYTE packed = data[10];
  layout.colorTableSize = (packed & 0x80) ? 3u << ((packed & 7) + 1) : 0;
  if (kGifHeaderSize + layout.colorTableSize > size) return false;

  size_t at = kGifHeaderSize + layout.colorTableSize;
  bool haveControl = false;
  GifFrameSpan pending;
  while (at < size) {
    const long long length = GifBlockLength(data, size, at);
    if (length < 1) break;
    const BYTE kind = data[at];
    if (kind == kTrailer) break;
    if (kind == kExtension && data[at + 1] == kControlLabel) {
      // The latest control extension before a descriptor is the frame's.
      pending = GifFrameSpan();
      pending.start = at;
      pending.disposal = (data[at + 3] >> 2) & 7;
      pending.delay = Word(data, at + 4);
      haveControl = true;
    } else if (kind == kImageDescriptor) {
      GifFrameSpan frame = haveControl ? pending : GifFrameSpan();
      if (!haveControl) frame.start = at;
      frame.end = at + static_cast<size_t>(length);
      frame.left = Word(data, at + 1);
      frame.top = Word(data, at + 3);
      frame.width = Word(data, at + 5);
      frame.height = Word(data, at + 7);
      layout.frames.push_back(frame);
      haveControl = false;
    }
    at += static_cast<size_t>(length);
  }
  return true;
}

std::vector<BYTE> ExtractGifFrame(const BYTE* data, size_t size, const GifLayout& layout, const GifFrameSpan& frame) {
  const size_t head = kGifHeaderSize + layout.colorTableSize;
  if (head > size || frame.start < head || frame.end > size || frame.end <= frame.start) return {};
  std::vector<BYTE> out;
  out.reserve(head + (frame.end - frame.start) + 1);
  out.insert(out.end(), data, data + head);
  out.insert(out.end(), data + frame.start, data + frame.end);
  out.push_back(kTrailer);
  return out;
}

int GifDelayToTicks(int delay) {
  const int ticks = delay > 1 ? (delay - 1) / 3 + 1 : delay / 3 + 1;
  return ticks < 1 ? 1 : ticks;
}
