#include "dui/advanced/gif_walker.h"

#include <algorithm>
#include <array>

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

// LSB-first codes out of the sub-block chain, never past its end.
class CodeReader {
 public:
  CodeReader(const BYTE* data, size_t end, size_t chain) : data_(data), end_(end), at_(chain) {}
  // False once the data is used up.
  bool Read(int bits, int& code) {
    while (count_ < bits) {
      if (left_ == 0) {
        if (at_ >= end_ || data_[at_] == 0) return false;
        left_ = data_[at_++];
        if (at_ + left_ > end_) left_ = end_ - at_;
        if (left_ == 0) return false;
      }
      buffer_ |= static_cast<std::uint32_t>(data_[at_++]) << count_;
      --left_;
      count_ += 8;
    }
    code = static_cast<int>(buffer_ & ((1u << bits) - 1));
    buffer_ >>= bits;
    count_ -= bits;
    return true;
  }

 private:
  const BYTE* data_;
  size_t end_;
  size_t at_;
  size_t left_ = 0;  // bytes left in the current sub-block
  std::uint32_t buffer_ = 0;
  int count_ = 0;
};

// Writes the frame's decoded indexes (`count` of them, row after row in the
// order the file stores them) onto the canvas, in interlaced order when the
// frame is.
void WriteFrameRows(const GifFrameSpan& frame, const FrameData& source, const BYTE* indexes, size_t count,
                    const GifCanvas& canvas) {
  std::array<std::uint32_t, 256> colors{};  // 0: leaves the pixel (transparent, past the table)
  for (int i = 0; i < source.colorCount && i < 256; ++i) {
    if (i == frame.transparent) continue;
    const BYTE* rgb = source.colors + i * 3;
    colors[static_cast<size_t>(i)] = 0xFF000000u | (std::uint32_t{rgb[0]} << 16) | (std::uint32_t{rgb[1]} << 8) | rgb[2];
  }
  // The columns that lie on the canvas.
  const int first = std::clamp(-frame.left, 0, frame.width);
  const int last = std::clamp(canvas.width - frame.left, first, frame.width);
  if (first >= last) return;
  auto write = [&](size_t stored, int row) {
    const int y = frame.top + row;
    const size_t at = stored * static_cast<size_t>(frame.width);
    if (y < 0 || y >= canvas.height || at >= count) return;
    const BYTE* in = indexes + at;
    const int end = static_cast<int>(std::min<size_t>(static_cast<size_t>(last), count - at));
    std::uint32_t* out = canvas.pixels + static_cast<std::ptrdiff_t>(y) * canvas.stride + frame.left;
    for (int x = first; x < end; ++x) {
      if (const std::uint32_t color = colors[in[x]]) out[x] = color;
    }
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
                    const GifCanvas& canvas, std::vector<BYTE>& indexes) {
  FrameData source;
  if (!LocateFrameData(data, size, layout, frame, source)) return false;
  if (frame.width <= 0 || frame.height <= 0 || !canvas.pixels) return true;
  CodeReader reader(data, frame.end, source.chain);

  // The frame's indexes, decoded in one buffer. A code's string has been
  // written before: a new code is the previous code's string and the index
  // that follows it, so it is kept as where that string starts and its
  // length, and copied from there.
  const size_t area = static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height);
  if (indexes.size() < area) indexes.resize(area);
  BYTE* const base = indexes.data();
  BYTE* out = base;
  BYTE* const end = base + area;
  std::array<std::uint32_t, kMaxCodes> start{};
  std::array<std::uint16_t, kMaxCodes> length{};
  const int clear = 1 << source.minimumCodeSize;
  const int stop = clear + 1;
  int bits = source.minimumCodeSize + 1;
  int next = stop + 1;
  int previous = -1;
  size_t previousStart = 0;
  size_t previousLength = 0;
  int code = 0;
  while (out < end && reader.Read(bits, code)) {
    if (code == clear) {
      bits = source.minimumCodeSize + 1;
      next = stop + 1;
      previous = -1;
      continue;
    }
    if (code == stop) break;
    if (previous < 0 && code > clear) break;  // only a plain index may start
    if (previous >= 0) {
      if (code > next || (code == next && next >= kMaxCodes)) break;
      if (next < kMaxCodes) {
        start[static_cast<size_t>(next)] = static_cast<std::uint32_t>(previousStart);
        length[static_cast<size_t>(next)] = static_cast<std::uint16_t>(previousLength + 1);
        ++next;
        if (next == (1 << bits) && bits < kMaxCodeBits) ++bits;
      }
    }
    previousStart = static_cast<size_t>(out - base);
    if (code < clear) {
      *out++ = static_cast<BYTE>(code);
      previousLength = 1;
    } else {
      // A string that runs past the frame's end keeps its first indexes.
      // The code being made overlaps itself by its last index, which its
      // first one, copied first, supplies: so the copy goes front to back.
      previousLength = length[static_cast<size_t>(code)];
      const size_t kept = std::min(previousLength, static_cast<size_t>(end - out));
      const BYTE* from = base + start[static_cast<size_t>(code)];
      for (size_t i = 0; i < kept; ++i) out[i] = from[i];
      out += kept;
    }
    previous = code;
  }
  WriteFrameRows(frame, source, indexes.data(), static_cast<size_t>(out - indexes.data()), canvas);
  return true;
}

int GifDelayToTicks(int delay) {
  const int ticks = delay > 1 ? (delay - 1) / 3 + 1 : delay / 3 + 1;
  return ticks < 1 ? 1 : ticks;
}
