#include "dui/advanced/gif_walker.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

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
      pending.transparent = (data[at + 3] & 1) ? data[at + 6] : -1;
      haveControl = true;
    } else if (kind == kImageDescriptor) {
      GifFrameSpan frame = haveControl ? pending : GifFrameSpan();
      if (!haveControl) frame.start = at;
      frame.descriptor = at;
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

std::int64_t GifLoopPixels(const GifLayout& layout) {
  std::int64_t pixels = 0;
  for (const GifFrameSpan& frame : layout.frames) pixels += std::int64_t{frame.width} * frame.height;
  return pixels;
}

namespace {

constexpr int kMaxCodeBits = 12;
constexpr int kMaxCodes = 1 << kMaxCodeBits;
constexpr int kMaxMinimumCodeSize = 8;  // 256 colours

// Where a frame's colour table and LZW data lie.
struct FrameData {
  const BYTE* colors = nullptr;  // RGB triples
  int colorCount = 0;
  bool interlaced = false;
  int minimumCodeSize = 0;
  size_t chain = 0;  // the first sub-block
};

bool LocateFrameData(const BYTE* data, size_t size, const GifLayout& layout, const GifFrameSpan& frame,
                     FrameData& out) {
  const size_t at = frame.descriptor;
  if (at + 10 > size || frame.end > size || data[at] != kImageDescriptor) return false;
  const BYTE packed = data[at + 9];
  size_t codeSize = at + 10;
  if (packed & 0x80) {
    out.colorCount = 2 << (packed & 7);
    out.colors = data + at + 10;
    codeSize += static_cast<size_t>(out.colorCount) * 3;
  } else if (layout.colorTableSize > 0) {
    out.colorCount = static_cast<int>(layout.colorTableSize / 3);
    out.colors = data + kGifHeaderSize;
  } else {
    return false;
  }
  if (codeSize >= frame.end) return false;
  out.interlaced = (packed & 0x40) != 0;
  out.minimumCodeSize = data[codeSize];
  out.chain = codeSize + 1;
  return out.minimumCodeSize >= 1 && out.minimumCodeSize <= kMaxMinimumCodeSize;
}

// The room DecodeGifFrame keeps in the caller's vector, in one piece: the
// frame's indexes, slack that a string copied in whole words may run into,
// and the frame's code bytes taken out of their sub-blocks, with zero bytes
// after them for the last word read.
constexpr size_t kCopyWord = 8;
constexpr size_t kSlack = 2 * kCopyWord;
// Codes are read, and a string's first indexes kept, in words whose first
// byte is the lowest.
static_assert(std::endian::native == std::endian::little);

// Copies the frame's LZW bytes out of their sub-blocks to `out`, never past
// the frame's end; answers how many there are.
size_t GatherCodeBytes(const BYTE* data, size_t end, size_t chain, BYTE* out) {
  size_t at = chain;
  BYTE* const first = out;
  while (at < end && data[at] != 0) {
    const size_t length = std::min<size_t>(data[at], end - at - 1);
    std::memcpy(out, data + at + 1, length);
    out += length;
    at += size_t{data[at]} + 1;
  }
  return static_cast<size_t>(out - first);
}

// Bytes of the frame's code data at most: the chain from `chain` to `end`.
size_t CodeBytesBound(size_t chain, size_t end) { return end > chain ? end - chain : 0; }

std::uint64_t LoadWord(const BYTE* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

void CopyWord(BYTE* to, const BYTE* from) {
  const std::uint64_t word = LoadWord(from);
  std::memcpy(to, &word, sizeof word);
}

// Turns the frame's indexes into pixels of the canvas, row by row, in
// interlaced order when the frame is: each pixel inside the canvas takes
// its colour, except the transparent colour and indexes past the colour
// table, which leave it as it is, or, with `clearFirst`, make it 0; so do,
// then, the pixels past the `count` indexes decoded.
void WriteFrameRows(const GifFrameSpan& frame, const FrameData& source, const BYTE* indexes, size_t count,
                    const GifCanvas& canvas, bool clearFirst) {
  std::array<std::uint32_t, 256> colors{};  // 0: leaves the pixel (transparent, past the table)
  for (int i = 0; i < source.colorCount && i < 256; ++i) {
    if (i == frame.transparent) continue;
    const BYTE* rgb = source.colors + i * 3;
    colors[static_cast<size_t>(i)] =
        0xFF000000u | (std::uint32_t{rgb[0]} << 16) | (std::uint32_t{rgb[1]} << 8) | rgb[2];
  }
  // Every index a frame of this code size can hold has an opaque colour, or
  // the pixels it leaves are cleared: the rows are written without a test
  // per pixel.
  const int indexCount = 1 << source.minimumCodeSize;
  bool whole = source.colorCount >= indexCount;
  for (int i = 0; whole && i < indexCount; ++i) whole = colors[static_cast<size_t>(i)] != 0;
  whole = whole || clearFirst;
  // The columns that lie on the canvas.
  const int first = std::clamp(-frame.left, 0, frame.width);
  const int last = std::clamp(canvas.width - frame.left, first, frame.width);
  if (first >= last) return;
  const std::uint32_t* const table = colors.data();
  auto write = [&](size_t stored, int row) {
    const int y = frame.top + row;
    if (y < 0 || y >= canvas.height) return;
    std::uint32_t* out = canvas.pixels + static_cast<std::ptrdiff_t>(y) * canvas.stride + frame.left;
    const size_t at = stored * static_cast<size_t>(frame.width);
    const BYTE* in = indexes + at;
    const int end = at < count ? static_cast<int>(std::min<size_t>(static_cast<size_t>(last), count - at)) : first;
    if (whole) {
      for (int x = first; x < end; ++x) out[x] = table[in[x]];
    } else {
      for (int x = first; x < end; ++x) {
        const std::uint32_t color = table[in[x]];
        out[x] = color ? color : out[x];
      }
    }
    if (clearFirst && end < last) std::fill(out + std::max(end, first), out + last, 0u);
  };
  if (!source.interlaced) {
    for (int row = 0; row < frame.height; ++row) write(static_cast<size_t>(row), row);
    return;
  }
  // Every 8th row from 0, every 8th from 4, every 4th from 2, every 2nd
  // from 1.
  size_t stored = 0;
  for (const auto& [start, step] : {std::pair{0, 8}, std::pair{4, 8}, std::pair{2, 4}, std::pair{1, 2}})
    for (int row = start; row < frame.height; row += step) write(stored++, row);
}

}  // namespace

bool GifFrameDecodable(const BYTE* data, size_t size, const GifLayout& layout, const GifFrameSpan& frame) {
  FrameData source;
  return LocateFrameData(data, size, layout, frame, source);
}

bool DecodeGifFrame(const BYTE* data, size_t size, const GifLayout& layout, const GifFrameSpan& frame,
                    const GifCanvas& canvas, std::vector<BYTE>& room, bool clearFirst) {
  FrameData source;
  if (!LocateFrameData(data, size, layout, frame, source)) return false;
  if (frame.width <= 0 || frame.height <= 0 || !canvas.pixels) return true;

  const size_t area = static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height);
  if (area > static_cast<size_t>(kMaxGifScreenPixels)) return true;
  const size_t codesAt = area + kSlack;
  const size_t needed = codesAt + CodeBytesBound(source.chain, frame.end) + kCopyWord;
  if (room.size() < needed) room.resize(needed);
  BYTE* const base = room.data();
  const BYTE* const codes = base + codesAt;
  const size_t codeBytes = GatherCodeBytes(data, frame.end, source.chain, base + codesAt);
  std::memset(base + codesAt + codeBytes, 0, kCopyWord);
  const size_t codeBits = codeBytes * 8;

  // Every code, a one-index root or a string made since the last clear
  // code, is kept as its first eight indexes (one word, stored whole), its
  // length, and where it was written before, from which a longer one's
  // other indexes are copied. A new string is the previous code's string
  // and the first index of the code that follows it. Most strings are
  // short, and go out as one word, without a read of what was written just
  // before (which the processor would have to wait for).
  BYTE* out = base;
  BYTE* const end = base + area;
  std::array<std::uint64_t, kMaxCodes> head;
  std::array<std::uint32_t, kMaxCodes> start;
  std::array<std::uint16_t, kMaxCodes> length;
  const int clear = 1 << source.minimumCodeSize;
  const int stop = clear + 1;
  for (int i = 0; i < clear; ++i) {
    head[static_cast<size_t>(i)] = static_cast<std::uint64_t>(i);
    start[static_cast<size_t>(i)] = 0;  // never read: a root is one index
    length[static_cast<size_t>(i)] = 1;
  }
  int bits = source.minimumCodeSize + 1;
  int next = stop + 1;
  int previous = -1;
  std::uint64_t previousHead = 0;
  std::uint32_t previousStart = 0;
  std::uint32_t previousLength = 0;
  size_t bit = 0;
  while (out < end && bit + static_cast<size_t>(bits) <= codeBits) {
    // Codes are LSB first; one unaligned word holds any code whole.
    const int code = static_cast<int>((LoadWord(codes + bit / 8) >> (bit % 8)) & ((1u << bits) - 1));
    bit += static_cast<size_t>(bits);
    if (code == clear) {
      bits = source.minimumCodeSize + 1;
      next = stop + 1;
      previous = -1;
      continue;
    }
    if (code == stop) break;
    if (previous < 0) {
      if (code > clear) break;  // only a root may start
    } else {
      if (code > next || (code == next && next >= kMaxCodes)) break;
      if (next < kMaxCodes) {
        // The code that names the string being made starts as the
        // previous one does.
        const std::uint64_t first = code < next ? head[static_cast<size_t>(code)] & 0xFF : previousHead & 0xFF;
        head[static_cast<size_t>(next)] =
            previousLength < kCopyWord ? previousHead | first << (8 * previousLength) : previousHead;
        start[static_cast<size_t>(next)] = previousStart;
        length[static_cast<size_t>(next)] = static_cast<std::uint16_t>(previousLength + 1);
        ++next;
        if (next == (1 << bits) && bits < kMaxCodeBits) ++bits;
      }
    }
    const std::uint64_t first8 = head[static_cast<size_t>(code)];
    const std::uint32_t count = length[static_cast<size_t>(code)];
    const std::uint32_t at = static_cast<std::uint32_t>(out - base);
    const BYTE* from = base + start[static_cast<size_t>(code)];
    const size_t left = static_cast<size_t>(end - out);
    if (count <= left) {
      // Whole words: what lands past the string is written over by the
      // next one, or falls in the slack. A string being made (a code that
      // names itself) ends with its own first index: its first word is
      // written before the word that reads that index back.
      std::memcpy(out, &first8, sizeof first8);
      for (size_t i = kCopyWord; i < count; i += kCopyWord) CopyWord(out + i, from + i);
      out += count;
    } else {
      // A string that runs past the frame's end keeps its first indexes;
      // front to back, so that a string being made supplies its own last.
      for (size_t i = 0; i < left; ++i) out[i] = i < kCopyWord ? static_cast<BYTE>(first8 >> (8 * i)) : from[i];
      out = end;
    }
    previous = code;
    previousHead = first8;
    previousStart = at;
    previousLength = count;
  }
  WriteFrameRows(frame, source, base, static_cast<size_t>(out - base), canvas, clearFirst);
  return true;
}

int GifDelayToTicks(int delay) {
  const int ticks = delay > 1 ? (delay - 1) / 3 + 1 : delay / 3 + 1;
  return ticks < 1 ? 1 : ticks;
}
