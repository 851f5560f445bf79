/*
 * Tests picture decoding, GIF frames, drawing, pixel access and texture brushes of the Gdiplus
 * classes, mostly against files assembled byte by byte in memory. The builders return whole PNG,
 * BMP, ICO or GIF files as Bytes; StreamOf wraps them in a stream, a Bitmap or Image decodes that,
 * and the result is read back through Px, often after drawing it onto a second Bitmap. Damaged
 * files come from cutting or altering built ones, or from stored reproducers, and must end in an
 * error status with a zero size. GIF tests select a frame before drawing it, since drawing uses
 * the active frame.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/base/globalmem.h"
#include "platform/base/paths.h"
#include "platform/com/unknown.h"
#include "platform/gdiplus/gdiplus.h"

using namespace Gdiplus;

namespace {

using Bytes = std::vector<BYTE>;

// Encoders written here, so the tests do not decode with the code that
// wrote the file.
void Put32Be(Bytes& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<BYTE>(v >> s));
}
// Keeps the low 16 bits and drops the rest, which lets Put32Le pass v >> 16 for the upper half.
// BMP, ICO and GIF fields are little-endian, while PNG fields go through Put32Be.
void Put16Le(Bytes& out, unsigned v) {
  out.push_back(static_cast<BYTE>(v));
  out.push_back(static_cast<BYTE>(v >> 8));
}
void Put32Le(Bytes& out, std::uint32_t v) {
  Put16Le(out, v & 0xFFFF);
  Put16Le(out, v >> 16);
}

// Bitwise CRC-32 as PNG uses it, lowest bit first. 0u - (c & 1) is all ones when the low bit is
// set and zero otherwise, so the polynomial is mixed in without a branch. The register starts as
// all ones and is inverted at the end; leaving out either step gives a checksum that PNG readers
// reject.
std::uint32_t Crc32(const BYTE* p, size_t n) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}

// The length field counts the data alone, but the checksum covers the type and the data, so the
// two are joined in body first. An empty chunk therefore takes 12 bytes: length, type and
// checksum. type must have at least four characters.
void PngChunk(Bytes& out, const char* type, const Bytes& data) {
  Put32Be(out, static_cast<std::uint32_t>(data.size()));
  Bytes body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  Put32Be(out, Crc32(body.data(), body.size()));
}

// RGBA straight pixels, row by row; zlib "stored" blocks.
Bytes MakePng(int w, int h, const std::vector<std::uint32_t>& argb) {
  Bytes raw;
  for (int y = 0; y < h; ++y) {
    // Each PNG row starts with a filter byte; 0 means the samples follow unfiltered. A 2x1 picture
    // thus gives 1 + 2 * 4 = 9 raw bytes.
    raw.push_back(0);
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p = argb[static_cast<size_t>(y) * w + x];
      raw.push_back(static_cast<BYTE>(p >> 16));
      raw.push_back(static_cast<BYTE>(p >> 8));
      raw.push_back(static_cast<BYTE>(p));
      raw.push_back(static_cast<BYTE>(p >> 24));
    }
  }
  // The two-byte zlib header. Read as one big-endian number it must divide by 31: 0x7801 is 30721
  // = 31 * 991.
  Bytes z = {0x78, 0x01};
  size_t pos = 0;
  // A stored block holds at most 65535 bytes, so longer data is split. The body runs before the
  // test so that empty data still yields one final block, which the format requires.
  do {
    const size_t n = std::min<size_t>(raw.size() - pos, 65535);
    // The first byte marks the last block with 1; its other bits, zero, say "stored". The length
    // and its complement follow: 9 bytes of data give 01 09 00 F6 FF.
    z.push_back(pos + n == raw.size() ? 1 : 0);
    Put16Le(z, static_cast<unsigned>(n));
    Put16Le(z, static_cast<unsigned>(~n & 0xFFFF));
    z.insert(z.end(), raw.begin() + static_cast<long>(pos), raw.begin() + static_cast<long>(pos + n));
    pos += n;
  } while (pos < raw.size());
  // Adler-32 of the uncompressed bytes, which ends a zlib stream. a starts at 1, not 0, and b sums
  // the successive values of a, so the order of the bytes counts as well. It is stored big-endian,
  // unlike the block lengths above.
  std::uint32_t a = 1, b = 0;
  for (BYTE v : raw) {
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  Put32Be(z, (b << 16) | a);
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  Bytes ihdr;
  Put32Be(ihdr, static_cast<std::uint32_t>(w));
  Put32Be(ihdr, static_cast<std::uint32_t>(h));
  // 8 bits per sample and colour type 6 (RGBA), then the standard compression and filter methods
  // and no interlacing. The order in which raw is filled above depends on these values.
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
  PngChunk(png, "IHDR", ihdr);
  PngChunk(png, "IDAT", z);
  PngChunk(png, "IEND", {});
  return png;
}

// 24-bit bottom-up BMP.
Bytes MakeBmp(int w, int h, const std::vector<std::uint32_t>& rgb) {
  // BMP rows are padded to a multiple of four bytes: width 3 needs 9 bytes and takes 12, width 1
  // needs 3 and takes 4.
  const int stride = (w * 3 + 3) & ~3;
  Bytes out = {'B', 'M'};
  // The pixels start at 54, after the 14-byte file header and the 40-byte info header. The
  // positive height written below is what marks the rows as bottom-up.
  Put32Le(out, static_cast<std::uint32_t>(54 + stride * h));
  Put32Le(out, 0);
  Put32Le(out, 54);
  Put32Le(out, 40);
  Put32Le(out, static_cast<std::uint32_t>(w));
  Put32Le(out, static_cast<std::uint32_t>(h));
  Put16Le(out, 1);
  Put16Le(out, 24);
  // No compression, and zero for the image size, both resolutions and both colour counts. These 24
  // bytes complete the 40-byte header.
  for (int i = 0; i < 6; ++i) Put32Le(out, 0);
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p = rgb[static_cast<size_t>(y) * w + x];
      out.push_back(static_cast<BYTE>(p));
      out.push_back(static_cast<BYTE>(p >> 8));
      out.push_back(static_cast<BYTE>(p >> 16));
    }
    for (int k = w * 3; k < stride; ++k) out.push_back(0);
  }
  return out;
}

// A BMP with the 12-byte (core) header: w x h at 24 bits, black.
Bytes MakeCoreBmp(int w, int h) {
  const int stride = (w * 3 + 3) & ~3;
  Bytes out = {'B', 'M'};
  Put32Le(out, static_cast<std::uint32_t>(26 + stride * h));
  Put32Le(out, 0);
  Put32Le(out, 26);
  Put32Le(out, 12);
  // The core header has 16-bit sizes, so w and h must stay below 65536. It also has no compression
  // or colour count fields, which is why the pixels already start at 14 + 12 = 26.
  Put16Le(out, static_cast<unsigned>(w));
  Put16Le(out, static_cast<unsigned>(h));
  Put16Le(out, 1);
  Put16Le(out, 24);
  // resize fills the new bytes with zero, which makes the pixels black and the row padding valid.
  out.resize(out.size() + static_cast<size_t>(stride) * h);
  return out;
}

// A 5x3 BMP at 8 bits whose header gives `colours` as its colour count and
// whose table holds `entries` colours: entry i is grey i; pixel (x, y) is
// entry x.
Bytes MakePaletteBmp(std::uint32_t colours, unsigned entries) {
  // The pixels follow the entries really written, whatever count the header claims. With 4 entries
  // they start at 54 + 16 = 70, with 256 at 1078; the gap between header and pixels shows how many
  // colours the file can hold.
  const unsigned offBits = 54 + 4 * entries;
  Bytes out = {'B', 'M'};
  // Rows of 5 one-byte pixels are padded to 8 bytes, and there are 3 of them.
  Put32Le(out, offBits + 8 * 3);
  Put32Le(out, 0);
  Put32Le(out, offBits);
  Put32Le(out, 40);
  Put32Le(out, 5);
  Put32Le(out, 3);
  Put16Le(out, 1);
  Put16Le(out, 8);
  for (int i = 0; i < 4; ++i) Put32Le(out, 0);
  Put32Le(out, colours);
  Put32Le(out, 0);
  for (unsigned i = 0; i < entries; ++i) out.insert(out.end(), {BYTE(i), BYTE(i), BYTE(i), 0});
  for (int y = 0; y < 3; ++y) out.insert(out.end(), {0, 1, 2, 3, 4, 0, 0, 0});
  return out;
}

// An icon with one 2x2 32-bit entry (BGRA rows bottom-up, then the AND mask).
Bytes MakeIco(const std::vector<std::uint32_t>& argb) {
  Bytes image;
  Put32Le(image, 40);
  Put32Le(image, 2);
  Put32Le(image, 4);  // colour and mask heights together
  Put16Le(image, 1);
  Put16Le(image, 32);
  for (int i = 0; i < 6; ++i) Put32Le(image, 0);
  for (int y = 1; y >= 0; --y) {
    for (int x = 0; x < 2; ++x) Put32Le(image, argb[static_cast<size_t>(y) * 2 + x]);
  }
  // One bit per pixel, but each mask row is padded to four bytes, so two rows take two 32-bit
  // zeros. The whole image is 40 + 16 + 8 = 64 bytes.
  for (int i = 0; i < 2; ++i) Put32Le(image, 0);  // AND mask: all shown
  // A 6-byte directory header for one icon, then its 16-byte entry: 2 x 2, one plane, 32 bits, and
  // the size and offset written below. The image data therefore starts at 6 + 16 = 22.
  Bytes out = {0, 0, 1, 0, 1, 0, 2, 2, 0, 0, 1, 0, 32, 0};
  Put32Le(out, static_cast<std::uint32_t>(image.size()));
  Put32Le(out, 22);
  out.insert(out.end(), image.begin(), image.end());
  return out;
}

// A GIF over a 4-entry global table (red, green, blue, white) on a screen
// of sw x sh: frames of fw x fh at the top left, each given as one table
// index per pixel, with delays in 1/100 s. LZW data: a clear code before
// every pixel keeps every code 3 bits wide.
Bytes MakeGifFrames(int sw, int sh, int fw, int fh, const std::vector<std::vector<int>>& frames,
                    const std::vector<int>& delays, int loops) {
  Bytes out = {'G', 'I', 'F', '8', '9', 'a'};
  Put16Le(out, static_cast<unsigned>(sw));
  Put16Le(out, static_cast<unsigned>(sh));
  out.insert(out.end(), {0xF1, 0, 0});  // global table of 4 entries
  out.insert(out.end(), {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255});
  // The application extension that carries the loop count: an 11-byte identifier, then a 3-byte
  // block holding the number 1 and the count, then an empty block as its end.
  out.insert(out.end(), {0x21, 0xFF, 11});
  const char* app = "NETSCAPE2.0";
  out.insert(out.end(), app, app + 11);
  out.insert(out.end(), {3, 1});
  Put16Le(out, static_cast<unsigned>(loops));
  out.push_back(0);
  for (size_t f = 0; f < frames.size(); ++f) {
    // The graphic control block takes 8 bytes in all, with the image descriptor right behind it.
    // PlaceFrame finds frames by this layout, so a change here must be repeated there.
    out.insert(out.end(), {0x21, 0xF9, 4, 0x04});  // disposal: leave in place
    Put16Le(out, static_cast<unsigned>(delays[f]));
    out.insert(out.end(), {0, 0});
    out.push_back(0x2C);
    Put16Le(out, 0);
    Put16Le(out, 0);
    Put16Le(out, static_cast<unsigned>(fw));
    Put16Le(out, static_cast<unsigned>(fh));
    // No local colour table and no interlacing, so pixels index the global table in plain row
    // order. Indices must be 0 to 3.
    out.push_back(0);
    out.push_back(2);  // LZW minimum code size
    // With a minimum code size of 2, codes 0 to 3 are pixels, 4 clears the decoder's table and 5
    // ends the data. Without the clears the table would grow until codes became 4 bits wide, and
    // the fixed step of 3 below would no longer match.
    std::vector<int> codes;
    for (int index : frames[f]) {
      codes.push_back(4);  // clear
      codes.push_back(index);
    }
    codes.push_back(5);  // end
    Bytes packed;
    unsigned acc = 0;
    int bits = 0;
    // Codes are packed from the lowest bit up. The single pixel 3 gives the codes 4, 3, 5, which
    // make 4 + (3 << 3) + (5 << 6) = 0x15C: byte 0x5C is written as soon as 8 bits are there, and
    // the one bit left over becomes 0x01.
    for (int c : codes) {
      acc |= static_cast<unsigned>(c) << bits;
      bits += 3;
      while (bits >= 8) {
        packed.push_back(static_cast<BYTE>(acc));
        acc >>= 8;
        bits -= 8;
      }
    }
    if (bits > 0) packed.push_back(static_cast<BYTE>(acc));
    // GIF data travels in blocks of at most 255 bytes, each led by its length. A zero length ends
    // the data, so it is written only after the last block.
    for (size_t at = 0; at < packed.size(); at += 255) {
      const size_t n = std::min<size_t>(255, packed.size() - at);
      out.push_back(static_cast<BYTE>(n));
      out.insert(out.end(), packed.begin() + static_cast<long>(at), packed.begin() + static_cast<long>(at + n));
    }
    out.push_back(0);
  }
  out.push_back(0x3B);
  return out;
}

// 2x2 frames, each one colour of the table.
Bytes MakeGif(const std::vector<int>& colours, const std::vector<int>& delays, int loops) {
  std::vector<std::vector<int>> frames;
  for (int c : colours) frames.push_back(std::vector<int>(4, c));
  return MakeGifFrames(2, 2, 2, 2, frames, delays, loops);
}

// One white pixel on a screen of w x h.
Bytes MakeGifScreen(int w, int h) { return MakeGifFrames(w, h, 1, 1, {{3}}, {0}, 0); }

// `gif` with its frame number `frame` moved to (x, y) on the screen.
Bytes PlaceFrame(Bytes gif, int frame, unsigned x, unsigned y) {
  // Looks for a control block with an image descriptor 8 bytes on. The countdown of frame sits
  // last in the condition, so only full matches are counted: frame 1 passes over the first match
  // and stops at the second. The loop bound keeps gif[i + 12] inside the data.
  for (size_t i = 0; i + 13 <= gif.size(); ++i) {
    // graphic control block, then the image descriptor
    if (gif[i] != 0x21 || gif[i + 1] != 0xF9 || gif[i + 2] != 4 || gif[i + 8] != 0x2C || frame-- > 0) continue;
    gif[i + 9] = static_cast<BYTE>(x);
    gif[i + 10] = static_cast<BYTE>(x >> 8);
    gif[i + 11] = static_cast<BYTE>(y);
    gif[i + 12] = static_cast<BYTE>(y >> 8);
    return gif;
  }
  ADD_FAILURE() << "no such frame";
  return gif;
}

// A file of tests/platform/resources/image_faults (the reproducers of
// decoding faults, also seeds for the image fuzz target).
Bytes Reproducer(const char* name) {
  // A missing file is recorded as a failure and not just returned as empty bytes, because empty
  // input is refused by the decoder too and a test that expects a refusal could not tell the
  // difference.
  Bytes bytes;
  FILE* f = std::fopen((std::string(IMAGE_FAULTS_DIR) + "/" + name).c_str(), "rb");
  if (f == nullptr) {
    ADD_FAILURE() << "missing reproducer " << name;
    return bytes;
  }
  BYTE chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  std::fclose(f);
  return bytes;
}

// The caller owns the returned reference. The tests release it straight after constructing the
// picture and read pixels later, so a picture must not depend on the caller keeping the stream
// alive.
IStream* StreamOf(const Bytes& bytes) { return SHCreateMemStream(bytes.data(), static_cast<UINT>(bytes.size())); }

// A failed read is reported but does not end the test; the value returned is then that of a
// default Color.
ARGB Px(Bitmap& b, int x, int y) {
  Color c;
  EXPECT_EQ(b.GetPixel(x, y, &c), Ok);
  return c.GetValue();
}

// A 3x3 picture of nine colours: the nine-grid source.
const std::vector<std::uint32_t> kNine = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF,  //
                                          0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF,  //
                                          0xFF800000, 0xFF008000, 0xFF000080};

TEST(GdiplusDecode, PngFromStreamKeepsStraightAlpha) {
  // Half-transparent red tells the two forms apart: premultiplied, it would read back as about
  // 0x80800000.
  const Bytes png = MakePng(2, 1, {0x80FF0000, 0xFF00FF00});
  IStream* s = StreamOf(png);
  Bitmap bitmap(s);
  s->Release();
  ASSERT_EQ(bitmap.GetLastStatus(), Ok);
  EXPECT_EQ(bitmap.GetWidth(), 2u);
  EXPECT_EQ(bitmap.GetHeight(), 1u);
  EXPECT_EQ(Px(bitmap, 0, 0), 0x80FF0000u);  // straight, not premultiplied
  EXPECT_EQ(Px(bitmap, 1, 0), 0xFF00FF00u);
  GUID format;
  ASSERT_EQ(bitmap.GetRawFormat(&format), Ok);
  EXPECT_TRUE(IsEqualGUID(format, ImageFormatPNG));
}

TEST(GdiplusDecode, ImageFromHGlobalStreamAndFromFile) {
  const Bytes bmp = MakeBmp(3, 3, kNine);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bmp.size());
  std::memcpy(GlobalLock(block), bmp.data(), bmp.size());
  GlobalUnlock(block);
  IStream* s = nullptr;
  // TRUE hands the memory block to the stream, which frees it on its last release; the test must
  // not call GlobalFree itself.
  ASSERT_EQ(CreateStreamOnHGlobal(block, TRUE, &s), S_OK);
  Image* image = Image::FromStream(s);
  s->Release();
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->GetLastStatus(), Ok);
  EXPECT_EQ(image->GetWidth(), 3u);
  Bitmap target(3, 3);
  // The temporary Graphics is destroyed at the end of this statement, so drawing is finished
  // before Px reads the target.
  Graphics(&target).DrawImage(image, 0, 0);
  EXPECT_EQ(Px(target, 0, 0), 0xFFFF0000u);  // bottom-up file, top row first
  EXPECT_EQ(Px(target, 2, 2), 0xFF000080u);
  delete image;

  // mkdtemp replaces the X characters in place, so this must be a writable array and not a pointer
  // to a literal.
  char dir[] = "/tmp/gdiplus_image_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  // Written as Pic.png but opened below as PIC.PNG, so the load succeeds only if the lookup
  // ignores case.
  const std::string path = std::string(dir) + "/Pic.png";
  FILE* f = std::fopen(path.c_str(), "wb");
  const Bytes png = MakePng(1, 1, {0xFF123456});
  std::fwrite(png.data(), 1, png.size(), f);
  std::fclose(f);
  // Windows form and other case, as the program names files.
  std::u16string windowsPath = platform::ToWindowsPath(std::string(dir) + "/PIC.PNG");
  Bitmap fromFile(windowsPath.c_str());
  ASSERT_EQ(fromFile.GetLastStatus(), Ok);
  EXPECT_EQ(Px(fromFile, 0, 0), 0xFF123456u);
  Bitmap missing(platform::ToWindowsPath(std::string(dir) + "/none.png").c_str());
  EXPECT_EQ(missing.GetLastStatus(), FileNotFound);
  EXPECT_EQ(missing.GetWidth(), 0u);
  // The file goes first, since rmdir removes only an empty directory.
  std::remove(path.c_str());
  rmdir(dir);
}

// name becomes the last part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
struct CorruptCase {
  const char* name;
  Bytes bytes;
};

class Corrupt : public ::testing::TestWithParam<CorruptCase> {};

// A picture that fails to load is still an object that can be used: its size reads as zero, and
// drawing, cloning or reading it reports an error. The target is valid, so a failing DrawImage can
// be put down to the source.
TEST_P(Corrupt, FailsWithZeroSizeAndDrawsNothing) {
  IStream* s = StreamOf(GetParam().bytes);
  Bitmap bitmap(s);
  s->Release();
  EXPECT_NE(bitmap.GetLastStatus(), Ok);
  EXPECT_EQ(bitmap.GetWidth(), 0u);
  EXPECT_EQ(bitmap.GetHeight(), 0u);
  Bitmap target(2, 2);
  Graphics g(&target);
  EXPECT_NE(g.DrawImage(&bitmap, 0, 0), Ok);
  EXPECT_EQ(bitmap.Clone(), nullptr);
  Color c;
  EXPECT_NE(bitmap.GetPixel(0, 0, &c), Ok);
}

// The smaller of the two sizes is taken, so a keep beyond the end leaves the bytes as they are and
// does not append zeros.
Bytes Truncated(Bytes b, size_t keep) {
  b.resize(std::min(keep, b.size()));
  return b;
}

// Inverting all eight bits guarantees that the byte changes. at must lie inside b.
Bytes Flipped(Bytes b, size_t at) {
  b[at] ^= 0xFF;
  return b;
}

// The cut positions follow from the layouts above. PNG: 60 falls inside the IDAT data, 12 bytes
// off the end remove exactly IEND, and byte 30 lies in the IHDR checksum, which covers 29 to 32.
// The GIF cut at 40 comes before the first frame. The BMP cut at 60 leaves 6 pixel bytes, the core
// BMP cut at 50 leaves 24. The icon entry claims 0xFFFF bytes at offset 22, where the file ends.
// For the pixel limit the division rounds down and one row is added, so the product always exceeds
// it.
INSTANTIATE_TEST_SUITE_P(
    Table, Corrupt,
    ::testing::Values(CorruptCase{"Empty", {}}, CorruptCase{"Garbage", Bytes{'h', 'e', 'l', 'l', 'o'}},
                      CorruptCase{"PngTruncated", Truncated(MakePng(8, 8, std::vector<std::uint32_t>(64, 0xFF00FF00)), 60)},
                      CorruptCase{"PngNoEnd", Truncated(MakePng(2, 2, std::vector<std::uint32_t>(4, 0xFF00FF00)),
                                                        MakePng(2, 2, std::vector<std::uint32_t>(4, 0xFF00FF00)).size() - 12)},
                      CorruptCase{"PngBadCrc", Flipped(MakePng(2, 2, std::vector<std::uint32_t>(4, 0xFF00FF00)), 30)},
                      CorruptCase{"JpegHeaderOnly", Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0}},
                      CorruptCase{"GifTruncated", Truncated(MakeGif({0, 1}, {10, 20}, 0), 40)},
                      CorruptCase{"BmpTruncated", Truncated(MakeBmp(3, 3, kNine), 60)},
                      CorruptCase{"IcoNoImages", Bytes{0, 0, 1, 0, 0, 0}},
                      CorruptCase{"IcoEntryPastEnd", Bytes{0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0,
                                                           0xFF, 0xFF, 0, 0, 22, 0, 0, 0}},
                      // Header-size fields the structure check read past the end with.
                      CorruptCase{"BmpHeaderSize19", Reproducer("bmp_header_size_19.bmp")},
                      CorruptCase{"BmpHeaderSizeFFFFFFFF", Reproducer("bmp_header_size_ffffffff.bmp")},
                      // The short header skipped the truncation check.
                      CorruptCase{"BmpCoreHeaderTruncated", Truncated(MakeCoreBmp(64, 64), 50)},
                      CorruptCase{"BmpCoreHeader24577x17737", Reproducer("bmp_core_header_24577x17737.bmp")},
                      // Sizes past the limits, whatever the data holds.
                      CorruptCase{"GifScreen65535x65535", Reproducer("gif_screen_65535x65535.gif")},
                      CorruptCase{"GifFrame65535x65535", Reproducer("gif_frame_65535x65535.gif")},
                      CorruptCase{"JpegHuge", Reproducer("jpeg_65535x65535_no_scan_data.jpg")},
                      CorruptCase{"GifWiderThanTheLimit", MakeGifScreen(platform::kMaxImageSide + 1, 1)},
                      CorruptCase{"GifMorePixelsThanTheLimit",
                                  MakeGifScreen(8192, platform::kMaxImagePixels / 8192 + 1)},
                      CorruptCase{"PngWiderThanTheLimit",
                                  MakePng(platform::kMaxImageSide + 1, 1,
                                          std::vector<std::uint32_t>(platform::kMaxImageSide + 1, 0xFF00FF00))},
                      CorruptCase{"BmpTallerThanTheLimit",
                                  MakeBmp(1, platform::kMaxImageSide + 1,
                                          std::vector<std::uint32_t>(platform::kMaxImageSide + 1, 0xFF00FF00))}),
    [](const auto& info) { return std::string(info.param.name); });

// The counterpart to the over-limit cases of Corrupt: a side of exactly kMaxImageSide must load,
// one more must not. The small core-header BMP shows that this header is accepted when its pixels
// are complete.
TEST(GdiplusDecode, PicturesAtTheLimitsStillLoad) {
  const struct {
    const char* name;
    Bytes bytes;
    UINT width, height;
  } cases[] = {
      {"png", MakePng(platform::kMaxImageSide, 1, std::vector<std::uint32_t>(platform::kMaxImageSide, 0xFF00FF00)),
       platform::kMaxImageSide, 1},
      {"gif", MakeGifScreen(2, platform::kMaxImageSide), 2, platform::kMaxImageSide},
      {"bmp", MakeCoreBmp(3, 2), 3, 2},
  };
  for (const auto& c : cases) {
    IStream* s = StreamOf(c.bytes);
    Bitmap bitmap(s);
    s->Release();
    ASSERT_EQ(bitmap.GetLastStatus(), Ok) << c.name;
    EXPECT_EQ(bitmap.GetWidth(), c.width) << c.name;
    EXPECT_EQ(bitmap.GetHeight(), c.height) << c.name;
  }
}

// The loader sizes its colour table from the header's count before reading
// it: a count of 0xFFFFFFFF had it reallocate gigabytes.
TEST(GdiplusDecode, BmpColourTableMustBeInTheFile) {
  // An 8-bit pixel can address 256 colours, so 257 is refused. A count of 16 needs 64 bytes of
  // table, but only 16 lie before the pixels. A count of 0 stands for the full 256. Five colours
  // are enough because the pixels use entries 0 to 4.
  const struct {
    const char* name;
    Bytes bytes;
    bool loads;
  } cases[] = {
      {"count 0xFFFFFFFF", MakePaletteBmp(0xFFFFFFFF, 256), false},
      {"count 257 at 8 bits", MakePaletteBmp(257, 256), false},
      {"count 16, 4 colours before the pixels", MakePaletteBmp(16, 4), false},
      {"count 0, the whole table", MakePaletteBmp(0, 256), true},
      {"count 5, 5 colours", MakePaletteBmp(5, 5), true},
  };
  for (const auto& c : cases) {
    IStream* s = StreamOf(c.bytes);
    // Only the constructor runs while stderr is captured, so the log holds what loading wrote. A
    // refusal must produce exactly one line.
    testing::internal::CaptureStderr();
    Bitmap bitmap(s);
    const std::string log = testing::internal::GetCapturedStderr();
    s->Release();
    if (!c.loads) {
      EXPECT_EQ(bitmap.GetLastStatus(), OutOfMemory) << c.name;
      EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << c.name << ": " << log;
      continue;
    }
    ASSERT_EQ(bitmap.GetLastStatus(), Ok) << c.name;
    EXPECT_EQ(bitmap.GetWidth(), 5u) << c.name;
    // Column 4 is entry 4, grey 4, and comes out opaque although the fourth byte of the table
    // entry is 0.
    EXPECT_EQ(Px(bitmap, 4, 1), 0xFF040404u) << c.name;
  }
}

TEST(GdiplusDecode, RefusalIsLogged) {
  IStream* s = StreamOf(Reproducer("gif_screen_65535x65535.gif"));
  testing::internal::CaptureStderr();
  Bitmap bitmap(s);
  const std::string log = testing::internal::GetCapturedStderr();
  s->Release();
  EXPECT_EQ(bitmap.GetLastStatus(), OutOfMemory);
  EXPECT_NE(log.find("GDI+: image refused: 65535 x 65535 pixels"), std::string::npos) << log;
}

TEST(GdiplusDecode, IconEntryWithAlpha) {
  const Bytes ico = MakeIco({0xFFFF0000, 0x00000000, 0x8000FF00, 0xFF0000FF});
  IStream* s = StreamOf(ico);
  Bitmap icon(s);
  s->Release();
  ASSERT_EQ(icon.GetLastStatus(), Ok);
  ASSERT_EQ(icon.GetWidth(), 2u);
  EXPECT_EQ(Px(icon, 0, 0), 0xFFFF0000u);
  // Only alpha is compared here: the colour of a fully transparent pixel is not visible and may
  // differ.
  EXPECT_EQ(Color(Px(icon, 1, 0)).GetA(), 0);
  EXPECT_EQ(Color(Px(icon, 0, 1)).GetA(), 0x80);
  EXPECT_EQ(Px(icon, 1, 1), 0xFF0000FFu);
}

TEST(GdiplusGif, FrameCountDelaysAndFrames) {
  const Bytes gif = MakeGif({0, 1, 2}, {10, 25, 7}, 0);
  IStream* s = StreamOf(gif);
  Image image(s);
  s->Release();
  ASSERT_EQ(image.GetLastStatus(), Ok);
  ASSERT_EQ(image.GetFrameDimensionsCount(), 1u);
  GUID dim;
  ASSERT_EQ(image.GetFrameDimensionsList(&dim, 1), Ok);
  EXPECT_TRUE(IsEqualGUID(dim, FrameDimensionTime));
  ASSERT_EQ(image.GetFrameCount(&FrameDimensionTime), 3u);

  const UINT size = image.GetPropertyItemSize(PropertyTagFrameDelay);
  // One buffer takes the PropertyItem and the delays behind it, one LONG per frame. That is why
  // callers ask for the size first, allocate that much and pass the same size on.
  ASSERT_EQ(size, sizeof(PropertyItem) + 3 * sizeof(LONG));
  std::vector<BYTE> buffer(size);
  auto* item = reinterpret_cast<PropertyItem*>(buffer.data());
  ASSERT_EQ(image.GetPropertyItem(PropertyTagFrameDelay, size, item), Ok);
  EXPECT_EQ(item->type, PropertyTagTypeLong);
  ASSERT_EQ(item->length, 3 * sizeof(LONG));
  const LONG* delays = static_cast<const LONG*>(item->value);
  EXPECT_EQ(delays[0], 10);
  EXPECT_EQ(delays[1], 25);
  EXPECT_EQ(delays[2], 7);
  // Even one byte too few is refused.
  EXPECT_EQ(image.GetPropertyItem(PropertyTagFrameDelay, size - 1, item), InvalidParameter);
  EXPECT_EQ(image.GetPropertyItemSize(0x1234), 0u);

  const ARGB expected[3] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
  for (UINT f = 0; f < 3; ++f) {
    ASSERT_EQ(image.SelectActiveFrame(&FrameDimensionTime, f), Ok);
    Bitmap target(2, 2);
    Graphics(&target).DrawImage(&image, 0, 0);
    EXPECT_EQ(Px(target, 1, 1), expected[f]) << "frame " << f;
  }
  // Frames are numbered 0 to 2, so 3 is the first invalid index.
  EXPECT_EQ(image.SelectActiveFrame(&FrameDimensionTime, 3), InvalidParameter);
}

TEST(GdiplusGif, ZeroDelaysStillGiveEveryFrame) {
  // The colours are not in table order, so showing a table colour by frame number would be
  // noticed. Zero delays must not cause frames to be merged or dropped.
  const Bytes gif = MakeGif({2, 1, 0, 3}, {0, 0, 0, 0}, 1);
  IStream* s = StreamOf(gif);
  Image image(s);
  s->Release();
  ASSERT_EQ(image.GetLastStatus(), Ok);
  ASSERT_EQ(image.GetFrameCount(&FrameDimensionTime), 4u);
  const ARGB expected[4] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFFFF};
  for (UINT f = 0; f < 4; ++f) {
    ASSERT_EQ(image.SelectActiveFrame(&FrameDimensionTime, f), Ok);
    Bitmap target(2, 2);
    Graphics(&target).DrawImage(&image, 0, 0);
    EXPECT_EQ(Px(target, 0, 0), expected[f]) << "frame " << f;
  }
  const UINT size = image.GetPropertyItemSize(PropertyTagLoopCount);
  ASSERT_GT(size, 0u);
  std::vector<BYTE> buffer(size);
  auto* item = reinterpret_cast<PropertyItem*>(buffer.data());
  ASSERT_EQ(image.GetPropertyItem(PropertyTagLoopCount, size, item), Ok);
  EXPECT_EQ(*static_cast<const SHORT*>(item->value), 1);
}

TEST(GdiplusGif, SingleFrameHasNoTimeDimension) {
  const Bytes gif = MakeGif({3}, {0}, 0);
  IStream* s = StreamOf(gif);
  Image image(s);
  s->Release();
  ASSERT_EQ(image.GetLastStatus(), Ok);
  // With one frame there is nothing to time: the count along the time dimension is 0, while the
  // page dimension still reports the one picture.
  EXPECT_EQ(image.GetFrameCount(&FrameDimensionTime), 0u);
  EXPECT_EQ(image.GetFrameCount(&FrameDimensionPage), 1u);
  EXPECT_EQ(image.GetPixelFormat(), 0x00030803);  // 8bpp indexed, as GDI+ reports GIFs
}

// 300 one-pixel frames on a 1000 x 1000 screen (frame f whitens pixel f, f):
// frames are composed when selected, in any order.
TEST(GdiplusGif, ManyFramesOnALargeScreen) {
  IStream* s = StreamOf(Reproducer("gif_300_frames_1000x1000.gif"));
  Image image(s);
  s->Release();
  ASSERT_EQ(image.GetLastStatus(), Ok);
  EXPECT_EQ(image.GetWidth(), 1000u);
  EXPECT_EQ(image.GetHeight(), 1000u);
  ASSERT_EQ(image.GetFrameCount(&FrameDimensionTime), 300u);
  const UINT size = image.GetPropertyItemSize(PropertyTagFrameDelay);
  ASSERT_EQ(size, sizeof(PropertyItem) + 300 * sizeof(LONG));
  std::vector<BYTE> buffer(size);
  auto* item = reinterpret_cast<PropertyItem*>(buffer.data());
  ASSERT_EQ(image.GetPropertyItem(PropertyTagFrameDelay, size, item), Ok);
  EXPECT_EQ(static_cast<const LONG*>(item->value)[299], 10);

  // Copies a single source pixel into a 1x1 target, which avoids drawing the whole million-pixel
  // screen for each check.
  auto white = [&](int x, int y) {
    Bitmap target(1, 1);
    Graphics(&target).DrawImage(&image, Rect(0, 0, 1, 1), x, y, 1, 1, UnitPixel);
    return Px(target, 0, 0) == 0xFFFFFFFFu;
  };
  // The order covers a jump to the last frame, a step back, a step to the next frame and a return
  // to the first. Earlier pixels stay in place, so after selecting frame 5 pixels (0, 0) and (5,
  // 5) are white and (6, 6) is not. A leftover from frame 299 would make (6, 6) white.
  for (UINT f : {299u, 5u, 6u, 0u}) {
    ASSERT_EQ(image.SelectActiveFrame(&FrameDimensionTime, f), Ok) << f;
    const int i = static_cast<int>(f);
    EXPECT_TRUE(white(0, 0)) << f;
    EXPECT_TRUE(white(i, i)) << f;
    EXPECT_FALSE(white(i + 1, i + 1)) << f;
  }
}

// A RotateFlip reaches frames composed later, and a clone selects its own
// frames: both match turning each frame after selecting it.
// Frames are composed only when selected, so a refusal must come at load.
TEST(GdiplusGif, FrameStartingPastTheScreenIsRefused) {
  // The screen has columns 0 to 5 and rows 0 to 3, so a frame at x = 6 or y = 4 starts on the
  // first position outside. Moving frame 1 as well as frame 0 shows that later frames are checked
  // during loading.
  const Bytes twoFrames = MakeGifFrames(6, 4, 2, 2, {std::vector<int>(4, 0), std::vector<int>(4, 1)}, {10, 10}, 0);
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"reproducer", Reproducer("gif_frame_outside_screen.gif")},
      {"right of the screen", PlaceFrame(twoFrames, 0, 8, 0)},
      {"at the right edge", PlaceFrame(twoFrames, 1, 6, 1)},
      {"below the screen", PlaceFrame(twoFrames, 1, 0, 4)},
  };
  for (const auto& c : cases) {
    IStream* s = StreamOf(c.bytes);
    testing::internal::CaptureStderr();
    Image image(s);
    const std::string log = testing::internal::GetCapturedStderr();
    s->Release();
    EXPECT_EQ(image.GetLastStatus(), OutOfMemory) << c.name;
    EXPECT_EQ(image.GetWidth(), 0u) << c.name;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << c.name << ": " << log;
    // Searching backwards from position 0 can match only at the start, so this tests that the log
    // line begins with the text.
    EXPECT_EQ(log.rfind("GDI+: image refused: ", 0), 0u) << c.name << ": " << log;
    const UINT frames = image.GetFrameCount(&FrameDimensionTime);
    // The results are ignored on purpose: selecting frames of a refused picture only has to
    // return.
    for (UINT f = 0; f < frames; ++f) image.SelectActiveFrame(&FrameDimensionTime, f);
  }
}

// The decoder clips a frame that only reaches past an edge; such files load.
TEST(GdiplusGif, FrameReachingPastTheScreenIsClipped) {
  // On the 3x3 screen the red frame at (2, 0) covers columns 2 and 3, and the blue one at (0, 2)
  // covers rows 2 and 3. Just column 2 and row 2 of them are visible.
  const Bytes twoFrames = MakeGifFrames(3, 3, 2, 2, {std::vector<int>(4, 0), std::vector<int>(4, 2)}, {10, 10}, 0);
  const Bytes gif = PlaceFrame(PlaceFrame(twoFrames, 0, 2, 0), 1, 0, 2);
  IStream* s = StreamOf(gif);
  Image image(s);
  s->Release();
  ASSERT_EQ(image.GetLastStatus(), Ok);
  EXPECT_EQ(image.GetWidth(), 3u);
  ASSERT_EQ(image.GetFrameCount(&FrameDimensionTime), 2u);
  ASSERT_EQ(image.SelectActiveFrame(&FrameDimensionTime, 1), Ok);
  Bitmap target(3, 3);
  Graphics(&target).DrawImage(&image, 0, 0);
  // Frame 1 is active here, yet red remains because the frames are marked to be left in place.
  EXPECT_EQ(Px(target, 2, 0), 0xFFFF0000u);  // the first frame's visible column
  EXPECT_EQ(Px(target, 1, 2), 0xFF0000FFu);  // the second frame's visible row
}

TEST(GdiplusGif, RotateFlipAndCloneReachEveryFrame) {
  // 3 x 2 frames, every pixel its own colour.
  const Bytes gif = MakeGifFrames(3, 2, 3, 2, {{0, 1, 2, 3, 0, 1}, {3, 2, 1, 0, 3, 2}}, {10, 10}, 0);
  // The caller deletes the returned Bitmap. EXPECT is used because the ASSERT macros return
  // without a value, which a lambda returning a pointer cannot do.
  auto load = [&] {
    IStream* s = StreamOf(gif);
    auto* image = new Bitmap(s);
    s->Release();
    EXPECT_EQ(image->GetLastStatus(), Ok);
    return image;
  };
  // Draws the active frame at its current size and lists its pixels row by row. Width and height
  // are not part of the list, so the size after turning is checked separately.
  auto pixels = [](Image& image) {
    std::vector<ARGB> out;
    Bitmap target(static_cast<INT>(image.GetWidth()), static_cast<INT>(image.GetHeight()));
    Graphics(&target).DrawImage(&image, 0, 0);
    for (INT y = 0; y < static_cast<INT>(image.GetHeight()); ++y) {
      for (INT x = 0; x < static_cast<INT>(image.GetWidth()); ++x) out.push_back(Px(target, x, y));
    }
    return out;
  };
  // The flips cancel out and leave a plain quarter turn clockwise: frame 0, with rows 0 1 2 and 3
  // 0 1, becomes 3 0, 0 1 and 1 2. A turn that is lost or applied twice to a frame changes that
  // result.
  const RotateFlipType turns[] = {Rotate90FlipX, Rotate180FlipNone, RotateNoneFlipY};
  Bitmap* early = load();
  for (RotateFlipType t : turns) ASSERT_EQ(early->RotateFlip(t), Ok);
  // Cloned while early still shows frame 0 and after the turns, so the clone must carry the turns
  // over but keep its own active frame when early moves on to frame 1.
  Image* clone = early->Clone();
  ASSERT_NE(clone, nullptr);
  ASSERT_EQ(clone->GetFrameCount(&FrameDimensionTime), 2u);
  ASSERT_EQ(early->SelectActiveFrame(&FrameDimensionTime, 1), Ok);

  // The reference: frame 1 is composed first and turned afterwards, so its result does not rely on
  // turns being remembered for later frames.
  Bitmap* late = load();
  ASSERT_EQ(late->SelectActiveFrame(&FrameDimensionTime, 1), Ok);
  for (RotateFlipType t : turns) ASSERT_EQ(late->RotateFlip(t), Ok);
  EXPECT_EQ(early->GetWidth(), 2u);
  EXPECT_EQ(early->GetHeight(), 3u);
  EXPECT_EQ(pixels(*early), pixels(*late));
  // The clone still shows frame 0 until it selects frame 1 itself.
  EXPECT_NE(pixels(*clone), pixels(*late));
  ASSERT_EQ(clone->SelectActiveFrame(&FrameDimensionTime, 1), Ok);
  EXPECT_EQ(pixels(*clone), pixels(*late));
  delete clone;
  delete early;
  delete late;
}

// Nine pieces of a 3x3 source into a 9x9 target: every corner stays one
// exact pixel, edges and centre stretch without borrowing neighbours.
TEST(GdiplusDrawImage, NineGridKeepsCornersAndCellsExact) {
  Bitmap source(3, 3);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 3; ++x) source.SetPixel(x, y, Color(kNine[static_cast<size_t>(y) * 3 + x]));
  }
  // The smoothing modes blend neighbouring pixels. Each piece is a single source pixel, so if
  // sampling reached outside the source rectangle, colours of the adjoining cells would show.
  for (InterpolationMode mode : {InterpolationModeNearestNeighbor, InterpolationModeBilinear,
                                 InterpolationModeHighQualityBicubic}) {
    Bitmap target(9, 9);
    Graphics g(&target);
    g.SetInterpolationMode(mode);
    const int dst[3][2] = {{0, 1}, {1, 7}, {8, 1}};  // start, size along each axis
    for (int row = 0; row < 3; ++row) {
      for (int col = 0; col < 3; ++col) {
        ASSERT_EQ(g.DrawImage(&source, Rect(dst[col][0], dst[row][0], dst[col][1], dst[row][1]), col, row, 1, 1,
                              UnitPixel),
                  Ok);
      }
    }
    for (int y = 0; y < 9; ++y) {
      for (int x = 0; x < 9; ++x) {
        // The inverse of dst: position 0 is the first cell, 8 the last, and 1 to 7 the stretched
        // middle.
        const int col = x == 0 ? 0 : x == 8 ? 2 : 1;
        const int row = y == 0 ? 0 : y == 8 ? 2 : 1;
        EXPECT_EQ(Px(target, x, y), kNine[static_cast<size_t>(row) * 3 + col]) << x << "," << y << " mode " << mode;
      }
    }
  }
}

TEST(GdiplusDrawImage, StretchedSourceRectangleStaysInsideItsCell) {
  Bitmap source(3, 1);
  source.SetPixel(0, 0, Color(0xFFFF0000));
  source.SetPixel(1, 0, Color(0xFF00FF00));
  source.SetPixel(2, 0, Color(0xFF0000FF));
  Bitmap target(30, 1);
  Graphics g(&target);
  g.SetInterpolationMode(InterpolationModeHighQualityBicubic);
  // Takes just the green middle pixel and stretches it 30 times. Red or blue at either end would
  // mean that the filter read beyond the given source rectangle.
  ASSERT_EQ(g.DrawImage(&source, RectF(0, 0, 30, 1), 1, 0, 1, 1, UnitPixel), Ok);
  for (int x = 0; x < 30; ++x) EXPECT_EQ(Px(target, x, 0), 0xFF00FF00u) << x;
}

TEST(GdiplusDrawImage, ColourMatrixScalesAlpha) {
  Bitmap source(2, 2);
  Graphics(&source).Clear(Color(0xFF2060A0));
  ImageAttributes attributes;
  // Rows are the incoming channels and columns the results, in the order red, green, blue, alpha
  // and offset. The 0.5 halves alpha, 255 to about 128, and the colours stay as they were because
  // pixels are read back straight.
  ColorMatrix m = {{{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, 0.5f, 0}, {0, 0, 0, 0, 1}}};
  ASSERT_EQ(attributes.SetColorMatrix(&m), Ok);
  Bitmap target(2, 2);
  Graphics g(&target);
  ASSERT_EQ(g.DrawImage(&source, Rect(0, 0, 2, 2), 0, 0, 2, 2, UnitPixel, &attributes), Ok);
  const Color c(Px(target, 1, 1));
  EXPECT_NEAR(c.GetA(), 128, 1);
  EXPECT_NEAR(c.GetR(), 0x20, 1);
  EXPECT_NEAR(c.GetG(), 0x60, 1);
  EXPECT_NEAR(c.GetB(), 0xA0, 1);

  // Over an opaque white background the half-transparent picture blends.
  Bitmap onWhite(2, 2);
  Graphics w(&onWhite);
  w.Clear(Color(0xFFFFFFFF));
  w.DrawImage(&source, Rect(0, 0, 2, 2), 0, 0, 2, 2, UnitPixel, &attributes);
  const Color b(Px(onWhite, 0, 0));
  EXPECT_EQ(b.GetA(), 255);
  // Half of 0x20 over half of white: (32 + 255) / 2 = 143.
  EXPECT_NEAR(b.GetR(), (0x20 + 0xFF) / 2, 2);

  // A matrix that moves red into blue and adds 0.2 to green.
  ColorMatrix swap = {{{0, 0, 1, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 1, 0}, {0, 0.2f, 0, 0, 1}}};
  // Red feeds only the blue column and the row for incoming blue is empty, so blue becomes 0x20
  // and red 0. The last row adds 0.2 * 255 = 51 to green.
  attributes.SetColorMatrix(&swap);
  Bitmap swapped(2, 2);
  Graphics(&swapped).DrawImage(&source, Rect(0, 0, 2, 2), 0, 0, 2, 2, UnitPixel, &attributes);
  const Color s(Px(swapped, 0, 0));
  EXPECT_EQ(s.GetR(), 0);
  EXPECT_NEAR(s.GetG(), 0x60 + 51, 1);
  EXPECT_NEAR(s.GetB(), 0x20, 1);
}

TEST(GdiplusDrawImage, ColourKeyMakesMatchingPixelsTransparent) {
  Bitmap source(2, 1);
  source.SetPixel(0, 0, Color(0xFFFF00FF));
  source.SetPixel(1, 0, Color(0xFF00FF00));
  ImageAttributes attributes;
  // The range is tested per channel with its ends included. The first pixel has red and blue 0xFF,
  // exactly the upper end, and green 0; the second fails on all three channels.
  ASSERT_EQ(attributes.SetColorKey(Color(0xFFF000F0), Color(0xFFFF00FF)), Ok);
  Bitmap target(2, 1);
  Graphics g(&target);
  g.Clear(Color(0xFF0000FF));
  g.DrawImage(&source, Rect(0, 0, 2, 1), 0, 0, 2, 1, UnitPixel, &attributes);
  EXPECT_EQ(Px(target, 0, 0), 0xFF0000FFu);  // keyed out: background shows
  EXPECT_EQ(Px(target, 1, 0), 0xFF00FF00u);
}

TEST(GdiplusDrawImage, UnscaledAtOffsetAndClipped) {
  Bitmap source(3, 3);
  Graphics(&source).Clear(Color(0xFFFF0000));
  Bitmap target(10, 10);
  Graphics g(&target);
  // The picture covers columns 3 to 5 and rows 4 to 6, and the clip ends before column 5. Pixel
  // (5, 5) is therefore cut off by the clip, while (2, 4) and (3, 7) lie outside the picture.
  // Untouched pixels of a new Bitmap read as 0.
  g.SetClip(Rect(0, 0, 5, 10));
  g.DrawImage(&source, 3, 4);
  EXPECT_EQ(Px(target, 3, 4), 0xFFFF0000u);
  EXPECT_EQ(Px(target, 4, 6), 0xFFFF0000u);
  EXPECT_EQ(Px(target, 5, 5), 0u);  // clipped
  EXPECT_EQ(Px(target, 2, 4), 0u);
  EXPECT_EQ(Px(target, 3, 7), 0u);
}

TEST(GdiplusBitmap, LockBitsGivesStraightOrPremultipliedAndWritesBack) {
  Bitmap b(2, 1);
  b.SetPixel(0, 0, Color(0x80FF0000));
  b.SetPixel(1, 0, Color(0xFF00FF00));
  BitmapData data;
  Rect all(0, 0, 2, 1);
  // Scan0 is meant to be used only until UnlockBits, so the pixels are read before it. Between the
  // two calls GetPixel is refused, and a second unlock without a lock is refused too.
  ASSERT_EQ(b.LockBits(&all, ImageLockModeRead, PixelFormat32bppARGB, &data), Ok);
  const auto* straight = static_cast<const std::uint32_t*>(data.Scan0);
  EXPECT_EQ(straight[0], 0x80FF0000u);
  Color c;
  EXPECT_EQ(b.GetPixel(0, 0, &c), WrongState);  // locked
  ASSERT_EQ(b.UnlockBits(&data), Ok);
  EXPECT_EQ(b.UnlockBits(&data), WrongState);

  ASSERT_EQ(b.LockBits(&all, ImageLockModeRead | ImageLockModeWrite, PixelFormat32bppPARGB, &data), Ok);
  auto* pre = static_cast<std::uint32_t*>(data.Scan0);
  EXPECT_EQ(pre[0] >> 24, 0x80u);
  // Premultiplied red is 0xFF * 0x80 / 0xFF = 0x80; the tolerance of 1 allows for rounding.
  EXPECT_NEAR(static_cast<int>((pre[0] >> 16) & 0xFF), 0x80, 1);
  // The change has to reach the bitmap on unlock and be converted back: green 0x40 at alpha 0x40
  // is full green, hence 0x4000FF00.
  pre[1] = 0x40004000;  // premultiplied quarter-alpha green
  ASSERT_EQ(b.UnlockBits(&data), Ok);
  EXPECT_EQ(Px(b, 1, 0), 0x4000FF00u);

  // Columns 1 and 2 of a bitmap two pixels wide: a rectangle partly outside is refused, not
  // clipped.
  Rect outside(1, 0, 2, 1);
  EXPECT_EQ(b.LockBits(&outside, ImageLockModeRead, PixelFormat32bppARGB, &data), InvalidParameter);
}

TEST(GdiplusBitmap, CloneAndGraphicsFromImageAreIndependent) {
  Bitmap b(4, 4);
  Graphics(&b).Clear(Color(0xFF00FF00));
  Bitmap* part = b.Clone(Rect(1, 1, 2, 2), PixelFormat32bppARGB);
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->GetWidth(), 2u);
  // Repainting the original after cloning shows that the part has pixels of its own. The caller
  // deletes the part.
  Graphics(&b).Clear(Color(0xFFFF0000));
  EXPECT_EQ(Px(*part, 0, 0), 0xFF00FF00u);
  delete part;
  // Starts inside the 4x4 bitmap but would need column and row 4, so no clone is made.
  EXPECT_EQ(b.Clone(Rect(3, 3, 2, 2), PixelFormat32bppARGB), nullptr);
}

TEST(GdiplusBrush, TextureBrushTilesItsPicture) {
  Bitmap tile(2, 1);
  tile.SetPixel(0, 0, Color(0xFFFF0000));
  tile.SetPixel(1, 0, Color(0xFF0000FF));
  TextureBrush brush(&tile);
  ASSERT_EQ(brush.GetLastStatus(), Ok);
  Bitmap target(6, 1);
  Graphics(&target).FillRectangle(&brush, 0, 0, 6, 1);
  // The two-pixel tile repeats three times from the left edge, so even columns are red and odd
  // ones blue.
  for (int x = 0; x < 6; ++x) EXPECT_EQ(Px(target, x, 0), x % 2 == 0 ? 0xFFFF0000u : 0xFF0000FFu) << x;
}

}  // namespace
