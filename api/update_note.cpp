#include "api/update_note.h"

#include <string>

#include "api/local_environment.h"
#include "foundation/app_log.h"
#include "foundation/file_replace.h"
#include "platform/base/files.h"
#include "platform/base/ini.h"
#include "platform/base/paths.h"

namespace {

// Reads start with the buffer the file was designed for and grow while the
// profile functions report a cut: a usage report or a long section kept in
// the file must come back whole, or a retry would send a broken body.
constexpr DWORD kFirstBufferChars = 2048;
constexpr DWORD kLargestBufferChars = 1u << 22;

void MakeOwnerOnly(const CString& path) {
  foundation::MakeFileOwnerOnly(
      platform::ToLinuxPath(std::u16string_view(path.GetString(), path.GetLength())));
}

}  // namespace

CString UpdateNotePath() { return HomeFilePath(u"USER\\UPDATE\\UpdateNote.ini"); }

CString ReadUpdateNote(const char16_t* section, const char16_t* key) {
  const CString path = UpdateNotePath();
  std::u16string buffer;
  for (DWORD size = kFirstBufferChars;; size *= 2) {
    buffer.assign(size, u'\0');
    const DWORD length =
        GetPrivateProfileStringW(section, key, u"", buffer.data(), size, path.GetString());
    if (length + 1 < size || size >= kLargestBufferChars) return CString(buffer.c_str());
  }
}

bool WriteUpdateNote(const char16_t* section, const char16_t* key, const CString& value) {
  CreateDirectoryW(HomeFilePath(u"USER").GetString(), nullptr);
  CreateDirectoryW(HomeFilePath(u"USER\\UPDATE").GetString(), nullptr);
  const CString path = UpdateNotePath();
  MakeOwnerOnly(path);
  if (WritePrivateProfileStringW(section, key, value.GetString(), path.GetString())) return true;
  if (Log_isInitialised()) {
    CString line;
    line.Format(u"Write [%s] [%s] to %s failed", section, key, u"UpdateNote.ini");
    Log_writeChar(line.GetString(), u'E');
  }
  return false;
}

void ReadUpdateNoteSection(const char16_t* section,
                           std::vector<std::pair<CString, CString>>& lines) {
  const CString path = UpdateNotePath();
  std::u16string buffer;
  DWORD length = 0;
  for (DWORD size = kFirstBufferChars;; size *= 2) {
    buffer.assign(size, u'\0');
    length = GetPrivateProfileSectionW(section, buffer.data(), size, path.GetString());
    if (length + 2 < size || size >= kLargestBufferChars) break;
  }
  // NUL-separated "key=value" entries, two NULs at the end.
  for (std::size_t at = 0; at < length && buffer[at] != u'\0';) {
    const std::size_t end = buffer.find(u'\0', at);
    const CString line(buffer.substr(at, end - at).c_str());
    const int equals = line.Find(u'=');
    if (equals >= 0) lines.emplace_back(line.Left(equals), line.Mid(equals + 1));
    at = end + 1;
  }
}
