/*
 * Keeps the last login in an ini file and turns it back into usable values. ReadKey and WriteKey
 * handle the text as stored; enciphering happens only in SaveLoginSettings and deciphering only in
 * LoadLoginSettings, while MigrateLoginSettings moves stored text unchanged. Loading looks at the
 * newer keys alone, so a migration has to come before it for an older file to be understood.
 */
#include "app/login/saved_login.h"

#include <string>

#include "api/local_environment.h"
#include "api/member_login.h"
#include "foundation/app_log.h"
#include "foundation/file_replace.h"
#include "foundation/string_cipher.h"
#include "platform/base/files.h"
#include "platform/base/ini.h"
#include "platform/base/paths.h"
#include "platform/base/stdio_files.h"

namespace {

constexpr const char16_t* kSection = u"LOGIN";
constexpr DWORD kBufferChars = 2048;

// A missing file or key reads as an empty string, so callers cannot tell missing from empty.
CString ReadKey(const CString& path, const char16_t* key) {
  std::u16string buffer(kBufferChars, u'\0');
  GetPrivateProfileStringW(kSection, key, u"", buffer.data(), kBufferChars, path.GetString());
  return CString(buffer.c_str());
}

// Each call creates one folder level, so the parent comes first; a folder that already exists is
// no error here. Callers run this before their first write.
void PrepareFile(const CString& path) {
  CreateDirectoryW(HomeFilePath(u"USER").GetString(), nullptr);
  CreateDirectoryW(HomeFilePath(u"USER\\SET").GetString(), nullptr);
  foundation::MakeFileOwnerOnly(
      platform::ToLinuxPath(std::u16string_view(path.GetString(), path.GetLength())));
}

bool WriteKey(const CString& path, const char16_t* key, const CString& value) {
  if (WritePrivateProfileStringW(kSection, key, value.GetString(), path.GetString())) return true;
  // The log line names the key but not its value, which may be an account or a secret.
  if (Log_isInitialised()) {
    CString line;
    line.Format(u"Write [LOGIN] %s to VRKLogin.ini failed", key);
    Log_writeChar(line.GetString(), u'E');
  }
  return false;
}

}  // namespace

CString SavedLoginPath() { return HomeFilePath(u"USER\\SET\\VRKLogin.ini"); }

void MigrateLoginSettings() {
  const CString path = SavedLoginPath();
  const CString way = ReadKey(path, u"LOGIN_WAY");
  CString id = ReadKey(path, u"LOGIN_ID");
  CString idPassword = ReadKey(path, u"LOGIN_ID_PWD");
  const CString account = ReadKey(path, u"LOGIN_MACC");
  const CString secret = ReadKey(path, u"LOGIN_MACC_MM");
  if (id.IsEmpty()) return;
  // The newer pair wins only when complete. If a move was cut short after LOGIN_ID_PWD was
  // removed, idPassword is empty here, and without this step it would overwrite the secret already
  // moved.
  if (!account.IsEmpty() && !secret.IsEmpty()) {
    id = account;
    idPassword = secret;
  }
  // The new keys land before the older ones go, LOGIN_ID (which starts the
  // move) last: a kill at any point leaves a file from which the next
  // start moves the saved login again. Each write replaces the file whole.
  PrepareFile(path);
  if (!WriteKey(path, u"LOGIN_WAY", way) || !WriteKey(path, u"LOGIN_MACC", id) ||
      !WriteKey(path, u"LOGIN_MACC_MM", idPassword))
    return;
  if (!WritePrivateProfileStringW(kSection, u"LOGIN_ID_PWD", nullptr, path.GetString())) return;
  WritePrivateProfileStringW(kSection, u"LOGIN_ID", nullptr, path.GetString());
}

SavedLogin LoadLoginSettings() {
  const CString path = SavedLoginPath();
  SavedLogin saved;
  saved.way = ReadKey(path, u"LOGIN_WAY");
  const CString account = ReadKey(path, u"LOGIN_MACC");
  CString secret = ReadKey(path, u"LOGIN_MACC_MM");
  if (!account.IsEmpty()) saved.account = DecryptString(account);
  const int mark = static_cast<int>(std::char_traits<char16_t>::length(kDigestMark));
  // The mark stands in front of the enciphered text, so it is cut off before deciphering: "D1:abc"
  // leaves "abc" and sets the flag.
  if (secret.Left(mark) == kDigestMark) {
    saved.secretIsDigest = true;
    secret = secret.Mid(mark);
  }
  if (!secret.IsEmpty()) saved.secret = DecryptString(secret);
  // A mark with no usable secret behind it must not announce a digest.
  if (saved.secret.IsEmpty()) saved.secretIsDigest = false;
  return saved;
}

bool SaveLoginSettings(int way, const CString& account, const CString& secret, bool secretIsDigest) {
  const CString path = SavedLoginPath();
  PrepareFile(path);
  CString wayText;
  wayText.Format(u"%d", way);
  bool ok = WriteKey(path, u"LOGIN_WAY", wayText);
  // The write stands left of && so that it still runs after an earlier failure; ok stays false all
  // the same.
  if (!account.IsEmpty()) ok = WriteKey(path, u"LOGIN_MACC", EncryptString(account)) && ok;
  if (!secret.IsEmpty()) {
    CString stored;
    // Only a password is hashed, and a secret that is already the digest is not hashed twice.
    if (way == kLoginWayPassword)
      stored = CString(kDigestMark) + EncryptString(secretIsDigest ? secret : HashPassword(secret));
    else
      stored = EncryptString(secret);
    ok = WriteKey(path, u"LOGIN_MACC_MM", stored) && ok;
  }
  return ok;
}

int ReadVerifyInterval() {
  const CString path = HomeFilePath(u"SYS\\SET\\SystemSetting.ini");
  return static_cast<int>(GetPrivateProfileIntW(u"SYS", u"VERIFY_TIMER", 0, path.GetString()));
}
