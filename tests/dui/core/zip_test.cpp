/*
 * Builds small zip archives in memory, damages some of them byte by byte, and checks how they are
 * opened, searched and unpacked. A test usually goes from BuildZip through Archive or OpenZip to
 * an item index, and from there to a buffer, a file name or an open handle. The tests pin down the
 * result codes as well as the bytes, since callers tell a short buffer, a corrupt item and a bad
 * argument apart by them. The byte patches rely on the fixed field offsets of the zip format and
 * on items without an extra field.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dui/core/dui_zip.h"
#include "platform/base/files.h"
#include "platform/base/handles.h"
#include "platform/base/paths.h"
#include "platform/base/systime.h"
#include "platform/base/utf.h"
#include "tests/dui/core/support/skin_support.h"

namespace {

using duitest::BuildZip;
using duitest::ZipItem;

// Owns one handle for the length of a scope. Many tests pass a temporary string that is gone once
// the constructor returns, so later reads count on the archive not needing those bytes any more.
struct Archive {
  explicit Archive(const std::string& bytes)
      : hz(OpenZip(bytes.data(), static_cast<unsigned>(bytes.size()), ZipKindMemory)) {}
  ~Archive() {
    // A failed open leaves a null handle, which CloseZip would answer with ZipBadArgs.
    if (hz) CloseZip(hz);
  }
  HZIP hz;
};

std::string Unzip(HZIP hz, int index, ZRESULT* result) {
  // Zeroed first, so a failing GetZipItem leaves a size of 0 and an empty buffer instead of a
  // random length.
  ZipEntry entry{};
  GetZipItem(hz, index, &entry);
  std::string out(static_cast<std::size_t>(entry.unc_size), '\0');
  *result = UnzipItem(hz, index, out.data(), static_cast<unsigned>(out.size()), ZipKindMemory);
  return out;
}

// Slash and backslash match each other in every lookup, while case is ignored only on request. The
// whole path has to match: logo.png alone does not find skins/logo.png.
TEST(DuiZip, FindsItemsIgnoringCaseAndSeparators) {
  const std::string big(100000, 'x');
  Archive archive(BuildZip({{"xml/Dlg_Login.xml", "<dlg/>"},
                            {"skins/logo.png", big, false},
                            {"xml/", ""}}));
  ASSERT_NE(archive.hz, nullptr);
  // Index -1 asks for the archive as a whole, and the number of items comes back in the entry's
  // index field.
  ZipEntry count{};
  ASSERT_EQ(GetZipItem(archive.hz, -1, &count), ZipOk);
  EXPECT_EQ(count.index, 3);

  struct Case {
    const char16_t* name;
    bool ignoreCase;
    int index;
  } cases[] = {
      {u"xml/Dlg_Login.xml", false, 0}, {u"XML\\DLG_LOGIN.XML", true, 0},
      {u"xml\\Dlg_Login.xml", false, 0}, {u"xml/dlg_login.xml", false, -1},
      {u"SKINS/LOGO.PNG", true, 1},      {u"logo.png", true, -1},
  };
  for (const auto& c : cases) {
    // Starts at a value no lookup returns, so a miss is seen to write -1 rather than leave the
    // variable alone.
    int index = -2;
    ZipEntry entry{};
    const ZRESULT result = FindZipItem(archive.hz, c.name, c.ignoreCase, &index, &entry);
    EXPECT_EQ(index, c.index) << platform::Utf16ToUtf8(c.name);
    EXPECT_EQ(result, c.index >= 0 ? ZipOk : ZipNotFound) << platform::Utf16ToUtf8(c.name);
  }

  ZipEntry entry{};
  ASSERT_EQ(GetZipItem(archive.hz, 1, &entry), ZipOk);
  EXPECT_EQ(std::u16string(entry.name), u"skins/logo.png");
  EXPECT_EQ(entry.unc_size, 100000);
  EXPECT_EQ(entry.comp_size, 100000);  // stored
  EXPECT_EQ(entry.attr, static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
  SYSTEMTIME local{};
  FILETIME localFt{};
  // The DOS time in a zip item is local time without a zone, so it is compared after conversion to
  // local time and holds in any time zone.
  FileTimeToLocalFileTime(&entry.mtime, &localFt);
  FileTimeToSystemTime(&localFt, &local);
  EXPECT_EQ(local.wYear, 2024);
  EXPECT_EQ(local.wMonth, 3);
  EXPECT_EQ(local.wDay, 4);
  EXPECT_EQ(local.wHour, 5);
  // The trailing slash of xml/ is what makes this item a directory.
  ASSERT_EQ(GetZipItem(archive.hz, 2, &entry), ZipOk);
  EXPECT_TRUE(entry.attr & FILE_ATTRIBUTE_DIRECTORY);

  // Starts as a value other than ZipOk, so success has to be written by the call.
  ZRESULT result = ~0u;
  EXPECT_EQ(Unzip(archive.hz, 0, &result), "<dlg/>");
  EXPECT_EQ(result, ZipOk);
  EXPECT_EQ(Unzip(archive.hz, 1, &result), big);
  EXPECT_EQ(result, ZipOk);
}

TEST(DuiZip, UnixTimesReplaceTheDosTimes) {
  ZipItem item{"a.txt", "alpha"};
  item.extra = duitest::UnixTimeExtra(1700000000);  // 2023-11-14 22:13:20 UTC
  Archive archive(BuildZip({item, {"b.txt", "beta"}}));
  ASSERT_NE(archive.hz, nullptr);
  ZipEntry entry{};
  ASSERT_EQ(GetZipItem(archive.hz, 0, &entry), ZipOk);
  SYSTEMTIME utc{};
  // No conversion to local time here: the extra field counts seconds in UTC, unlike the DOS time.
  FileTimeToSystemTime(&entry.mtime, &utc);
  EXPECT_EQ(utc.wYear, 2023);
  EXPECT_EQ(utc.wMonth, 11);
  EXPECT_EQ(utc.wDay, 14);
  EXPECT_EQ(utc.wHour, 22);
  EXPECT_EQ(utc.wMinute, 13);
  ZRESULT result = ~0u;
  EXPECT_EQ(Unzip(archive.hz, 0, &result), "alpha");  // the reader steps over the extra field
  EXPECT_EQ(result, ZipOk);
  EXPECT_EQ(Unzip(archive.hz, 1, &result), "beta");
  EXPECT_EQ(result, ZipOk);
}

TEST(DuiZip, ASmallBufferGetsTheStartAndZipMore) {
  Archive archive(BuildZip({{"a.txt", "0123456789"}}));
  char buffer[4] = {0};
  // Four of the ten bytes fit. The start is delivered, and ZipMore tells the caller that the item
  // goes on.
  EXPECT_EQ(UnzipItem(archive.hz, 0, buffer, sizeof(buffer), ZipKindMemory), ZipMore);
  EXPECT_EQ(std::string(buffer, 4), "0123");
}

// Names that climb out of the folder, start at a root or carry a drive cannot be looked up.
// Reading such an item by its index is refused too, so skipping the lookup does not get round the
// rule.
TEST(DuiZip, HostileItemNamesAreRefused) {
  const char* hostile[] = {"../evil.txt", "a/../../evil.txt", "/etc/evil.txt",
                           "\\evil.txt",  "C:\\evil.txt",      "skins\\..\\..\\evil.txt"};
  std::vector<ZipItem> items;
  for (const char* name : hostile) items.push_back({name, "owned"});
  // Two dots inside a name are not a parent folder, so this item must stay reachable.
  items.push_back({"fine..name.txt", "harmless"});
  Archive archive(BuildZip(items));
  ASSERT_NE(archive.hz, nullptr);
  for (int i = 0; i < static_cast<int>(std::size(hostile)); ++i) {
    int index = 0;
    const std::u16string name = platform::Utf8ToUtf16(hostile[i]);
    EXPECT_EQ(FindZipItem(archive.hz, name.c_str(), true, &index, nullptr), ZipNotFound) << hostile[i];
    // The variable started at 0, which is a valid index; a miss must overwrite it.
    EXPECT_EQ(index, -1);
    char buffer[16];
    EXPECT_EQ(UnzipItem(archive.hz, i, buffer, sizeof(buffer), ZipKindMemory), ZipCorrupt)
        << hostile[i];
  }
  int index = -1;
  EXPECT_EQ(FindZipItem(archive.hz, u"fine..name.txt", true, &index, nullptr), ZipOk);
}

TEST(DuiZip, ExtractionToFilesStaysBelowTheFolderOfOpening) {
  duitest::ProgramFolder folder;
  folder.Write("work/.keep", "");
  WCHAR previous[1024] = {0};
  GetCurrentDirectoryW(1024, previous);
  const std::u16string work = folder.WindowsPath() + u"work";
  ASSERT_TRUE(SetCurrentDirectoryW(work.c_str()));
  // The last item declares 99 bytes but holds the 4 of "beta", which serves the size check further
  // down.
  const std::string bytes = BuildZip({{"skins/deep/a.txt", "alpha"},
                                      {"skins/empty/", ""},
                                      {"../evil.txt", "owned"},
                                      {"b.txt", "beta", true, 99}});
  HZIP hz = OpenZip(bytes.data(), static_cast<unsigned>(bytes.size()), ZipKindMemory);
  SetCurrentDirectoryW(previous);  // the archive remembers where it was opened
  // Checked after the current directory is put back, because a failure here ends the test and the
  // directory belongs to the whole process.
  ASSERT_NE(hz, nullptr);

  EXPECT_EQ(UnzipItem(hz, 0, const_cast<char16_t*>(u"skins\\deep\\a.txt"), 0, ZipKindFileName), ZipOk);
  EXPECT_EQ(folder.Read("work/skins/deep/a.txt"), "alpha");
  // Unpacking a directory item creates the folder itself.
  EXPECT_EQ(UnzipItem(hz, 1, const_cast<char16_t*>(u"skins/empty/"), 0, ZipKindFileName), ZipOk);
  EXPECT_TRUE(folder.Exists("work/skins/empty"));
  // The hostile item, and any destination that climbs out, are refused.
  EXPECT_EQ(UnzipItem(hz, 2, const_cast<char16_t*>(u"..\\evil.txt"), 0, ZipKindFileName), ZipCorrupt);
  // The item is fine and the destination is at fault, hence ZipBadArgs. In the call above the
  // item's own name is bad, and ZipCorrupt wins over the equally bad destination.
  EXPECT_EQ(UnzipItem(hz, 0, const_cast<char16_t*>(u"..\\evil.txt"), 0, ZipKindFileName), ZipBadArgs);
  const std::u16string absolute = folder.WindowsPath() + u"evil.txt";
  EXPECT_EQ(UnzipItem(hz, 0, const_cast<char16_t*>(absolute.c_str()), 0, ZipKindFileName), ZipBadArgs);
  // The climbing paths and the absolute one all point to this place, just above the work folder.
  EXPECT_FALSE(folder.Exists("evil.txt"));
  // A size lie leaves no half file behind.
  EXPECT_EQ(UnzipItem(hz, 3, const_cast<char16_t*>(u"b.txt"), 0, ZipKindFileName), ZipCorrupt);
  EXPECT_FALSE(folder.Exists("work/b.txt"));

  // To an open file handle.
  const std::u16string target = folder.WindowsPath() + u"handle.txt";
  HANDLE file = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(UnzipItem(hz, 0, file, 0, ZipKindHandle), ZipOk);
  // The handle still belongs to the caller after UnzipItem, and it is closed before the file is
  // read back.
  CloseHandle(file);
  EXPECT_EQ(folder.Read("handle.txt"), "alpha");
  EXPECT_EQ(CloseZip(hz), ZipOk);
}

TEST(DuiZip, ItemsThatDoNotMatchTheirDeclarationAreCorrupt) {
  const std::string text = "the quick brown fox jumps over the lazy dog";
  // The text has 43 characters, so the rows declare 53 or 33 bytes for it. The last row sets bit 0
  // of the item's flags, which marks it as encrypted.
  struct Case {
    const char* what;
    ZipItem item;
  } cases[] = {
      {"declared longer, deflated", {"a", text, true, static_cast<std::uint32_t>(text.size() + 10)}},
      {"declared shorter, deflated", {"a", text, true, static_cast<std::uint32_t>(text.size() - 10)}},
      {"declared shorter, stored", {"a", text, false, static_cast<std::uint32_t>(text.size() - 10)}},
      {"wrong checksum", {"a", text, true, std::nullopt, 0x12345678u}},
      {"encrypted", {"a", text, true, std::nullopt, std::nullopt, 0x0801}},
  };
  for (const auto& c : cases) {
    Archive archive(BuildZip({c.item}));
    ASSERT_NE(archive.hz, nullptr) << c.what;
    ZipEntry entry{};
    GetZipItem(archive.hz, 0, &entry);
    std::string buffer(static_cast<std::size_t>(entry.unc_size) + 1, '\0');
    const ZRESULT result = UnzipItem(archive.hz, 0, buffer.data(),
                                     static_cast<unsigned>(entry.unc_size), ZipKindMemory);
    // Either code will do here; what matters is that a wrong declaration does not end in ZipOk or
    // ZipMore.
    EXPECT_TRUE(result == ZipCorrupt || result == ZipInflateError) << c.what << " " << result;
  }
}

// Text that deflates well but not to nothing, longer than several blocks of
// inflated output.
std::string LongText() {
  std::string text;
  // The numbers change from line to line, so the text does not shrink to almost nothing, yet each
  // call returns the same text. The length is tested before a line is added, so the last line
  // carries it to 200000 or beyond.
  for (int i = 0; text.size() < 200000; ++i)
    text += "<button name=\"btn" + std::to_string(i) + "\" pos=\"" + std::to_string(i * 7 % 500) +
            ",10,-10,30\"/>\n";
  return text;
}

// What reading an item gives, by destination.
enum class Destination { Exact, Larger, Short, Handle };

// Reads one item by the given route and returns the bytes that arrived, with the result code in
// `result`. Short offers half the item's size, so 6 bytes become a buffer of 3; Larger offers 100
// bytes more than needed.
std::string ReadItem(HZIP hz, int index, Destination destination, ZRESULT* result) {
  ZipEntry entry{};
  GetZipItem(hz, index, &entry);
  const auto size = static_cast<std::size_t>(entry.unc_size);
  if (destination == Destination::Handle) {
    // Each call gets its own folder, so an earlier item.bin cannot be taken for this one's output.
    duitest::ProgramFolder folder;
    const std::u16string path = folder.WindowsPath() + u"item.bin";
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    *result = UnzipItem(hz, index, file, 0, ZipKindHandle);
    CloseHandle(file);
    return folder.Read("item.bin");
  }
  const std::size_t length = destination == Destination::Exact    ? size
                             : destination == Destination::Larger ? size + 100
                                                                  : size / 2;
  std::string out(length, '\0');
  *result = UnzipItem(hz, index, out.data(), static_cast<unsigned>(length), ZipKindMemory);
  // Cuts off the 100 unused bytes, so the result can be compared with the item directly.
  if (destination == Destination::Larger) out.resize(size);
  return out;
}

constexpr Destination kDestinations[] = {Destination::Exact, Destination::Larger,
                                         Destination::Short, Destination::Handle};

TEST(DuiZip, EveryDestinationGetsTheItemsBytes) {
  const std::string longText = LongText();
  const std::vector<ZipItem> items = {
      {"small.xml", "<dlg/>"},
      {"long.xml", longText},
      {"stored.xml", longText, false},
      {"empty.txt", ""},
  };
  Archive archive(BuildZip(items));
  ASSERT_NE(archive.hz, nullptr);
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    for (const Destination destination : kDestinations) {
      // Twice: the second read finds the item where the first left it.
      for (int pass = 0; pass < 2; ++pass) {
        ZRESULT result = ~0u;
        const std::string got = ReadItem(archive.hz, i, destination, &result);
        const std::string& data = items[static_cast<std::size_t>(i)].data;
        // Half of an empty item is still all of it, so that read ends in ZipOk and not in ZipMore.
        const bool isShort = destination == Destination::Short && !data.empty();
        EXPECT_EQ(result, isShort ? ZipMore : ZipOk) << items[i].name << " " << int(destination);
        // The start of the data alone would also match an empty result, so the length is checked
        // too: for "<dlg/>" the short read must give exactly the 3 bytes "<dl".
        EXPECT_TRUE(got == data.substr(0, got.size()) && got.size() == (isShort ? data.size() / 2 : data.size()))
            << items[i].name << " " << int(destination) << " pass " << pass;
      }
    }
  }
}

// The byte offset of the first central directory record.
std::size_t CentralRecord(const std::string& bytes) { return bytes.find("PK\x01\x02"); }

void Patch32(std::string& bytes, std::size_t at, std::uint32_t value) {
  // Little-endian, as zip fields are: 0x01020304 is written as 04 03 02 01.
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint32_t Read32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  // Goes from the highest byte down. The cast to unsigned keeps a byte such as 0xFF from being
  // sign-extended and filling the upper bits.
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// The compressed size, in the local header (at 18) and the central record
// (at 20) of the only item.
void SetPackedSize(std::string& bytes, std::uint32_t size) {
  // Both copies get the same value, so a test sees the effect of the size itself and not of two
  // headers that disagree.
  Patch32(bytes, 18, size);
  Patch32(bytes, CentralRecord(bytes) + 20, size);
}

// Each case damages a copy of one good archive in a single way and names the code expected on
// every route. The directory stays readable, so the archive opens and the fault shows when the
// item is read.
TEST(DuiZip, DamagedItemsAreRefusedWhateverTheDestination) {
  const std::string text = LongText();
  const std::string good = BuildZip({{"long.xml", text}});
  // Offset 18 of the local header, which begins the archive here, holds the compressed size.
  const std::uint32_t packed = Read32(good, 18);
  struct Case {
    const char* what;
    std::string bytes;
    ZRESULT expected;
  };
  std::vector<Case> cases;
  cases.push_back({"wrong checksum", BuildZip({{"long.xml", text, true, std::nullopt, 0x12345678u}}),
                   ZipCorrupt});
  {
    std::string cut = good;
    // The bytes are all still in the archive, but the reader may use only the first half of them,
    // so the stream stops before its end mark.
    SetPackedSize(cut, packed / 2);
    cases.push_back({"stream cut short", cut, ZipInflateError});
  }
  {
    std::string beyond = good;
    // One directory record and the end record follow the data, far less than 1000 bytes, so the
    // claimed range runs past the archive.
    SetPackedSize(beyond, packed + 1000);
    cases.push_back({"data past the end of the archive", beyond, ZipCorrupt});
  }
  {
    std::string signature = good;
    // Spoils the third byte of the local header's PK signature.
    signature[2] = 'X';
    cases.push_back({"local header signature", signature, ZipCorrupt});
  }
  {
    std::string method = good;
    method[8] = 0;  // stored, where the central record says deflated
    cases.push_back({"local method differs", method, ZipCorrupt});
  }
  {
    std::string checksum = good;
    checksum[14] ^= 0x01;  // the local header's, the central record's is right
    cases.push_back({"local checksum differs", checksum, ZipCorrupt});
  }
  {
    std::string garbage = good;
    // A local header is 30 bytes and the name adds 8, so the packed data starts at 38 and bytes 48
    // to 77 are overwritten.
    const std::size_t data = 30 + std::string("long.xml").size();
    for (std::size_t i = data + 10; i < data + 40; ++i) garbage[i] = static_cast<char>(0xFF);
    cases.push_back({"damaged stream", garbage, ZipInflateError});
  }
  for (const auto& c : cases) {
    Archive archive(c.bytes);
    ASSERT_NE(archive.hz, nullptr) << c.what;
    for (const Destination destination : kDestinations) {
      ZRESULT result = ~0u;
      ReadItem(archive.hz, 0, destination, &result);
      // The same code is expected for the half-sized buffer, where a good item would give ZipMore:
      // damage is reported even when the caller has room only for the start.
      EXPECT_EQ(result, c.expected) << c.what << " " << int(destination);
    }
  }
}

TEST(DuiZip, StubsBeforeTheArchiveAndDataDescriptorsAreRead) {
  const std::string text = LongText();
  // A program stub before the first item, as self-extracting archives have:
  // the offsets of the central directory do not count it.
  const std::string stub = std::string(1000, 'S') + BuildZip({{"a.xml", text}, {"b.xml", "<b/>"}});
  // Checksum and sizes deferred to a data descriptor: zero in the local header.
  std::string deferred = BuildZip({{"a.xml", text}, {"b.xml", "<b/>"}});
  // Bit 3 of the flags says that checksum and sizes are not in the local header.
  deferred[6] |= 0x08;
  // Clears three fields of four bytes each: the checksum at 14, the compressed size at 18 and the
  // full size at 22. The right values remain in the central directory.
  for (std::size_t at = 14; at < 26; ++at) deferred[at] = 0;
  for (const std::string* bytes : {&stub, static_cast<const std::string*>(&deferred)}) {
    Archive archive(*bytes);
    ASSERT_NE(archive.hz, nullptr);
    ZRESULT result = ~0u;
    EXPECT_EQ(ReadItem(archive.hz, 0, Destination::Exact, &result), text);
    EXPECT_EQ(result, ZipOk);
    // The second item shows that the position is right beyond the start of the archive as well.
    EXPECT_EQ(ReadItem(archive.hz, 1, Destination::Handle, &result), "<b/>");
    EXPECT_EQ(result, ZipOk);
  }
}

TEST(DuiZip, BadSourcesAndHandlesFailWithoutCrashing) {
  const std::string good = BuildZip({{"a.txt", "alpha"}});
  std::string flipped = good;
  // The end record is the last 22 bytes, so ten from the end is its offset 12, where the directory
  // size is stored.
  flipped[flipped.size() - 10] ^= 0x55;  // central directory size
  std::string badData = good;
  // The 30 header bytes and the 5 of the name put the start of the data at 35.
  badData[40] ^= 0x7F;  // inside the deflated bytes
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"not a zip", "this is not an archive at all, just some text"},
      {"truncated", good.substr(0, good.size() / 2)},
      {"damaged directory", flipped},
      {"one byte", "P"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OpenZip(c.bytes.data(), static_cast<unsigned>(c.bytes.size()), ZipKindMemory), nullptr)
        << c.what;
  }
  EXPECT_EQ(OpenZip(nullptr, 10, ZipKindMemory), nullptr);
  // A good pointer with a length of 0 is no archive either.
  EXPECT_EQ(OpenZip(good.data(), 0, ZipKindMemory), nullptr);
  EXPECT_EQ(OpenZip(good.data(), static_cast<unsigned>(good.size()), 7), nullptr);
  EXPECT_EQ(OpenZip(u"\\no\\such\\file.ui", 0, ZipKindFileName), nullptr);

  Archive damaged(badData);
  // Whether such an archive opens is left free. If it does, reading the item must not report
  // success.
  if (damaged.hz) {
    char buffer[8];
    const ZRESULT result = UnzipItem(damaged.hz, 0, buffer, 5, ZipKindMemory);
    EXPECT_NE(result, ZipOk);
  }

  // The address of an ordinary string posing as a handle: all four calls must recognise that it
  // did not come from OpenZip.
  HZIP bogus = reinterpret_cast<HZIP>(&flipped);
  ZipEntry entry{};
  int index = 0;
  char buffer[8];
  EXPECT_EQ(CloseZip(bogus), ZipBadArgs);
  EXPECT_EQ(CloseZip(nullptr), ZipBadArgs);
  EXPECT_EQ(GetZipItem(bogus, 0, &entry), ZipBadArgs);
  EXPECT_EQ(FindZipItem(bogus, u"a.txt", true, &index, &entry), ZipBadArgs);
  EXPECT_EQ(UnzipItem(bogus, 0, buffer, 8, ZipKindMemory), ZipBadArgs);

  Archive archive(good);
  // With one item, 0 is the last valid index. Below zero just -1 has a meaning, the item count, so
  // -2 is refused.
  EXPECT_EQ(GetZipItem(archive.hz, 1, &entry), ZipBadArgs);
  EXPECT_EQ(GetZipItem(archive.hz, -2, &entry), ZipBadArgs);
  EXPECT_EQ(UnzipItem(archive.hz, 5, buffer, 8, ZipKindMemory), ZipBadArgs);
  EXPECT_EQ(UnzipItem(archive.hz, 0, nullptr, 8, ZipKindMemory), ZipBadArgs);
  EXPECT_EQ(UnzipItem(archive.hz, 0, buffer, 8, 9), ZipBadArgs);
}

TEST(DuiZip, OpensFromAFileNameAndAHandle) {
  duitest::ProgramFolder folder;
  folder.Write("SYS/SET/TQ.ui", BuildZip({{"xml/resource.xml", "<root/>"}}));
  // Differs from the written path in case and separators, so opening by name and by handle both go
  // through the platform's path lookup.
  const std::u16string path = folder.WindowsPath() + u"sys\\set\\tq.UI";
  HZIP byName = OpenZip(path.c_str(), 0, ZipKindFileName);
  ASSERT_NE(byName, nullptr);
  // Index and entry may both be null when the caller wants to know only whether the item exists.
  EXPECT_EQ(FindZipItem(byName, u"xml\\resource.xml", true, nullptr, nullptr), ZipOk);
  CloseZip(byName);
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  HZIP byHandle = OpenZip(file, 0, ZipKindHandle);
  // The caller closes its own file handle as soon as the archive is open; the archive is closed
  // separately.
  CloseHandle(file);
  ASSERT_NE(byHandle, nullptr);
  EXPECT_EQ(CloseZip(byHandle), ZipOk);
  // A handle that was closed once is refused the second time instead of being freed again.
  EXPECT_EQ(CloseZip(byHandle), ZipBadArgs);
}

}  // namespace
