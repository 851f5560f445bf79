#include "platform/gdiplus/image_checks.h"

#include <cstring>

#include "platform/gdiplus/gdiplus_image.h"

namespace platform {

namespace {

using Verdict = ImageCheck::Verdict;

const BYTE kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

DWORD Be32(const BYTE* p) {
  return (DWORD(p[0]) << 24) | (DWORD(p[1]) << 16) | (DWORD(p[2]) << 8) | DWORD(p[3]);
}
WORD Be16(const BYTE* p) { return static_cast<WORD>((p[0] << 8) | p[1]); }
DWORD Le32(const BYTE* p) {
  return DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16) | (DWORD(p[3]) << 24);
}
WORD Le16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }

// False, with the size recorded as refused, when w x h passes a limit.
bool Fits(ImageCheck& check, unsigned long long width, unsigned long long height) {
  if (WithinImageLimits(width, height)) return true;
  check.verdict = Verdict::TooLarge;
  check.width = width;
  check.height = height;
  return false;
}

ImageCheck Finished(ImageCheck check, bool complete) {
  check.verdict = complete ? Verdict::Complete : Verdict::Damaged;
  return check;
}

// IHDR comes first and gives the size; chunks must chain to IEND within
// the data.
ImageCheck CheckPng(const BYTE* d, size_t n) {
  ImageCheck check;
  if (n < 33 || Be32(d + 8) != 13 || std::memcmp(d + 12, "IHDR", 4) != 0) return check;
  if (!Fits(check, Be32(d + 16), Be32(d + 20))) return check;
  for (size_t pos = 8; pos + 12 <= n;) {
    const DWORD length = Be32(d + pos);
    if (length > n - pos - 12) break;
    if (std::memcmp(d + pos + 4, "IEND", 4) == 0) return Finished(check, true);
    pos += 12 + length;
  }
  return check;
}

// The frame header (SOFn) gives the size; the data must end with EOI.
ImageCheck CheckJpeg(const BYTE* d, size_t n) {
  ImageCheck check;
  bool sized = false;
  size_t pos = 2;
  while (!sized && pos + 4 <= n) {
    // Bytes between segments are skipped, as the decoder skips them.
    if (d[pos] != 0xFF) {
      ++pos;
      continue;
    }
    const BYTE marker = d[pos + 1];
    if (marker == 0xFF) {  // fill byte
      ++pos;
      continue;
    }
    if (marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
      pos += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return check;  // image data before any frame header
    const size_t length = Be16(d + pos + 2);
    if (length < 2 || length > n - pos - 2) return check;
    const bool frameHeader = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frameHeader) {
      // length (2), precision (1), height (2), width (2)
      if (length < 7) return check;
      if (!Fits(check, Be16(d + pos + 7), Be16(d + pos + 5))) return check;
      sized = true;
    }
    pos += 2 + length;
  }
  if (!sized) return check;
  size_t end = n;
  while (end >= 2 && !(d[end - 2] == 0xFF && d[end - 1] == 0xD9)) {
    // Some writers pad after EOI; allow a little trailing junk.
    if (n - end > 512) return check;
    --end;
  }
  return Finished(check, end >= 4);
}

// Walks the GIF block structure. The canvas is the screen, grown by any
// frame that reaches past it; both must fit the limits. Damaged when a
// block runs past the data, the data ends before the trailer without a
// whole frame, or a frame starts at or beyond the screen's right or bottom
// edge (the loader clips a frame that only reaches past an edge, but one
// that starts beyond it makes it clear rows of negative length).
ImageCheck CheckGif(const BYTE* d, size_t n) {
  ImageCheck check;
  if (n < 13) return check;
  const unsigned screenWidth = Le16(d + 6);
  const unsigned screenHeight = Le16(d + 8);
  if (!Fits(check, screenWidth, screenHeight)) return check;
  size_t pos = 13;
  if (d[10] & 0x80) pos += 3u * (1u << ((d[10] & 7) + 1));
  LONG pendingDelay = 0;
  auto skipSubBlocks = [&](size_t& p) -> bool {
    while (true) {
      if (p >= n) return false;
      const BYTE len = d[p++];
      if (len == 0) return true;
      if (len > n - p) return false;
      p += len;
    }
  };
  while (pos < n) {
    const BYTE tag = d[pos++];
    if (tag == 0x3B) return Finished(check, check.gifFrames > 0);
    if (tag == 0x21) {
      if (pos >= n) return check;
      const BYTE label = d[pos++];
      if (label == 0xF9 && pos + 5 <= n && d[pos] >= 4) {
        pendingDelay = Le16(d + pos + 2);
      } else if (label == 0xFF && pos + 12 <= n && d[pos] == 11 &&
                 (std::memcmp(d + pos + 1, "NETSCAPE2.0", 11) == 0 || std::memcmp(d + pos + 1, "ANIMEXTS1.0", 11) == 0)) {
        const size_t sub = pos + 12;
        if (sub + 4 <= n && d[sub] >= 3 && d[sub + 1] == 1) check.gifLoopCount = Le16(d + sub + 2);
      }
      if (!skipSubBlocks(pos)) return check;
      continue;
    }
    if (tag == 0x2C) {
      if (pos + 9 > n) return check;
      if (Le16(d + pos) >= screenWidth || Le16(d + pos + 2) >= screenHeight) return check;
      const unsigned right = Le16(d + pos) + Le16(d + pos + 4);
      const unsigned bottom = Le16(d + pos + 2) + Le16(d + pos + 6);
      if (!Fits(check, right, bottom)) return check;
      const BYTE packed = d[pos + 8];
      pos += 9;
      if (packed & 0x80) pos += 3u * (1u << ((packed & 7) + 1));
      if (pos >= n) return check;
      ++pos;  // LZW minimum code size
      if (!skipSubBlocks(pos)) return check;
      ++check.gifFrames;
      check.gifDelays.push_back(pendingDelay);
      pendingDelay = 0;
      continue;
    }
    // Anything else is not GIF data.
    return check;
  }
  // No trailer: accept when at least one whole frame was read, as viewers do.
  return Finished(check, check.gifFrames > 0);
}

// Header sizes: 12 is the OS/2 core header (16-bit sizes), 40 and up
// BITMAPINFOHEADER and its successors. Uncompressed rows must all be there,
// and so must the colour table the header declares.
ImageCheck CheckBmp(const BYTE* d, size_t n) {
  ImageCheck check;
  if (n < 26) return check;
  const DWORD offBits = Le32(d + 10);
  const DWORD headerSize = Le32(d + 14);
  if ((headerSize != 12 && headerSize < 40) || headerSize > n - 14 || offBits > n) return check;
  unsigned long long width = 0;
  unsigned long long rows = 0;
  unsigned bpp = 0;
  DWORD compression = 0;
  DWORD colours = 0;  // 0: the whole table a depth of 8 bits or less implies
  if (headerSize == 12) {
    width = Le16(d + 18);
    rows = Le16(d + 20);
    bpp = Le16(d + 24);
  } else {
    const long long w = static_cast<LONG>(Le32(d + 18));
    const long long h = static_cast<LONG>(Le32(d + 22));  // negative: top-down rows
    if (w <= 0) return check;
    width = static_cast<unsigned long long>(w);
    rows = static_cast<unsigned long long>(h < 0 ? -h : h);
    bpp = Le16(d + 28);
    compression = Le32(d + 30);
    colours = Le32(d + 46);
  }
  if (width == 0 || rows == 0 || bpp == 0 || bpp > 32) return check;
  if (!Fits(check, width, rows)) return check;
  // The loader sizes its colour table from the count before reading any of
  // it, so a count from the file must describe a table that is there.
  if (bpp <= 8 && colours > (1u << bpp)) return check;
  const unsigned entrySize = headerSize == 12 ? 3 : 4;
  const unsigned long long entries = colours != 0 || bpp > 8 ? colours : 1u << bpp;
  const unsigned long long tableEnd = 14ull + headerSize + entrySize * entries;
  if (tableEnd > n || (colours != 0 && bpp <= 8 && tableEnd > offBits)) return check;
  constexpr DWORD kRgb = 0, kBitFields = 3;
  if (compression != kRgb && compression != kBitFields) return Finished(check, true);  // RLE: the loader checks
  const unsigned long long stride = (width * bpp + 31) / 32 * 4;
  return Finished(check, offBits + stride * rows <= n);
}

// Every entry must lie within the data; its picture (a PNG or a DIB whose
// height counts the colour and mask rows together) must fit the limits.
ImageCheck CheckIco(const BYTE* d, size_t n) {
  ImageCheck check;
  if (n < 6) return check;
  const WORD count = Le16(d + 4);
  if (count == 0 || 6 + 16ull * count > n) return check;
  for (WORD i = 0; i < count; ++i) {
    const BYTE* e = d + 6 + 16 * i;
    const DWORD size = Le32(e + 8);
    const DWORD offset = Le32(e + 12);
    if (offset > n || size > n - offset) return check;
    const BYTE* picture = d + offset;
    unsigned long long width = e[0] == 0 ? 256 : e[0];
    unsigned long long height = e[1] == 0 ? 256 : e[1];
    if (size >= 24 && std::memcmp(picture, kPngSignature, 8) == 0) {
      width = Be32(picture + 16);
      height = Be32(picture + 20);
    } else if (size >= 12) {
      const long long w = static_cast<LONG>(Le32(picture + 4));
      const long long h = static_cast<LONG>(Le32(picture + 8));
      width = static_cast<unsigned long long>(w < 0 ? -w : w);
      height = static_cast<unsigned long long>(h < 0 ? -h : h) / 2;
    }
    if (!Fits(check, width, height)) return check;
  }
  return Finished(check, true);
}

}  // namespace

ImageFormat SniffImageFormat(const BYTE* d, size_t n) {
  if (n >= 8 && std::memcmp(d, kPngSignature, 8) == 0) return ImageFormat::Png;
  if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return ImageFormat::Jpeg;
  if (n >= 6 && (std::memcmp(d, "GIF87a", 6) == 0 || std::memcmp(d, "GIF89a", 6) == 0)) return ImageFormat::Gif;
  if (n >= 2 && d[0] == 'B' && d[1] == 'M') return ImageFormat::Bmp;
  if (n >= 6 && d[0] == 0 && d[1] == 0 && d[2] == 1 && d[3] == 0) return ImageFormat::Ico;
  return ImageFormat::Unknown;
}

bool WithinImageLimits(unsigned long long width, unsigned long long height) {
  return width <= kMaxImageSide && height <= kMaxImageSide && width * height <= kMaxImagePixels;
}

ImageCheck CheckImageData(ImageFormat format, const BYTE* data, size_t size) {
  switch (format) {
    case ImageFormat::Png:
      return CheckPng(data, size);
    case ImageFormat::Jpeg:
      return CheckJpeg(data, size);
    case ImageFormat::Gif:
      return CheckGif(data, size);
    case ImageFormat::Bmp:
      return CheckBmp(data, size);
    case ImageFormat::Ico:
      return CheckIco(data, size);
    default:
      return ImageCheck();
  }
}

}  // namespace platform
