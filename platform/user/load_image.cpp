/*
 * Turns an icon or cursor resource into an icon handle. LoadImageW checks the request, settles the
 * size and finds the bytes; IconFromFile then picks one directory entry, repacks it as a file of
 * its own, decodes it and draws it at the final size with cairo. The directory entries point into
 * the resource bytes, so those must stay in place until the repacking is done. A failed step ends
 * the load with a null handle.
 */
#include "platform/user/load_image.h"

#include <cairo.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/base/lasterror.h"
#include "platform/base/resource.h"
#include "platform/gdi/dc_internal.h"
#include "platform/gdiplus/gdiplus_internal.h"

namespace {

// The system icon and cursor size (SM_CXICON, SM_CXCURSOR).
constexpr int kSystemSize = 32;
constexpr WORD kIconFile = 1;
constexpr WORD kCursorFile = 2;
constexpr size_t kDirectoryHeader = 6;
constexpr size_t kDirectoryEntry = 16;

// Built from single bytes, so the fields may lie at any address and the result does not depend on
// the machine's byte order.
WORD Le16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
DWORD Le32(const BYTE* p) {
  return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
         (static_cast<DWORD>(p[3]) << 24);
}
void PutLe16(BYTE* p, WORD v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
}
void PutLe32(BYTE* p, DWORD v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}

struct DirectoryEntry {
  int width = 0;
  int height = 0;
  WORD hotspotX = 0;  // cursors; the planes word of an icon
  WORD hotspotY = 0;  // cursors; the bit count of an icon
  DWORD size = 0;
  DWORD offset = 0;
  // Points into the caller's bytes and owns nothing; SingleIconFile copies from it.
  const BYTE* raw = nullptr;
};

// The entries of an .ico or .cur file whose pictures lie within the bytes.
bool ReadDirectory(const BYTE* data, size_t size, WORD fileType, std::vector<DirectoryEntry>& entries) {
  if (size < kDirectoryHeader || Le16(data) != 0 || Le16(data + 2) != fileType) return false;
  const WORD count = Le16(data + 4);
  // The whole table must fit before any entry is read: two entries need 6 + 16 * 2 = 38 bytes.
  if (count == 0 || kDirectoryHeader + kDirectoryEntry * count > size) return false;
  for (WORD i = 0; i < count; ++i) {
    const BYTE* e = data + kDirectoryHeader + kDirectoryEntry * i;
    DirectoryEntry entry;
    // One byte cannot hold 256, so the format writes it as 0.
    entry.width = e[0] == 0 ? 256 : e[0];
    entry.height = e[1] == 0 ? 256 : e[1];
    entry.hotspotX = Le16(e + 4);
    entry.hotspotY = Le16(e + 6);
    entry.size = Le32(e + 8);
    entry.offset = Le32(e + 12);
    entry.raw = e;
    // The offset is tested first, so that `size - entry.offset` cannot wrap below zero. One bad
    // entry rejects the whole file.
    if (entry.offset > size || entry.size > size - entry.offset || entry.size == 0) return false;
    entries.push_back(entry);
  }
  return true;
}

// The entry nearest the asked size (the largest when none is asked).
const DirectoryEntry& Nearest(const std::vector<DirectoryEntry>& entries, int cx, int cy) {
  // Needs at least one entry; ReadDirectory refuses a count of 0.
  const DirectoryEntry* best = &entries.front();
  for (const DirectoryEntry& e : entries) {
    if (cx <= 0 && cy <= 0) {
      if (e.width * e.height > best->width * best->height) best = &e;
      continue;
    }
    // The distance is the sum of both differences: for 40 x 40, a 32 x 32 entry and a 48 x 48
    // entry both score 16. The strict comparison below then keeps the one listed first.
    const long distance = std::labs(static_cast<long>(e.width) - cx) + std::labs(static_cast<long>(e.height) - cy);
    const long bestDistance =
        std::labs(static_cast<long>(best->width) - cx) + std::labs(static_cast<long>(best->height) - cy);
    if (distance < bestDistance) best = &e;
  }
  return *best;
}

// One entry as a one-picture .ico file, which the decoder reads.
std::vector<BYTE> SingleIconFile(const BYTE* data, const DirectoryEntry& entry) {
  std::vector<BYTE> file(kDirectoryHeader + kDirectoryEntry + entry.size);
  PutLe16(file.data(), 0);
  PutLe16(file.data() + 2, kIconFile);
  PutLe16(file.data() + 4, 1);
  BYTE* e = file.data() + kDirectoryHeader;
  // Takes over width, height, colour count and the reserved byte; the last four of the eight bytes
  // are overwritten next.
  std::memcpy(e, entry.raw, 8);
  // A cursor's hot spot words stand where an icon has planes and bit count.
  PutLe16(e + 4, 1);
  PutLe16(e + 6, 32);
  PutLe32(e + 8, entry.size);
  // The picture follows the single entry directly, at 6 + 16 = 22, wherever it stood in the source
  // file.
  PutLe32(e + 12, static_cast<DWORD>(kDirectoryHeader + kDirectoryEntry));
  std::memcpy(file.data() + kDirectoryHeader + kDirectoryEntry, data + entry.offset, entry.size);
  return file;
}

HICON IconFromFile(const BYTE* data, size_t size, bool cursor, int cx, int cy) {
  std::vector<DirectoryEntry> entries;
  if (!ReadDirectory(data, size, cursor ? kCursorFile : kIconFile, entries)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  const DirectoryEntry& entry = Nearest(entries, cx, cy);
  const std::vector<BYTE> single = SingleIconFile(data, entry);
  Gdiplus::Status status = Gdiplus::Ok;
  std::unique_ptr<platform::GdipImage> image(platform::DecodeImage(single.data(), single.size(), &status));
  if (!image || !image->Current()) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  const int width = image->Width();
  const int height = image->Height();
  // Both sizes are divisors below, in the scale and in the hot spot.
  if (width <= 0 || height <= 0) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  // A side that was not asked for keeps the decoded size, each side on its own.
  const int outWidth = cx > 0 ? cx : width;
  const int outHeight = cy > 0 ? cy : height;
  cairo_surface_t* scaled = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, outWidth, outHeight);
  cairo_t* cr = cairo_create(scaled);
  // Must come before the source is set: cairo fixes a source to the transformation in force at
  // that moment.
  cairo_scale(cr, static_cast<double>(outWidth) / width, static_cast<double>(outHeight) / height);
  cairo_set_source_surface(cr, image->Current(), 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  // Replaces the pixels, alpha included, instead of blending them.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  // Finishes pending drawing before the pixels are read directly.
  cairo_surface_flush(scaled);
  DWORD hotX = 0;
  DWORD hotY = 0;
  if (cursor) {
    // Scaled from the decoded size and rounded down: 5 in a 32 wide picture drawn 48 wide gives 5
    // * 48 / 32 = 7. The wide type keeps the product from overflowing.
    hotX = static_cast<DWORD>(static_cast<long long>(entry.hotspotX) * outWidth / width);
    hotY = static_cast<DWORD>(static_cast<long long>(entry.hotspotY) * outHeight / height);
  }
  HICON icon = nullptr;
  // One check covers the drawing surface, since cairo calls on a failed surface do nothing.
  if (cairo_surface_status(scaled) == CAIRO_STATUS_SUCCESS)
    icon = platform::gdi::CreateIconFromPixels(
        outWidth, outHeight, reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(scaled)),
        cairo_image_surface_get_stride(scaled), !cursor, hotX, hotY);
  cairo_surface_destroy(scaled);
  return icon;
}

}  // namespace

HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags) {
  if ((type != IMAGE_ICON && type != IMAGE_CURSOR) || (flags & LR_LOADFROMFILE) || !instance) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  if (cx < 0 || cy < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (flags & LR_DEFAULTSIZE) {
    // Fills in only a side left at 0; a size given by the caller stands.
    if (cx == 0) cx = kSystemSize;
    if (cy == 0) cy = kSystemSize;
  }
  const bool cursor = type == IMAGE_CURSOR;
  HMODULE module = reinterpret_cast<HMODULE>(instance);
  HRSRC found = FindResourceW(module, name, cursor ? RT_CURSOR : RT_ICON);
  if (!found) return nullptr;
  const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
  const DWORD size = SizeofResource(module, found);
  if (!bytes || size == 0) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  return IconFromFile(bytes, size, cursor, cx, cy);
}
