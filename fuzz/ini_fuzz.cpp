// Settings files: the input is the file's bytes (code page 950, UTF-8 or
// UTF-16LE with their marks). Every section, key and value is read back
// through the profile calls, with roomy and with tiny buffers, and one key
// is written and must then read back as written.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "platform/base/ini.h"
#include "platform/base/paths.h"

namespace {

constexpr DWORD kRoom = 4096;

// A NUL-separated list ending in two NULs, split.
std::vector<std::u16string> SplitList(const std::vector<WCHAR>& buffer, DWORD length) {
  std::vector<std::u16string> items;
  std::u16string item;
  for (DWORD i = 0; i < length; ++i) {
    if (buffer[i] == 0) {
      if (!item.empty()) items.push_back(item);
      item.clear();
    } else {
      item.push_back(buffer[i]);
    }
  }
  if (!item.empty()) items.push_back(item);
  return items;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::WriteProgramFile("SET/fuzz.ini", std::string_view(reinterpret_cast<const char*>(data), size));
  const std::u16string file = fuzz::ProgramFolderWindows() + u"\\SET\\fuzz.ini";
  const LPCWSTR path = file.c_str();

  std::vector<WCHAR> buffer(kRoom);
  DWORD length = GetPrivateProfileSectionNamesW(buffer.data(), kRoom, path);
  FUZZ_CHECK(length < kRoom);
  const std::vector<std::u16string> sections = SplitList(buffer, length);
  std::size_t reads = 0;
  for (const std::u16string& section : sections) {
    length = GetPrivateProfileSectionW(section.c_str(), buffer.data(), kRoom, path);
    FUZZ_CHECK(length < kRoom);
    length = GetPrivateProfileStringW(section.c_str(), nullptr, u"", buffer.data(), kRoom, path);
    FUZZ_CHECK(length < kRoom);
    for (const std::u16string& key : SplitList(buffer, length)) {
      if (++reads > 64) break;  // each read parses the file again
      std::vector<WCHAR> value(kRoom, u'#');
      const DWORD got = GetPrivateProfileStringW(section.c_str(), key.c_str(), u"", value.data(), kRoom, path);
      FUZZ_CHECK(got < kRoom && value[got] == 0);
      WCHAR tiny[3] = {u'#', u'#', u'#'};
      const DWORD cut = GetPrivateProfileStringW(section.c_str(), key.c_str(), u"", tiny, 2, path);
      FUZZ_CHECK(cut <= 1 && tiny[cut] == 0 && tiny[2] == u'#');
      GetPrivateProfileIntW(section.c_str(), key.c_str(), -7, path);
    }
  }

  // One written key reads back whatever the file held around it.
  if (WritePrivateProfileStringW(u"Fuzz", u"Written", u"value 1", path)) {
    WCHAR value[32] = {};
    GetPrivateProfileStringW(u"fuzz", u"WRITTEN", u"", value, 32, path);
    FUZZ_CHECK(std::u16string(value) == u"value 1");
    WritePrivateProfileStringW(u"Fuzz", nullptr, nullptr, path);
  }
  return 0;
}
