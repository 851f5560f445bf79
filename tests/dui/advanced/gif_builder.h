// GIF files written byte by byte, so that a test can put any block where
// it likes or cut the file anywhere: a 4-colour global table and image
// data compressed with a clear code after every two pixels, which keeps
// every code 3 bits wide; or, with Encoded, any table and data compressed
// as encoders do (codes growing to 12 bits, the table full); or, with
// Coded, code bytes made by hand.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace gifbuild {

inline void Word(std::string& out, int value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

// Bytes in sub-blocks of at most 255, then the zero terminator.
inline std::string SubBlocks(const std::string& bytes) {
  std::string out;
  for (size_t at = 0; at < bytes.size(); at += 255) {
    const size_t n = std::min<size_t>(255, bytes.size() - at);
    out.push_back(static_cast<char>(n));
    out.append(bytes, at, n);
  }
  out.push_back('\0');
  return out;
}

// Colour indices 0..3 as LZW codes of minimum code size 2.
inline std::string Lzw(const std::vector<int>& indices) {
  constexpr int kClear = 4, kEnd = 5, kBits = 3;
  std::string out;
  std::uint32_t buffer = 0;
  int bits = 0;
  auto put = [&](int code) {
    buffer |= static_cast<std::uint32_t>(code) << bits;
    bits += kBits;
    while (bits >= 8) {
      out.push_back(static_cast<char>(buffer & 0xFF));
      buffer >>= 8;
      bits -= 8;
    }
  };
  for (size_t i = 0; i < indices.size(); ++i) {
    if (i % 2 == 0) put(kClear);
    put(indices[i]);
  }
  put(kEnd);
  if (bits > 0) out.push_back(static_cast<char>(buffer & 0xFF));
  return out;
}

// Indices as LZW codes of minimum code size `codeSize`, as encoders write
// them: codes grow from codeSize + 1 to 12 bits; once the table is full,
// `clearWhenFull` sends a clear code and starts again, else the codes go on
// at 12 bits with the table as it is.
inline std::string LzwEncoded(const std::vector<int>& indices, int codeSize, bool clearWhenFull = true) {
  const int clear = 1 << codeSize;
  const int end = clear + 1;
  std::string out;
  std::uint32_t buffer = 0;
  int bits = 0;
  int width = codeSize + 1;
  auto put = [&](int code) {
    buffer |= static_cast<std::uint32_t>(code) << bits;
    bits += width;
    while (bits >= 8) {
      out.push_back(static_cast<char>(buffer & 0xFF));
      buffer >>= 8;
      bits -= 8;
    }
  };
  std::map<std::pair<int, int>, int> table;  // (string's code, next index) -> code
  int next = end + 1;
  put(clear);
  int current = -1;
  for (int index : indices) {
    if (current < 0) {
      current = index;
      continue;
    }
    const auto found = table.find({current, index});
    if (found != table.end()) {
      current = found->second;
      continue;
    }
    put(current);
    if (next < 4096) {
      table[{current, index}] = next++;
      if (next - 1 == (1 << width) && width < 12) ++width;
    } else if (clearWhenFull) {
      put(clear);
      table.clear();
      next = end + 1;
      width = codeSize + 1;
    }
    current = index;
  }
  if (current >= 0) put(current);
  put(end);
  if (bits > 0) out.push_back(static_cast<char>(buffer & 0xFF));
  return out;
}

// Codes written as they are given, LSB first, each at its own width (in
// bits): a stream any decoder must read the same way, valid or not.
struct Code {
  int value;
  int width;
};
inline std::string Codes(const std::vector<Code>& codes) {
  std::string out;
  std::uint32_t buffer = 0;
  int bits = 0;
  for (const Code& code : codes) {
    buffer |= static_cast<std::uint32_t>(code.value) << bits;
    bits += code.width;
    while (bits >= 8) {
      out.push_back(static_cast<char>(buffer & 0xFF));
      buffer >>= 8;
      bits -= 8;
    }
  }
  if (bits > 0) out.push_back(static_cast<char>(buffer & 0xFF));
  return out;
}

struct Rgb {
  std::uint8_t r, g, b;
};

class Gif {
 public:
  // The header and a global table of the colours, padded with black to a
  // power of two, at least four.
  Gif(int width, int height, const std::vector<Rgb>& colors) {
    bytes_ = "GIF89a";
    Word(bytes_, width);
    Word(bytes_, height);
    int bits = 1;
    while ((2 << bits) < static_cast<int>(colors.size())) ++bits;
    bytes_.push_back(static_cast<char>(0x80 | 0x10 | bits));  // table of 2^(bits+1) colours
    bytes_.push_back('\0');
    bytes_.push_back('\0');
    for (int i = 0; i < (2 << bits); ++i) {
      const Rgb c = i < static_cast<int>(colors.size()) ? colors[static_cast<size_t>(i)] : Rgb{0, 0, 0};
      bytes_.push_back(static_cast<char>(c.r));
      bytes_.push_back(static_cast<char>(c.g));
      bytes_.push_back(static_cast<char>(c.b));
    }
  }
  // A graphic control extension; `transparent` is a colour index or -1.
  Gif& Control(int delay, int disposal = 1, int transparent = -1) {
    bytes_ += "\x21\xF9\x04";
    bytes_.push_back(static_cast<char>((disposal << 2) | (transparent >= 0 ? 1 : 0)));
    Word(bytes_, delay);
    bytes_.push_back(static_cast<char>(transparent >= 0 ? transparent : 0));
    bytes_.push_back('\0');
    return *this;
  }
  Gif& Comment(const std::string& text) {
    bytes_ += "\x21\xFE";
    bytes_ += SubBlocks(text);
    return *this;
  }
  // An image descriptor with its data: width x height indices, row by row.
  Gif& Image(int left, int top, int width, int height, const std::vector<int>& indices, int codeSize = 2) {
    return Coded(left, top, width, height, codeSize, Lzw(indices));
  }
  // An image descriptor whose data is the given code bytes (see Codes).
  Gif& Coded(int left, int top, int width, int height, int codeSize, const std::string& data) {
    bytes_.push_back('\x2C');
    Word(bytes_, left);
    Word(bytes_, top);
    Word(bytes_, width);
    Word(bytes_, height);
    bytes_.push_back('\0');
    bytes_.push_back(static_cast<char>(codeSize));
    bytes_ += SubBlocks(data);
    return *this;
  }
  // One colour over the whole frame.
  Gif& Solid(int left, int top, int width, int height, int index) {
    return Image(left, top, width, height, std::vector<int>(static_cast<size_t>(width) * height, index));
  }
  // An image descriptor with data LzwEncoded compressed; `localColors`
  // gives the frame a table of its own (a power of two from 2 to 256), and
  // `interlaced` marks the rows as given in interlaced order.
  Gif& Encoded(int left, int top, int width, int height, const std::vector<int>& indices, int codeSize,
               const std::vector<Rgb>& localColors = {}, bool interlaced = false, bool clearWhenFull = true) {
    bytes_.push_back('\x2C');
    Word(bytes_, left);
    Word(bytes_, top);
    Word(bytes_, width);
    Word(bytes_, height);
    int packed = interlaced ? 0x40 : 0;
    if (!localColors.empty()) {
      int bits = 0;
      while ((2 << bits) < static_cast<int>(localColors.size())) ++bits;
      packed |= 0x80 | bits;
      bytes_.push_back(static_cast<char>(packed));
      for (int i = 0; i < (2 << bits); ++i) {
        const Rgb c = i < static_cast<int>(localColors.size()) ? localColors[static_cast<size_t>(i)] : Rgb{0, 0, 0};
        bytes_.push_back(static_cast<char>(c.r));
        bytes_.push_back(static_cast<char>(c.g));
        bytes_.push_back(static_cast<char>(c.b));
      }
    } else {
      bytes_.push_back(static_cast<char>(packed));
    }
    bytes_.push_back(static_cast<char>(codeSize));
    bytes_ += SubBlocks(LzwEncoded(indices, codeSize, clearWhenFull));
    return *this;
  }
  // A descriptor that declares width x height but holds only a clear and
  // an end code: what a file asks for, at almost no bytes.
  Gif& Declared(int left, int top, int width, int height) {
    return Encoded(left, top, width, height, {}, 2);
  }
  Gif& Raw(const std::string& bytes) {
    bytes_ += bytes;
    return *this;
  }
  std::string End() const { return bytes_ + "\x3B"; }
  const std::string& Bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

}  // namespace gifbuild
