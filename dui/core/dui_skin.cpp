// Skin sources: the folder below the program folder, a ".ui" zip archive or
// a "UI" resource holding one, and the cache of unpacked archive items.
#include <cstring>
#include <vector>

#include "dui/core/dui_system.h"
#include "dui/core/dui_zip.h"
#include "dui/core/image_helpers.h"
#include "platform/base/files.h"
#include "platform/base/handles.h"
#include "platform/base/paths.h"
#include "platform/base/resource.h"
#include "platform/base/wstring.h"

namespace {

bool IsFile(const CString& path) {
  const DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Fills `bytes` with the whole file; an empty file succeeds with an empty vector. Sizes from
// 0xFFFFFFFF up are refused, as callers keep the size in a DWORD. After a failure the contents may
// be incomplete and must not be used.
bool ReadWholeFile(const CString& path, std::vector<BYTE>& bytes) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  bool ok = GetFileSizeEx(file, &size) && size.QuadPart >= 0 && size.QuadPart < 0xFFFFFFFFLL;
  if (ok) {
    bytes.resize(static_cast<std::size_t>(size.QuadPart));
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
      DWORD got = 0;
      // At most 1 MiB per call, so a file of 2.5 MiB takes at least three reads. A read of 0 bytes
      // before the expected end counts as a failure; otherwise the loop would not end.
      const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
      ok = ReadFile(file, bytes.data() + done, want, &got, nullptr) && got > 0;
      done += got;
    }
  }
  CloseHandle(file);
  return ok;
}

// True when `path` is already what PathCanonicalize makes of it: rooted
// (after an optional drive), "\" separators never doubled, no "." or ".."
// component. Skin names almost always are, and the check is a single pass.
bool IsCanonicalForm(const CString& path) {
  const int length = path.GetLength();
  if (length >= MAX_PATH) return false;
  const LPCWSTR text = path.GetString();
  int i = length >= 2 && text[1] == u':' ? 2 : 0;
  if (i == 2 && !((text[0] >= u'A' && text[0] <= u'Z') || (text[0] >= u'a' && text[0] <= u'z')))
    return false;
  if (i >= length || text[i] != u'\\') return false;
  int start = i + 1;  // of the current component
  for (int j = start; j <= length; ++j) {
    if (j < length && text[j] != u'\\' && text[j] != u'/') continue;
    if (j < length && text[j] == u'/') return false;
    // In "C:\a\" the component "a" ends at 4 and the empty one at 5 equals the length, so the path
    // passes. In "C:\" the empty component comes directly after the root and the answer is false,
    // which just sends the path to PathCanonicalize.
    const int size = j - start;
    // Empty only at the very end, after a single trailing separator.
    if (size == 0 && !(j == length && j > i + 1)) return false;
    if (text[start] == u'.' && (size == 1 || (size == 2 && text[start + 1] == u'.'))) return false;
    start = j + 1;
  }
  return true;
}

CString ArchiveName(LPCWSTR name) {
  CString key(name ? name : u"");
  key.Replace(u'\\', u'/');
  return key;
}

}  // namespace

// A drive mark is enough: "C:a.png" counts as absolute though it has no separator, so it is never
// appended to the program folder.
bool DuiSystem::IsAbsolutePath(const CString& path) {
  if (path.IsEmpty()) return false;
  return path[0] == u'\\' || path[0] == u'/' || (path.GetLength() >= 2 && path[1] == u':');
}

// Canonicalises first and compares afterwards: "C:\App\..\x" begins with "C:\App\" but becomes
// "C:\x" and fails. The folder must end with a separator, as GetExePath leaves it, or "C:\Apple\x"
// would count as below "C:\App". The folder is not below itself. `canonical` can be overwritten
// even when the answer is false.
bool DuiSystem::BelowFolder(const CString& folder, const CString& path, CString& canonical) {
  if (folder.IsEmpty()) return false;
  canonical = path;
  canonical.Replace(u'/', u'\\');
  if (!IsCanonicalForm(canonical) && !PathCanonicalize(canonical)) return false;
  return canonical.GetLength() > folder.GetLength() &&
         platform::EqualNoCase(canonical.Left(folder.GetLength()).Str(), folder.Str());
}

CString DuiSystem::FindOnDisk(LPCWSTR name, bool tryXmlFolder) const {
  if (!name || !*name) return CString();
  const CString wanted(name);
  CString canonical;
  // Only names below the program folder reach the disk: never the current
  // folder, never a path that climbs out of it.
  if (IsAbsolutePath(wanted))
    return BelowFolder(m_strExePath, wanted, canonical) && IsFile(canonical) ? canonical
                                                                              : CString();
  const CString& folder = m_strExePath;
  // For "a.xml" the tries are C:\App\a.xml and then, if asked for, C:\App\xml\a.xml; an absolute
  // name gets a single try.
  if (BelowFolder(folder, folder + wanted, canonical) && IsFile(canonical)) return canonical;
  if (tryXmlFolder && BelowFolder(folder, folder + u"xml\\" + wanted, canonical) &&
      IsFile(canonical))
    return canonical;
  return CString();
}

void DuiSystem::ClearTables() {
  m_mapCfgPool.clear();
  m_mapStylePool.clear();
  m_mapXmlPool.clear();
  m_mapSkinPool.clear();
  m_mapStringPool.clear();
  m_mapFontPool.clear();
}

// Frees the blocks LoadZipFile handed out, so pointers obtained from it, also those in a
// DuiSkinFile, must not be used afterwards.
void DuiSystem::FreeMemFiles() {
  m_mapMemFiles.clear();
  m_keptImages.Clear();
}

void DuiSystem::CloseSkinArchive() {
  if (m_hResourceZip) CloseZip(m_hResourceZip);
  // The null handle tells the other methods that no archive is open, and it makes a second call do
  // nothing.
  m_hResourceZip = nullptr;
}

bool DuiSystem::OpenSkinArchive(const BYTE* data, std::size_t size) {
  if (!data || size == 0 || size > 0xFFFFFFFFu) return false;
  m_hResourceZip = OpenZip(data, static_cast<unsigned int>(size), ZipKindMemory);
  return m_hResourceZip != nullptr;
}

// Rebuilds the tables from the source m_strResourceFile names: a ".ui" archive, a "UI" resource
// written as "res:" and its number, or a plain description. m_strExePath must be set by then.
// Tables and cache are emptied first, so a failed load leaves no entries of the former skin.
bool DuiSystem::LoadResourceXml() {
  ClearTables();
  FreeMemFiles();
  const CString path = m_strExePath + m_strResourceFile;
  CString document;
  if (path.Find(u".ui") >= 0) {
    if (GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES) {
      CloseSkinArchive();
      std::vector<BYTE> bytes;
      if (ReadWholeFile(path, bytes) && OpenSkinArchive(bytes.data(), bytes.size())) {
        // This names an archive item, but LoadResource looks on disk first, so an unpacked
        // xml\resource.xml in the program folder takes precedence over it.
        document = u"xml\\resource.xml";
      } else {
        LogEvent(4, u"DuiSystem::LoadResourceXml %s failed, not a readable zip archive",
                 path.GetString());
        return false;
      }
    } else {
      // Without the archive an unpacked skin of the program folder is read.
      if (FindOnDisk(u"xml\\resource.xml", true).IsEmpty())
        LogEvent(4, u"DuiSystem::LoadResourceXml %s failed, no such file", path.GetString());
      m_strResourceFile = u"xml\\resource.xml";
      document = m_strResourceFile;
    }
  } else if (m_strResourceFile.Left(4) == u"res:") {
    // "res:12" gives 12. Text that is no number gives 0, which skips the lookup and falls back to
    // the unpacked description.
    const int id = _wtoi(m_strResourceFile.Mid(4));
    HRSRC found = id != 0 ? FindResourceW(m_hInst, MAKEINTRESOURCEW(id), u"UI") : nullptr;
    if (found) {
      CloseSkinArchive();
      // The :: picks the Win32 function, which the member of the same name would otherwise hide.
      // Resource memory stays available while the module is loaded and needs no release.
      HGLOBAL loaded = ::LoadResource(m_hInst, found);
      const void* bytes = loaded ? LockResource(loaded) : nullptr;
      const DWORD size = SizeofResource(m_hInst, found);
      if (bytes && OpenSkinArchive(static_cast<const BYTE*>(bytes), size)) {
        document = u"xml\\resource.xml";
      } else {
        LogEvent(4, u"DuiSystem::LoadResourceXml %s failed, not a readable zip archive",
                 m_strResourceFile.GetString());
        return false;
      }
    } else {
      m_strResourceFile = u"xml\\resource.xml";
      document = m_strResourceFile;
    }
  } else {
    document = m_strResourceFile;
  }
  // A skin set is layered over the base: with the set "Blue" the base description is read first
  // and xml_Blue\resource.xml second, so its entries replace those of equal name. Only the second
  // result is returned.
  if (!m_strSkinSet.IsEmpty() && m_strSkinSet != u"VRK") {
    LoadResource(document, m_strCurStyle);
    document.Format(u"xml_%s\\resource.xml", m_strSkinSet.GetString());
  }
  // Taken after the base load, which may have settled on a default style; the set's description
  // then starts with that one.
  const CString style = m_strCurStyle;
  return LoadResource(document, style);
}

bool DuiSystem::ParseFromArchive(DuiXmlDocument& document, const CString& name) {
  DWORD size = 0;
  const BYTE* data = LoadZipFile(name, size);
  if (!data) return false;
  const DuiXmlParseResult result = document.LoadBuffer(data, size);
  if (!result)
    LogEvent(4, u"DuiSystem::LoadXmlFile %s failed, %S", ArchiveName(name).GetString(),
             result.Description());
  return static_cast<bool>(result);
}

// "xml:main" loses its prefix, has no ".xml" and is looked up among the declared files; an
// undeclared name is tried as it stands. The first place that has the file decides: the disk, the
// archive, then the archive's xml folder. A parse failure there is final.
bool DuiSystem::LoadXmlFile(DuiXmlDocument& document, LPCWSTR name) {
  CString file(name ? name : u"");
  if (file.Left(4) == u"xml:") file = file.Mid(4);
  if (file.Find(u".xml") < 0) {
    const CString declared = GetXmlFile(file);
    if (!declared.IsEmpty()) file = declared;
  }
  const CString disk = FindOnDisk(file, true);
  if (!disk.IsEmpty()) {
    const DuiXmlParseResult result = document.LoadFile(disk);
    if (!result)
      LogEvent(4, u"DuiSystem::LoadXmlFile %s failed, %S", disk.GetString(), result.Description());
    return static_cast<bool>(result);
  }
  if (m_hResourceZip) {
    if (ZipContains(file)) return ParseFromArchive(document, file);
    const CString inXml = CString(u"xml\\") + file;
    if (ZipContains(inXml)) return ParseFromArchive(document, inXml);
    LogEvent(4, u"DuiSystem::LoadXmlFile %s failed, not found xml in zip file", file.GetString());
    return false;
  }
  LogEvent(4, u"DuiSystem::LoadXmlFile %s failed, not found xml file", file.GetString());
  return false;
}

bool DuiSystem::ZipContains(LPCWSTR name) const {
  if (!m_hResourceZip || !name) return false;
  int index = -1;
  return FindZipItem(m_hResourceZip, ArchiveName(name), true, &index, nullptr) == ZipOk;
}

// The returned block belongs to m_mapMemFiles and lasts until FreeMemFiles; callers must not
// delete it. A failure gives null and size 0 and is not remembered, so the next call tries again.
const BYTE* DuiSystem::LoadZipFile(LPCWSTR name, DWORD& size) {
  size = 0;
  if (!m_hResourceZip || !name) return nullptr;
  const CString item = ArchiveName(name);
  CString key = item;
  // One key for all spellings: "Skins\A.png" and "skins/a.PNG" both become "skins/a.png" and share
  // a block.
  key.MakeLower();
  const auto cached = m_mapMemFiles.find(key);
  if (cached != m_mapMemFiles.end()) {
    size = cached->second.size;
    return cached->second.buffer.get();
  }
  int index = -1;
  ZipEntry entry{};
  if (FindZipItem(m_hResourceZip, item, true, &index, &entry) != ZipOk) {
    LogEvent(4, u"Load zip file %s failed, not found file", item.GetString());
    return nullptr;
  }
  if (entry.unc_size <= 0) {
    LogEvent(4, u"Load zip file %s failed, file is empty", item.GetString());
    return nullptr;
  }
  if (entry.unc_size > static_cast<long long>(kMaxZipItemSize)) {
    LogEvent(4, u"Load zip file %s failed, file too large", item.GetString());
    return nullptr;
  }
  const auto length = static_cast<DWORD>(entry.unc_size);
  MemFileInfo info;
  // Not cleared first: the item fills every byte before the closing zero.
  info.buffer.reset(new BYTE[length + 1]);
  info.buffer[length] = 0;
  info.size = length;
  // Anything but a complete item of exactly the declared length is refused:
  // a truncated or overlong item is a damaged archive, not a shorter file.
  if (UnzipItem(m_hResourceZip, index, info.buffer.get(), length, ZipKindMemory) != ZipOk) {
    LogEvent(4, u"Load zip file %s failed, could not unzip file", item.GetString());
    return nullptr;
  }
  size = length;
  // Taken before the move empties `info`. The move passes on ownership without relocating the
  // block, so the pointer stays good once the table holds it.
  const BYTE* bytes = info.buffer.get();
  m_mapMemFiles.emplace(key, std::move(info));
  return bytes;
}

// Looks on disk first, then in the archive under the name itself and under skins\. For a disk file
// only the path is filled in; for an archive item `data` points into the cache and is not owned by
// the result.
DuiSkinFile DuiSystem::FindSkinFile(LPCWSTR name) {
  DuiSkinFile found;
  if (!name || !*name) return found;
  found.diskPath = FindOnDisk(name, false);
  if (!found.diskPath.IsEmpty()) {
    found.source = DuiSkinFile::Disk;
    return found;
  }
  if (!m_hResourceZip) return found;
  CString item(name);
  if (!ZipContains(item)) {
    item = CString(u"skins\\") + name;
    if (!ZipContains(item)) return found;
  }
  found.data = LoadZipFile(item, found.size);
  if (found.data) found.source = DuiSkinFile::Archive;
  return found;
}

// Gives 1 for the disk, 2 for the archive and 0 for neither. Nothing is unpacked, so 2 does not
// promise that loading works: an empty item counts here, but LoadZipFile refuses it.
int DuiSystem::SkinFileExists(LPCWSTR name) {
  if (!name || !*name) return 0;
  if (!FindOnDisk(name, false).IsEmpty()) return 1;
  if (ZipContains(name) || ZipContains(CString(u"skins\\") + name)) return 2;
  return 0;
}

// The caller owns the buffer and frees it with delete[]. One byte more than `size` is allocated
// for a closing zero: 10 bytes of content take 11.
bool DuiSystem::LoadFileToBuffer(LPCWSTR name, BYTE*& buffer, DWORD& size) {
  buffer = nullptr;
  size = 0;
  const DuiSkinFile file = FindSkinFile(name);
  if (file.source == DuiSkinFile::Disk) {
    std::vector<BYTE> bytes;
    if (!ReadWholeFile(file.diskPath, bytes)) return false;
    buffer = new BYTE[bytes.size() + 1];
    // An empty vector may have a null data pointer, which memcpy must not be given. Archive items
    // need no such test, as LoadZipFile refuses empty ones.
    if (!bytes.empty()) std::memcpy(buffer, bytes.data(), bytes.size());
    buffer[bytes.size()] = 0;
    size = static_cast<DWORD>(bytes.size());
    return true;
  }
  if (file.source == DuiSkinFile::Archive) {
    buffer = new BYTE[file.size + 1];
    std::memcpy(buffer, file.data, file.size);
    buffer[file.size] = 0;
    size = file.size;
    return true;
  }
  return false;
}

bool DuiSystem::LoadImageFile(LPCWSTR name, Gdiplus::Image*& image, BOOL ecm) {
  image = nullptr;
  const DuiSkinFile file = FindSkinFile(name);
  if (file.source == DuiSkinFile::Disk) return LoadImageFromFile(file.diskPath, ecm, image);
  if (file.source == DuiSkinFile::Archive) return LoadImageFromMemory(file.data, file.size, ecm, image);
  return false;
}

// Unlike LoadImageFile, this passes the content through m_keptImages, which FreeMemFiles clears. A
// disk file is read again on every call.
bool DuiSystem::LoadKeptImageFile(LPCWSTR name, Gdiplus::Image*& image, BOOL ecm) {
  image = nullptr;
  const DuiSkinFile file = FindSkinFile(name);
  std::vector<BYTE> read;
  if (file.source == DuiSkinFile::Disk) {
    if (!ReadWholeFile(file.diskPath, read)) return false;
    image = m_keptImages.Copy(name, read.data(), static_cast<DWORD>(read.size()), ecm);
  } else if (file.source == DuiSkinFile::Archive) {
    image = m_keptImages.Copy(name, file.data, file.size, ecm);
  }
  return image != nullptr;
}

bool DuiSystem::LoadBitmapFile(LPCWSTR name, CBitmap& bitmap, CSize& size) {
  const DuiSkinFile file = FindSkinFile(name);
  if (file.source == DuiSkinFile::Disk) return ::LoadBitmapFile(file.diskPath, bitmap, size);
  if (file.source == DuiSkinFile::Archive) return LoadBitmapFromMemory(file.data, file.size, bitmap, size);
  return false;
}

bool DuiSystem::LoadIconFile(LPCWSTR name, HICON& icon) {
  icon = nullptr;
  const DuiSkinFile file = FindSkinFile(name);
  if (file.source == DuiSkinFile::Disk) {
    std::vector<BYTE> bytes;
    return ReadWholeFile(file.diskPath, bytes) && !bytes.empty() &&
           IconFromMemory(bytes.data(), static_cast<DWORD>(bytes.size()), icon);
  }
  if (file.source == DuiSkinFile::Archive) return IconFromMemory(file.data, file.size, icon);
  return false;
}
