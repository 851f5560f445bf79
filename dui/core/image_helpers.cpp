/*
 * Decodes pictures from files, program resources, memory blocks or streams into GDI+ images, GDI
 * bitmaps and icons. File and resource data is first copied into a byte vector, then StreamOver
 * wraps a second copy in an IStream for GDI+ to decode. A missing resource becomes an empty
 * vector, which StreamOver refuses, so it ends as an ordinary FALSE. GDI+ must already be started
 * when a decoding function is called.
 */
#include "dui/core/image_helpers.h"

#include <cstring>
#include <vector>

#include "platform/base/files.h"
#include "platform/base/globalmem.h"
#include "platform/base/module.h"
#include "platform/base/resource.h"
#include "platform/com/unknown.h"

using namespace Gdiplus;

namespace {

// The bytes of a program resource; empty when missing.
std::vector<BYTE> ResourceBytes(UINT id, LPCWSTR type) {
  // A null name means the module of the process executable, so resources held only in a DLL are
  // not found.
  HMODULE module = ::GetModuleHandleW(nullptr);
  HRSRC info = ::FindResourceW(module, MAKEINTRESOURCEW(id), type);
  if (!info) return {};
  HGLOBAL handle = ::LoadResource(module, info);
  const DWORD size = ::SizeofResource(module, info);
  const BYTE* data = handle ? static_cast<const BYTE*>(::LockResource(handle)) : nullptr;
  if (!data || size == 0) return {};
  // Resource memory belongs to the module and is not freed here; the copy gives callers a buffer
  // of their own.
  return std::vector<BYTE>(data, data + size);
}

// A stream over a movable copy of the bytes, freed when the stream goes.
IStream* StreamOver(const BYTE* data, SIZE_T length) {
  if (!data || length == 0) return nullptr;
  // CreateStreamOnHGlobal needs a movable block, and GHND also zeroes it, so bytes past length
  // from rounding up are zero.
  HGLOBAL memory = ::GlobalAlloc(GHND, length);
  if (!memory) return nullptr;
  void* target = ::GlobalLock(memory);
  if (!target) {
    ::GlobalFree(memory);
    return nullptr;
  }
  std::memcpy(target, data, length);
  ::GlobalUnlock(memory);
  IStream* stream = nullptr;
  // TRUE hands the block to the stream, which frees it on its last Release; after a failure the
  // block is still ours to free.
  if (FAILED(::CreateStreamOnHGlobal(memory, TRUE, &stream)) || !stream) {
    ::GlobalFree(memory);
    return nullptr;
  }
  return stream;
}

bool ReadWholeFile(LPCWSTR path, std::vector<BYTE>& bytes) {
  if (!path) return false;
  HANDLE file = ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  // Empty files and those of 1 GiB or more are refused: 1073741823 bytes pass, 1073741824 do not.
  // The bound also keeps the DWORD casts of the size lossless.
  bool ok = ::GetFileSizeEx(file, &size) && size.QuadPart > 0 && size.QuadPart < 0x40000000;
  if (ok) {
    bytes.resize(static_cast<std::size_t>(size.QuadPart));
    DWORD read = 0;
    // A short read counts as failure, though the vector then keeps its full size, so callers must
    // check the result before using it.
    ok = ::ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) && read == bytes.size();
  }
  ::CloseHandle(file);
  return ok;
}

BOOL BitmapFrom(const BYTE* data, SIZE_T length, CBitmap& bitmap, CSize& size) {
  // The old bitmap goes before decoding, so Attach meets an empty object and a failed load leaves
  // no bitmap and a zero size.
  bitmap.DeleteObject();
  size = CSize(0, 0);
  IStream* stream = StreamOver(data, length);
  if (!stream) return FALSE;
  Bitmap picture(stream);
  // GDI+ holds its own reference while the picture needs the stream, so ours can go at once, even
  // on the failure path.
  stream->Release();
  if (picture.GetLastStatus() != Ok) return FALSE;
  HBITMAP handle = nullptr;
  if (picture.GetHBITMAP(Color(0xFF000000), &handle) != Ok || !handle) return FALSE;
  bitmap.Attach(handle);
  size = CSize(static_cast<int>(picture.GetWidth()), static_cast<int>(picture.GetHeight()));
  return TRUE;
}

}  // namespace

BOOL LoadImageFromStream(IStream* stream, BOOL ecm, Image*& image) {
  image = nullptr;
  if (!stream) return FALSE;
  Image* loaded = Image::FromStream(stream, ecm);
  if (!loaded || loaded->GetLastStatus() != Ok) {
    // FromStream can return an object with a failed status, which must still be deleted; deleting
    // null does nothing.
    delete loaded;
    return FALSE;
  }
  // The caller owns the image and must delete it.
  image = loaded;
  return TRUE;
}

BOOL LoadImageFromMemory(const BYTE* data, DWORD length, BOOL ecm, Image*& image) {
  image = nullptr;
  IStream* stream = StreamOver(data, length);
  if (!stream) return FALSE;
  const BOOL ok = LoadImageFromStream(stream, ecm, image);
  stream->Release();
  return ok;
}

BOOL LoadImageFromResource(UINT id, LPCWSTR type, BOOL ecm, Image*& image) {
  image = nullptr;
  const std::vector<BYTE> bytes = ResourceBytes(id, type);
  return LoadImageFromMemory(bytes.data(), static_cast<DWORD>(bytes.size()), ecm, image);
}

BOOL LoadImageFromFile(LPCWSTR path, BOOL ecm, Image*& image) {
  image = nullptr;
  std::vector<BYTE> bytes;
  if (!ReadWholeFile(path, bytes)) return FALSE;
  return LoadImageFromMemory(bytes.data(), static_cast<DWORD>(bytes.size()), ecm, image);
}

BOOL LoadBitmapFile(LPCWSTR path, CBitmap& bitmap, CSize& size) {
  std::vector<BYTE> bytes;
  if (!ReadWholeFile(path, bytes)) {
    bitmap.DeleteObject();
    size = CSize(0, 0);
    return FALSE;
  }
  return BitmapFrom(bytes.data(), bytes.size(), bitmap, size);
}

BOOL LoadBitmapResource(UINT id, LPCWSTR type, CBitmap& bitmap, CSize& size) {
  const std::vector<BYTE> bytes = ResourceBytes(id, type);
  return BitmapFrom(bytes.data(), bytes.size(), bitmap, size);
}

BOOL LoadBitmapFromMemory(const BYTE* data, DWORD length, CBitmap& bitmap, CSize& size) {
  return BitmapFrom(data, length, bitmap, size);
}

BOOL GetFileIcon(LPCWSTR, HICON& icon) {
  icon = nullptr;
  return FALSE;
}

BOOL IconFromMemory(const BYTE* data, DWORD length, HICON& icon) {
  icon = nullptr;
  IStream* stream = StreamOver(data, length);
  if (!stream) return FALSE;
  Bitmap picture(stream);
  stream->Release();
  if (picture.GetLastStatus() != Ok) return FALSE;
  HICON made = nullptr;
  if (picture.GetHICON(&made) != Ok || !made) return FALSE;
  // The caller owns the icon and must release it with DestroyIcon.
  icon = made;
  return TRUE;
}

BOOL LoadIconResource(UINT id, HICON& icon) {
  const std::vector<BYTE> bytes = ResourceBytes(id, RT_ICON);
  return IconFromMemory(bytes.data(), static_cast<DWORD>(bytes.size()), icon);
}
