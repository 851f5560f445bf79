/*
 * Gives tests a throw-away program folder on disk, zip archives built in memory and a DuiSystem
 * for the length of a scope. FixtureItems returns the same list BuildZip takes, and
 * ProgramFolder::Write can put the resulting bytes where the framework looks for them. The program
 * folder setting, the DPI and the log are shared by the whole process, so the destructors here
 * reset or close them. A CapturedLog reads through the ProgramFolder it was given, so that folder
 * must outlive it.
 */
#include "tests/dui/core/support/skin_support.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "dui/core/dui_dpi.h"
#include "platform/base/paths.h"

namespace fs = std::filesystem;

namespace duitest {

ProgramFolder::ProgramFolder() {
  // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and afterwards
  // the string holds the real folder name.
  std::string pattern = (fs::temp_directory_path() / "duicore-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  linux_ = pattern;
  windows_ = platform::ToWindowsPath(linux_) + u"\\";
  platform::SetProgramFolderForTests(platform::ToWindowsPath(linux_));
}

ProgramFolder::~ProgramFolder() {
  platform::SetProgramFolderForTests(u"");
  // The overload taking an error code keeps a failed removal from throwing out of the destructor,
  // which would end the test program.
  std::error_code ignored;
  fs::remove_all(linux_, ignored);
}

void ProgramFolder::Write(const std::string& relative, const std::string& bytes) const {
  const fs::path path = fs::path(linux_) / relative;
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void ProgramFolder::MakeFolder(const std::string& relative) const {
  fs::create_directories(fs::path(linux_) / relative);
}

std::string ProgramFolder::Read(const std::string& relative) const {
  // A file that cannot be opened reads as an empty string, so use Exists to tell a missing file
  // from an empty one.
  std::ifstream in(fs::path(linux_) / relative, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool ProgramFolder::Exists(const std::string& relative) const {
  return fs::exists(fs::path(linux_) / relative);
}

std::vector<std::string> ProgramFolder::List(const std::string& relativeFolder) const {
  std::vector<std::string> names;
  std::error_code error;
  // With the error code a missing folder gives an empty list instead of an exception.
  for (const auto& entry : fs::directory_iterator(fs::path(linux_) / relativeFolder, error)) {
    const std::string name = entry.path().filename().string();
    if (name[0] != '.') names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

void ProgramFolder::CopyFixture(const std::string& fixture, const std::string& target) const {
  // Overwriting lets one fixture be laid over another that has files of the same name.
  fs::copy(FixturePath(fixture), fs::path(linux_) / target,
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

std::string FixturePath(const std::string& fixture) {
  return std::string(DUI_FIXTURE_DIR) + "/" + fixture;
}

std::vector<ZipItem> FixtureItems(const std::string& fixture) {
  std::vector<ZipItem> items;
  const fs::path root = FixturePath(fixture);
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    ZipItem item;
    item.name = fs::relative(entry.path(), root).generic_string();
    item.data.assign(std::istreambuf_iterator<char>(in), {});
    items.push_back(item);
  }
  // Directory iteration has no fixed order; sorting by name makes the entry order of an archive
  // repeatable.
  std::sort(items.begin(), items.end(),
            [](const ZipItem& a, const ZipItem& b) { return a.name < b.name; });
  return items;
}

namespace {

void Put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

// Low half first, so 0x04034b50 is written as the bytes 50 4B 03 04, the "PK" mark of a local
// header.
void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

std::string RawDeflate(const std::string& data) {
  z_stream stream{};
  // Negative window bits give a bare deflate stream without zlib header and checksum, which is
  // what zip method 8 holds.
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  // The buffer is sized for the worst case, so one call with Z_FINISH can take the whole input; it
  // is cut to the real length afterwards.
  std::string out(deflateBound(&stream, data.size()) + 16, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

}  // namespace

std::string BuildZip(const std::vector<ZipItem>& items) {
  std::string body;
  std::string central;
  for (const auto& item : items) {
    const std::string stored = item.deflate ? RawDeflate(item.data) : item.data;
    // The checksum covers the uncompressed data, whether or not the item is deflated.
    const std::uint32_t crc = item.crc.value_or(static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(item.data.data()), static_cast<uInt>(item.data.size()))));
    // Only the uncompressed size can be made to lie. The compressed size written below is the real
    // one, so a reader can still step over the entry.
    const std::uint32_t size = item.declaredSize.value_or(static_cast<std::uint32_t>(item.data.size()));
    // Taken before the local header is appended, so it is the position the central directory must
    // point to: 0 for the first item.
    const std::uint32_t offset = static_cast<std::uint32_t>(body.size());
    const std::uint16_t method = item.deflate ? 8 : 0;
    const std::uint32_t dosTime = (5u << 11) | (6u << 5) | 7u;               // 05:06:14
    const std::uint32_t dosDate = ((2024u - 1980u) << 9) | (3u << 5) | 4u;   // 2024-03-04
    Put32(body, 0x04034b50);
    Put16(body, 20);
    Put16(body, item.flags);
    Put16(body, method);
    Put16(body, dosTime);
    Put16(body, dosDate);
    Put32(body, crc);
    Put32(body, static_cast<std::uint32_t>(stored.size()));
    Put32(body, size);
    Put16(body, static_cast<std::uint32_t>(item.name.size()));
    Put16(body, static_cast<std::uint32_t>(item.extra.size()));
    body += item.name;
    body += item.extra;
    body += stored;

    Put32(central, 0x02014b50);
    Put16(central, 20);
    Put16(central, 20);
    Put16(central, item.flags);
    Put16(central, method);
    Put16(central, dosTime);
    Put16(central, dosDate);
    Put32(central, crc);
    Put32(central, static_cast<std::uint32_t>(stored.size()));
    Put32(central, size);
    Put16(central, static_cast<std::uint32_t>(item.name.size()));
    Put16(central, static_cast<std::uint32_t>(item.extra.size()));
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put32(central, 0x20);  // archive attribute
    Put32(central, offset);
    central += item.name;
    central += item.extra;
  }
  std::string out = body + central;
  Put32(out, 0x06054b50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, static_cast<std::uint32_t>(items.size()));
  Put16(out, static_cast<std::uint32_t>(items.size()));
  Put32(out, static_cast<std::uint32_t>(central.size()));
  // The central directory follows the body directly, so the body's size is also its offset.
  Put32(out, static_cast<std::uint32_t>(body.size()));
  Put16(out, 0);
  return out;
}

std::string UnixTimeExtra(std::uint32_t seconds) {
  std::string extra;
  Put16(extra, 0x5455);
  // Five bytes follow: one flag byte saying that a modification time is present, and four for the
  // seconds.
  Put16(extra, 5);
  extra += '\x01';
  Put32(extra, seconds);
  return extra;
}

std::string ResourceXml(const std::string& entries) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n" + entries + "\n</root>\n";
}

ScopedDui::ScopedDui(const std::u16string& resourceFile, int langId, IDuiLoadCallback* callback,
                     const std::u16string& style) {
  DuiStartRecord record;
  record.nLangId = langId;
  record.pLoadCallback = callback;
  record.strResourceFile = CString(resourceFile);
  record.strStyle = CString(style);
  dui_ = new DuiSystem(record);
}

ScopedDui::~ScopedDui() {
  delete dui_;
  // The DPI outlives the DuiSystem, so it is reset here to keep one test's setting out of the
  // next.
  dui::ResetDpiForTests();
  dui::SetDisplayDpiForTests(0, 0);
}

CapturedLog::CapturedLog(const ProgramFolder& folder, const std::string& name)
    : folder_(folder), name_(name) {
  DuiLogFile& log = DuiLogFile::Instance();
  // WindowsPath ends in a backslash, so the name can be appended as it is.
  log.SetFile(CString(folder.WindowsPath()) + CString(platform::ToWindowsPath(name)));
  log.SetLevel(0);
}

CapturedLog::~CapturedLog() { DuiLogFile::Instance().Close(); }

std::string CapturedLog::Text() const { return folder_.Read(name_); }

}  // namespace duitest
