#include "dui/core/dui_zip.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <minizip/unzip.h>
#include <zlib.h>

#include "platform/base/codepage.h"
#include "platform/base/files.h"
#include "platform/base/handles.h"
#include "platform/base/lasterror.h"
#include "platform/base/paths.h"
#include "platform/base/stdio_files.h"
#include "platform/base/systime.h"
#include "platform/base/utf.h"

struct HZIP__ {
  std::vector<unsigned char> bytes;
  unzFile unz = nullptr;
  struct Item {
    ZipEntry entry;
    unz64_file_pos pos;
    bool hostile;
    bool encrypted;
    uLong crc;  // as the central directory declares it
    // Where the item's stored or deflated bytes begin in `bytes`, found by
    // minizip's check of the local header on the first read.
    bool located;
    ZPOS64_T dataOffset;
    bool deflated;
    // What the local header must repeat, and where the central directory
    // says it lies (kNoOffset when that cannot be read directly).
    uLong method;
    unsigned long long packedSize, size;
    uLong nameLength;
    ZPOS64_T localOffset;
  };
  std::vector<Item> items;
  // Upper-cased "/" name -> first item of that name.
  std::unordered_map<std::u16string, int> byFoldedName;
  std::u16string baseFolder;  // current folder when opened, for file-name extraction
};

namespace {

std::mutex g_liveMutex;
std::set<HZIP> g_live;

bool IsLive(HZIP hz) {
  std::lock_guard lock(g_liveMutex);
  return hz && g_live.count(hz) != 0;
}

// minizip reads the archive through these, from the copy in memory.
struct MemoryStream {
  const unsigned char* data;
  ZPOS64_T size;
  ZPOS64_T pos;
};

voidpf ZCALLBACK MemOpen(voidpf opaque, const void*, int) {
  auto* archive = static_cast<HZIP>(opaque);
  return new MemoryStream{archive->bytes.data(), archive->bytes.size(), 0};
}

uLong ZCALLBACK MemRead(voidpf, voidpf stream, void* buf, uLong size) {
  auto* s = static_cast<MemoryStream*>(stream);
  const ZPOS64_T left = s->pos < s->size ? s->size - s->pos : 0;
  const uLong n = static_cast<uLong>(std::min<ZPOS64_T>(left, size));
  if (n) std::memcpy(buf, s->data + s->pos, n);
  s->pos += n;
  return n;
}

uLong ZCALLBACK MemWrite(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK MemTell(voidpf, voidpf stream) { return static_cast<MemoryStream*>(stream)->pos; }

long ZCALLBACK MemSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* s = static_cast<MemoryStream*>(stream);
  // minizip steps back over extra fields with a relative seek whose offset
  // is a negative number carried in the unsigned type, as fseeko takes it.
  const auto delta = static_cast<long long>(offset);
  long long base = 0;
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = static_cast<long long>(s->pos); break;
    case ZLIB_FILEFUNC_SEEK_END: base = static_cast<long long>(s->size); break;
    default: return -1;
  }
  if (delta > static_cast<long long>(s->size) || delta < -static_cast<long long>(s->size))
    return -1;
  const long long target = base + delta;
  if (target < 0 || target > static_cast<long long>(s->size)) return -1;
  s->pos = static_cast<ZPOS64_T>(target);
  return 0;
}

int ZCALLBACK MemClose(voidpf, voidpf stream) {
  delete static_cast<MemoryStream*>(stream);
  return 0;
}

int ZCALLBACK MemError(voidpf, voidpf) { return 0; }

std::u16string DecodeName(const std::string& raw, uLong flag) {
  std::u16string out;
  if ((flag & 0x800) != 0) return platform::Utf8ToUtf16(raw);
  // Archives made on Traditional Chinese Windows store names in the ANSI
  // code page; newer tools write UTF-8 without setting the flag.
  if (platform::TryUtf8ToUtf16(raw, out)) return out;
  return platform::AnsiToWide(raw, 950);
}

std::u16string Fold(std::u16string_view name) {
  std::u16string out(name);
  for (auto& c : out) c = c == u'\\' ? u'/' : platform::UpcaseChar(c);
  return out;
}

// Absolute, on a drive, or climbing out with "..".
bool IsHostilePath(std::u16string_view name) {
  if (name.empty()) return false;
  if (name[0] == u'/' || name[0] == u'\\') return true;
  if (name.size() >= 2 && name[1] == u':') return true;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find_first_of(u"/\\", start);
    if (end == std::u16string_view::npos) end = name.size();
    if (name.substr(start, end - start) == u"..") return true;
    start = end + 1;
  }
  return false;
}

FILETIME UnixToFileTime(long long seconds) {
  const ULONGLONG ticks = static_cast<ULONGLONG>(seconds + 11644473600LL) * 10000000ULL;
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(ticks);
  ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return ft;
}

FILETIME DosToFileTime(uLong dosDate) {
  SYSTEMTIME st{};
  const uLong date = dosDate >> 16;
  const uLong time = dosDate & 0xFFFF;
  st.wYear = static_cast<WORD>(1980 + ((date >> 9) & 0x7F));
  st.wMonth = static_cast<WORD>((date >> 5) & 0x0F);
  st.wDay = static_cast<WORD>(date & 0x1F);
  st.wHour = static_cast<WORD>((time >> 11) & 0x1F);
  st.wMinute = static_cast<WORD>((time >> 5) & 0x3F);
  st.wSecond = static_cast<WORD>((time & 0x1F) * 2);
  FILETIME local{}, utc{};
  // DOS times are local; a nonsense date reads as the epoch.
  if (!SystemTimeToFileTime(&st, &local) || !LocalFileTimeToFileTime(&local, &utc)) return {};
  return utc;
}

// The "UT" extra field carries Unix times that replace the DOS ones.
void ApplyUnixTimes(const unsigned char* extra, std::size_t size, ZipEntry& entry) {
  std::size_t pos = 0;
  while (pos + 4 <= size) {
    const unsigned id = extra[pos] | (extra[pos + 1] << 8);
    const std::size_t length = extra[pos + 2] | (extra[pos + 3] << 8);
    const std::size_t body = pos + 4;
    if (body + length > size) return;
    if (id == 0x5455 && length >= 1) {
      const unsigned flags = extra[body];
      std::size_t at = body + 1;
      auto take = [&](FILETIME& out) {
        if (at + 4 > body + length) return;
        const std::uint32_t t = extra[at] | (extra[at + 1] << 8) | (extra[at + 2] << 16) |
                                (static_cast<std::uint32_t>(extra[at + 3]) << 24);
        out = UnixToFileTime(static_cast<std::int32_t>(t));
        at += 4;
      };
      if (flags & 1) take(entry.mtime);
      if (flags & 2) take(entry.atime);
      if (flags & 4) take(entry.ctime);
      return;
    }
    pos = body + length;
  }
}

DWORD Attributes(const unz_file_info64& info, std::u16string_view name) {
  DWORD attr = 0;
  const unsigned madeBy = (info.version >> 8) & 0xFF;
  if (madeBy == 3) {  // Unix: st_mode in the high half
    const uLong mode = info.external_fa >> 16;
    if ((mode & 0170000) == 0040000) attr |= FILE_ATTRIBUTE_DIRECTORY;
    if (mode != 0 && (mode & 0200) == 0) attr |= FILE_ATTRIBUTE_READONLY;
    if (!name.empty() && name[0] == u'.') attr |= FILE_ATTRIBUTE_HIDDEN;
  } else {
    attr = info.external_fa & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                               FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY |
                               FILE_ATTRIBUTE_ARCHIVE);
  }
  if (!name.empty() && (name.back() == u'/' || name.back() == u'\\'))
    attr |= FILE_ATTRIBUTE_DIRECTORY;
  if (attr == 0) attr = FILE_ATTRIBUTE_NORMAL;
  return attr;
}

bool ReadAllFromHandle(HANDLE file, std::vector<unsigned char>& out) {
  unsigned char block[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, block, sizeof(block), &got, nullptr)) return false;
    if (got == 0) return true;
    out.insert(out.end(), block, block + got);
  }
}

bool ReadAllFromPath(LPCWSTR path, std::vector<unsigned char>& out) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool ok = ReadAllFromHandle(file, out);
  CloseHandle(file);
  return ok;
}

constexpr ZPOS64_T kNoOffset = ~ZPOS64_T{0};

unsigned Read16(const unsigned char* p) { return p[0] | (p[1] << 8); }
std::uint32_t Read32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The local header offset of the central directory record at `record`, read
// from the archive's bytes when the record is there as minizip read it (an
// archive with bytes before its first item, or a ZIP64 offset, gives
// kNoOffset and is left to minizip).
ZPOS64_T LocalHeaderOffset(const std::vector<unsigned char>& bytes, ZPOS64_T record,
                           const std::string& name) {
  constexpr std::size_t kRecordSize = 46;
  if (record > bytes.size() || bytes.size() - record < kRecordSize + name.size()) return kNoOffset;
  const unsigned char* p = bytes.data() + record;
  if (Read32(p) != 0x02014b50 || Read16(p + 28) != name.size() ||
      std::memcmp(p + kRecordSize, name.data(), name.size()) != 0)
    return kNoOffset;
  const std::uint32_t offset = Read32(p + 42);
  return offset == 0xFFFFFFFFu ? kNoOffset : offset;
}

// Where the item's data begins, from its local header, when that header
// passes the checks minizip makes before reading an item: signature, the
// central directory's method (stored or deflated), checksum and sizes
// (unless the header defers them to a data descriptor, or a size is a ZIP64
// mark) and name length. kNoOffset otherwise.
ZPOS64_T DataOffsetFromLocalHeader(const std::vector<unsigned char>& bytes,
                                   const HZIP__::Item& item) {
  constexpr std::size_t kHeaderSize = 30;
  if (item.localOffset == kNoOffset || item.localOffset > bytes.size() ||
      bytes.size() - item.localOffset < kHeaderSize)
    return kNoOffset;
  const unsigned char* p = bytes.data() + item.localOffset;
  const unsigned flags = Read16(p + 6);
  const bool deferred = (flags & 8) != 0;
  const std::uint32_t packed = Read32(p + 18);
  const std::uint32_t size = Read32(p + 22);
  if (Read32(p) != 0x04034b50 || Read16(p + 8) != item.method ||
      (item.method != 0 && item.method != Z_DEFLATED) ||
      (!deferred && Read32(p + 14) != item.crc) ||
      (!deferred && packed != 0xFFFFFFFFu && packed != item.packedSize) ||
      (!deferred && size != 0xFFFFFFFFu && size != item.size) || Read16(p + 26) != item.nameLength)
    return kNoOffset;
  return item.localOffset + kHeaderSize + Read16(p + 26) + Read16(p + 28);
}

// The local-time conversion asks the system for its time zone on every
// call, and the items of an archive mostly share a few dates.
using DosTimes = std::unordered_map<uLong, FILETIME>;

void AddItem(HZIP archive, const unz_file_info64& info, const std::string& raw,
             const unsigned char* extra, const unz64_file_pos& pos, DosTimes& times) {
  HZIP__::Item item{};
  const std::u16string name = DecodeName(raw, info.flag);
  item.entry.index = static_cast<int>(archive->items.size());
  const std::size_t copy = std::min<std::size_t>(name.size(), MAX_PATH - 1);
  std::copy_n(name.data(), copy, item.entry.name);
  item.entry.name[copy] = 0;
  item.entry.attr = Attributes(info, name);
  auto known = times.find(info.dosDate);
  if (known == times.end()) known = times.emplace(info.dosDate, DosToFileTime(info.dosDate)).first;
  item.entry.mtime = known->second;
  item.entry.atime = item.entry.mtime;
  item.entry.ctime = item.entry.mtime;
  ApplyUnixTimes(extra, info.size_file_extra, item.entry);
  item.entry.comp_size = static_cast<long long>(info.compressed_size);
  item.entry.unc_size = static_cast<long long>(info.uncompressed_size);
  item.hostile = IsHostilePath(name) || name.size() >= MAX_PATH;
  item.encrypted = (info.flag & 1) != 0;
  item.crc = info.crc;
  item.deflated = info.compression_method == Z_DEFLATED;
  item.method = info.compression_method;
  item.packedSize = info.compressed_size;
  item.size = info.uncompressed_size;
  item.nameLength = info.size_filename;
  item.pos = pos;
  item.localOffset = LocalHeaderOffset(archive->bytes, pos.pos_in_zip_directory, raw);
  if (!item.hostile) archive->byFoldedName.emplace(Fold(name), item.entry.index);
  archive->items.push_back(item);
}

bool SameAsMinizipCurrent(HZIP archive, const unz_file_info64& info, const std::string& raw) {
  char name[1024];
  unz_file_info64 current{};
  return raw.size() <= sizeof(name) &&
         unzGetCurrentFileInfo64(archive->unz, &current, name, sizeof(name), nullptr, 0, nullptr,
                                 0) == UNZ_OK &&
         current.size_filename == raw.size() && std::memcmp(name, raw.data(), raw.size()) == 0 &&
         current.crc == info.crc && current.compressed_size == info.compressed_size &&
         current.uncompressed_size == info.uncompressed_size && current.dosDate == info.dosDate &&
         current.external_fa == info.external_fa && current.flag == info.flag;
}

// Reads the central directory from the archive's bytes, which minizip reads
// a field at a time through the stream callbacks. Only a plain directory is
// read this way: no bytes before the archive, no ZIP64 values, exactly the
// records the end record counts followed by the end record. False (with
// nothing added) leaves anything else to minizip's walk.
bool IndexPlainDirectory(HZIP archive, DosTimes& times) {
  unz_global_info64 global{};
  unz64_file_pos first{};
  if (unzGetGlobalInfo64(archive->unz, &global) != UNZ_OK || global.number_entry == 0 ||
      global.number_entry >= 0xFFFF || unzGoToFirstFile(archive->unz) != UNZ_OK ||
      unzGetFilePos64(archive->unz, &first) != UNZ_OK)
    return false;
  constexpr std::size_t kRecordSize = 46;
  const std::vector<unsigned char>& bytes = archive->bytes;
  struct Record {
    unz_file_info64 info;
    std::string raw;
    const unsigned char* extra;
    unz64_file_pos pos;
  };
  std::vector<Record> records;
  records.reserve(static_cast<std::size_t>(global.number_entry));
  ZPOS64_T at = first.pos_in_zip_directory;
  for (ZPOS64_T i = 0; i < global.number_entry; ++i) {
    if (at > bytes.size() || bytes.size() - at < kRecordSize) return false;
    const unsigned char* p = bytes.data() + at;
    unz_file_info64 info{};
    info.version = Read16(p + 4);
    info.version_needed = Read16(p + 6);
    info.flag = Read16(p + 8);
    info.compression_method = Read16(p + 10);
    info.dosDate = Read32(p + 12);
    info.crc = Read32(p + 16);
    info.compressed_size = Read32(p + 20);
    info.uncompressed_size = Read32(p + 24);
    info.size_filename = Read16(p + 28);
    info.size_file_extra = Read16(p + 30);
    info.size_file_comment = Read16(p + 32);
    info.disk_num_start = Read16(p + 34);
    info.internal_fa = Read16(p + 36);
    info.external_fa = Read32(p + 38);
    const std::size_t length =
        kRecordSize + info.size_filename + info.size_file_extra + info.size_file_comment;
    if (Read32(p) != 0x02014b50 || bytes.size() - at < length ||
        info.compressed_size == 0xFFFFFFFFu || info.uncompressed_size == 0xFFFFFFFFu ||
        Read32(p + 42) == 0xFFFFFFFFu || info.disk_num_start == 0xFFFF)
      return false;
    std::string raw(reinterpret_cast<const char*>(p + kRecordSize), info.size_filename);
    // The first record must be the one minizip found, or the archive has
    // bytes before it that its offsets do not count.
    if (i == 0 && !SameAsMinizipCurrent(archive, info, raw)) return false;
    records.push_back({info, std::move(raw), p + kRecordSize + info.size_filename,
                       unz64_file_pos{at, i}});
    at += length;
  }
  if (at > bytes.size() || bytes.size() - at < 4 ||
      (Read32(bytes.data() + at) != 0x06054b50 && Read32(bytes.data() + at) != 0x06064b50))
    return false;
  for (const Record& record : records)
    AddItem(archive, record.info, record.raw, record.extra, record.pos, times);
  return true;
}

bool IndexItems(HZIP archive) {
  DosTimes times;
  if (IndexPlainDirectory(archive, times)) return true;
  int rc = unzGoToFirstFile(archive->unz);
  // Names and extra fields are short; the rare long one (a field holds up to
  // 65535 bytes) is read again into room of its own size.
  char shortName[1024];
  unsigned char shortExtra[1024];
  std::vector<char> longName;
  std::vector<unsigned char> longExtra;
  while (rc == UNZ_OK) {
    unz_file_info64 info{};
    char* rawName = shortName;
    unsigned char* extra = shortExtra;
    if (unzGetCurrentFileInfo64(archive->unz, &info, rawName, sizeof(shortName), extra,
                                sizeof(shortExtra), nullptr, 0) != UNZ_OK)
      return false;
    if (info.size_filename > sizeof(shortName) || info.size_file_extra > sizeof(shortExtra)) {
      longName.resize(std::max<std::size_t>(info.size_filename, 1));
      longExtra.resize(std::max<std::size_t>(info.size_file_extra, 1));
      rawName = longName.data();
      extra = longExtra.data();
      if (unzGetCurrentFileInfo64(archive->unz, &info, rawName, longName.size(), extra,
                                  longExtra.size(), nullptr, 0) != UNZ_OK)
        return false;
    }
    unz64_file_pos pos{};
    if (unzGetFilePos64(archive->unz, &pos) != UNZ_OK) return false;
    AddItem(archive, info, std::string(rawName, info.size_filename), extra, pos, times);
    rc = unzGoToNextFile(archive->unz);
  }
  return rc == UNZ_END_OF_LIST_OF_FILE;
}

// Finds where the item's data begins, once. A local header that is not
// where the central directory says, or fails the checks, is left to
// minizip, which reads and checks it again and whose answer counts; the data
// is then read straight from the archive's bytes.
bool Locate(HZIP archive, HZIP__::Item& item) {
  if (item.located) return true;
  item.dataOffset = DataOffsetFromLocalHeader(archive->bytes, item);
  if (item.dataOffset != kNoOffset) {
    item.located = true;
    return true;
  }
  unz64_file_pos pos = item.pos;
  if (unzGoToFilePos64(archive->unz, &pos) != UNZ_OK) return false;
  // Refuses methods other than stored and deflated.
  if (unzOpenCurrentFile(archive->unz) != UNZ_OK) return false;
  item.dataOffset = unzGetCurrentFileZStreamPos64(archive->unz);
  // Nothing was read, so closing has nothing to check.
  unzCloseCurrentFile(archive->unz);
  item.located = true;
  return true;
}

// Inflates (or copies, for a stored item) one item into `block` and hands
// each filled block to `sink`; `block` may be the caller's own buffer of the
// item's whole length, then the sink is called once. Never more than the
// declared length is produced; an item that ends short of it, or whose
// checksum differs from the declared one, is corrupt. Results follow
// minizip's reading: a stream that breaks off or is damaged is an inflate
// error, data that runs past the archive is corrupt.
template <typename Sink>
ZRESULT Inflate(HZIP archive, HZIP__::Item& item, unsigned char* block, std::size_t blockSize,
                Sink&& sink) {
  if (item.hostile || item.encrypted) return ZipCorrupt;
  if (!Locate(archive, item)) return ZipCorrupt;
  const auto declared = static_cast<unsigned long long>(item.entry.unc_size);
  const auto packed = static_cast<unsigned long long>(item.entry.comp_size);
  const unsigned long long size = archive->bytes.size();
  if (item.dataOffset > size || packed > size - item.dataOffset) return ZipCorrupt;
  const unsigned char* in = archive->bytes.data() + item.dataOffset;
  unsigned long long inLeft = packed;
  unsigned long long total = 0;
  uLong crc = crc32(0, nullptr, 0);
  ZRESULT result = ZipOk;
  z_stream stream{};
  if (item.deflated && inflateInit2(&stream, -MAX_WBITS) != Z_OK) return ZipCorrupt;
  // Whole-item output needs no sliding window kept between calls.
  const int flush = blockSize >= declared ? Z_FINISH : Z_NO_FLUSH;
  bool ended = false;
  while (result == ZipOk && total < declared && !ended) {
    const std::size_t room =
        static_cast<std::size_t>(std::min<unsigned long long>(blockSize, declared - total));
    std::size_t produced = 0;
    if (!item.deflated) {
      produced = static_cast<std::size_t>(std::min<unsigned long long>(room, inLeft));
      std::memcpy(block, in, produced);
      in += produced;
      inLeft -= produced;
      ended = inLeft == 0;
    } else {
      constexpr unsigned long long kMaxFeed = 1u << 30;  // avail_in and avail_out are 32 bits wide
      if (stream.avail_in == 0 && inLeft > 0) {
        const auto feed = static_cast<uInt>(std::min(inLeft, kMaxFeed));
        stream.next_in = const_cast<Bytef*>(in);
        stream.avail_in = feed;
        in += feed;
        inLeft -= feed;
      }
      const auto roomOut = static_cast<uInt>(std::min<unsigned long long>(room, kMaxFeed));
      stream.next_out = block;
      stream.avail_out = roomOut;
      const int rc = inflate(&stream, inLeft > 0 ? Z_NO_FLUSH : flush);
      produced = roomOut - stream.avail_out;
      if (rc == Z_STREAM_END) {
        ended = true;
      } else if (rc == Z_OK || rc == Z_BUF_ERROR) {
        // A full output ends the loop by the length; no progress with room
        // left means the stream breaks off before its end.
        const bool inputDone = stream.avail_in == 0 && inLeft == 0;
        if (produced == 0 && (rc == Z_BUF_ERROR || inputDone)) result = ZipInflateError;
      } else {
        result = rc == Z_DATA_ERROR || rc == Z_STREAM_ERROR ? ZipInflateError : ZipCorrupt;
      }
    }
    if (produced == 0) continue;
    crc = crc32_z(crc, block, produced);
    total += produced;
    const ZRESULT sunk = sink(block, produced);
    if (sunk != ZipOk && result == ZipOk) result = sunk;
  }
  if (item.deflated) inflateEnd(&stream);
  if (result == ZipOk && (total != declared || crc != item.crc)) result = ZipCorrupt;
  return result;
}

// Inflates in blocks of this size when the destination is not a buffer that
// holds the whole item.
constexpr std::size_t kBlockSize = 16384;

bool IsDirectoryItem(const ZipEntry& entry) { return (entry.attr & FILE_ATTRIBUTE_DIRECTORY) != 0; }

// A sink that writes each block at the handle's position.
auto WriteTo(HANDLE file) {
  return [file](const unsigned char* data, std::size_t n) {
    DWORD written = 0;
    return WriteFile(file, data, static_cast<DWORD>(n), &written, nullptr) && written == n
               ? ZipOk
               : ZipWriteError;
  };
}

ZRESULT UnzipToFileName(HZIP archive, HZIP__::Item& item, LPCWSTR destination) {
  if (!destination || !*destination) return ZipBadArgs;
  const std::u16string relative(destination);
  if (IsHostilePath(relative)) return ZipBadArgs;
  std::u16string path = archive->baseFolder;
  if (!path.empty() && path.back() != u'\\') path += u'\\';
  for (char16_t c : relative) path += c == u'/' ? u'\\' : c;
  const bool directory = IsDirectoryItem(item.entry);
  std::u16string folder = path;
  while (!folder.empty() && folder.back() == u'\\') folder.pop_back();
  if (!directory) {
    const auto cut = folder.find_last_of(u'\\');
    folder = cut == std::u16string::npos ? std::u16string() : folder.substr(0, cut);
  }
  if (!folder.empty()) {
    const int made = SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    if (made != ERROR_SUCCESS && made != ERROR_ALREADY_EXISTS && made != ERROR_FILE_EXISTS)
      return ZipNoFile;
  }
  if (directory) return ZipOk;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return ZipNoFile;
  unsigned char block[kBlockSize];
  const ZRESULT result = Inflate(archive, item, block, sizeof(block), WriteTo(file));
  if (result == ZipOk) SetFileTime(file, &item.entry.ctime, &item.entry.atime, &item.entry.mtime);
  CloseHandle(file);
  if (result != ZipOk) DeleteFileW(path.c_str());
  return result;
}

}  // namespace

HZIP OpenZip(const void* source, unsigned int length, DWORD kind) {
  auto archive = std::make_unique<HZIP__>();
  bool read = false;
  switch (kind) {
    case ZipKindMemory:
      if (source && length) {
        const auto* bytes = static_cast<const unsigned char*>(source);
        archive->bytes.assign(bytes, bytes + length);
        read = true;
      }
      break;
    case ZipKindFileName:
      read = source && ReadAllFromPath(static_cast<LPCWSTR>(source), archive->bytes);
      break;
    case ZipKindHandle:
      read = source && source != INVALID_HANDLE_VALUE &&
             ReadAllFromHandle(const_cast<HANDLE>(source), archive->bytes);
      break;
    default: break;
  }
  if (!read || archive->bytes.empty()) return nullptr;

  WCHAR current[MAX_PATH * 4] = {0};
  if (GetCurrentDirectoryW(MAX_PATH * 4, current) < MAX_PATH * 4) archive->baseFolder = current;

  zlib_filefunc64_def functions{};
  functions.zopen64_file = MemOpen;
  functions.zread_file = MemRead;
  functions.zwrite_file = MemWrite;
  functions.ztell64_file = MemTell;
  functions.zseek64_file = MemSeek;
  functions.zclose_file = MemClose;
  functions.zerror_file = MemError;
  functions.opaque = archive.get();
  archive->unz = unzOpen2_64("memory", &functions);
  if (!archive->unz) return nullptr;
  if (!IndexItems(archive.get())) {
    unzClose(archive->unz);
    return nullptr;
  }
  HZIP handle = archive.release();
  std::lock_guard lock(g_liveMutex);
  g_live.insert(handle);
  return handle;
}

ZRESULT CloseZip(HZIP hz) {
  {
    std::lock_guard lock(g_liveMutex);
    if (!hz || g_live.erase(hz) == 0) return ZipBadArgs;
  }
  unzClose(hz->unz);
  delete hz;
  return ZipOk;
}

ZRESULT FindZipItem(HZIP hz, LPCWSTR name, bool ignoreCase, int* index, ZipEntry* entry) {
  if (index) *index = -1;
  if (entry) entry->index = -1;
  if (!IsLive(hz) || !name) return ZipBadArgs;
  const std::u16string folded = Fold(name);
  const auto hit = hz->byFoldedName.find(folded);
  if (hit == hz->byFoldedName.end()) return ZipNotFound;
  int found = -1;
  if (ignoreCase) {
    found = hit->second;
  } else {
    // Same name when folded; look for the one spelled exactly.
    std::u16string wanted(name);
    std::replace(wanted.begin(), wanted.end(), u'\\', u'/');
    for (const auto& item : hz->items) {
      std::u16string stored(item.entry.name);
      std::replace(stored.begin(), stored.end(), u'\\', u'/');
      if (!item.hostile && stored == wanted) {
        found = item.entry.index;
        break;
      }
    }
    if (found < 0) return ZipNotFound;
  }
  if (index) *index = found;
  if (entry) *entry = hz->items[static_cast<std::size_t>(found)].entry;
  return ZipOk;
}

ZRESULT GetZipItem(HZIP hz, int index, ZipEntry* entry) {
  if (!IsLive(hz) || !entry) return ZipBadArgs;
  if (index == -1) {
    *entry = ZipEntry{};
    entry->index = static_cast<int>(hz->items.size());
    return ZipOk;
  }
  if (index < 0 || static_cast<std::size_t>(index) >= hz->items.size()) return ZipBadArgs;
  *entry = hz->items[static_cast<std::size_t>(index)].entry;
  return ZipOk;
}

ZRESULT UnzipItem(HZIP hz, int index, void* destination, unsigned int length, DWORD kind) {
  if (!IsLive(hz)) return ZipBadArgs;
  if (index < 0 || static_cast<std::size_t>(index) >= hz->items.size()) return ZipBadArgs;
  auto& item = hz->items[static_cast<std::size_t>(index)];
  switch (kind) {
    case ZipKindMemory: {
      if (!destination && length) return ZipBadArgs;
      if (item.hostile || item.encrypted) return ZipCorrupt;
      auto* out = static_cast<unsigned char*>(destination);
      // A buffer that holds the whole item is inflated into directly.
      if (static_cast<unsigned long long>(length) >= static_cast<unsigned long long>(item.entry.unc_size))
        return Inflate(hz, item, out, length, [](const unsigned char*, std::size_t) { return ZipOk; });
      // Else it gets the start, and the rest is inflated for its checksum.
      unsigned int used = 0;
      unsigned char block[kBlockSize];
      const ZRESULT result = Inflate(hz, item, block, sizeof(block),
                                     [&](const unsigned char* data, std::size_t n) {
                                       const auto take = static_cast<unsigned>(
                                           std::min<std::size_t>(n, length - used));
                                       if (take) std::memcpy(out + used, data, take);
                                       used += take;
                                       return ZipOk;
                                     });
      return result == ZipOk ? ZipMore : result;
    }
    case ZipKindHandle: {
      if (!destination || destination == INVALID_HANDLE_VALUE) return ZipBadArgs;
      if (IsDirectoryItem(item.entry)) return ZipOk;
      unsigned char block[kBlockSize];
      return Inflate(hz, item, block, sizeof(block), WriteTo(static_cast<HANDLE>(destination)));
    }
    case ZipKindFileName:
      if (item.hostile) return ZipCorrupt;
      return UnzipToFileName(hz, item, static_cast<LPCWSTR>(destination));
    default: return ZipBadArgs;
  }
}
