/*
 * Stores stage replies as encrypted text files and reads them back. Saving goes from UTF-16 to
 * UTF-8, through the cipher, to Base64 and then to a whole-file replacement; loading runs the same
 * steps backwards. Both sides build the path with CachePath, so a name given to one finds the file
 * of the other. Failures are logged and never thrown on purpose: a load that fails simply returns
 * empty text.
 */
#include "api/reply_cache.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "api/local_environment.h"
#include "api/shared_helpers.h"
#include "foundation/app_log.h"
#include "foundation/base64.h"
#include "foundation/file_replace.h"
#include "foundation/string_cipher.h"
#include "net/log_mask.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/utf.h"

namespace {

CString HomeFolder() {
  const CString& home = GetLocalEnvironment().homeFolder;
  // Without a configured home folder the caches live under the program's own folder.
  return home.IsEmpty() ? CString(platform::ProgramFolder()) : home;
}

CString CachePath(const CString& name) {
  CString path;
  path.Format(u"%s\\USER\\SET\\%s", HomeFolder().GetString(), name.GetString());
  return path;
}

void LogOpenFailed(const CString& name, int cause) {
  CString text;
  text.Format(u"打開%s發生錯誤:%d", name.GetString(), cause);
  api::LogError(text);
}

}  // namespace

void SaveStageCache(const CString& reply, const CString& name) {
  const std::string plain =
      platform::Utf16ToUtf8(std::u16string_view(reply.GetString(), reply.GetLength()));
  // Always at least one pad byte: 15 bytes take 16, 16 bytes take 32.
  std::vector<std::uint8_t> cipher((plain.size() / 16 + 1) * 16);
  // Any size other than the expected one counts as failure. The return comes before any file work,
  // so an earlier cache stays as it was.
  if (AesEncryptBuffer(reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size(),
                       cipher.data(), cipher.size()) != cipher.size()) {
    CString text;
    text.Format(u"加密%s發生錯誤", name.GetString());
    api::LogError(text);
    return;
  }
  const std::string base64 = Base64Encode(cipher.data(), cipher.size());
  const CString folder = HomeFolder() + u"\\USER\\SET";
  // CreateDirectoryW makes one level at a time, so USER has to come before SET. The results are
  // ignored because the folders normally exist already.
  CreateDirectoryW((HomeFolder() + u"\\USER").GetString(), nullptr);
  CreateDirectoryW(folder.GetString(), nullptr);
  // Owner-only: the caches hold tokens and, in the "u" files, a password.
  foundation::ReplaceFileOptions options;
  options.mode = 0600;
  int cause = 0;
  if (foundation::ReplaceFileContents(api::LinuxPath(CachePath(name)), base64.data(), base64.size(),
                                      options, &cause) != foundation::ReplaceFileResult::kOk)
    LogOpenFailed(name, cause);
}

CString LoadStageCache(const CString& name) {
  const std::string path = api::LinuxPath(CachePath(name));
  CString result;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    LogOpenFailed(name, errno);
  } else {
    std::string bytes;
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      // A signal can interrupt the read before any data arrives; that is no error, so it is tried
      // again.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    const std::size_t zero = bytes.find('\0');
    if (zero != std::string::npos) bytes.resize(zero);
    const std::string cipher = Base64Decode(bytes);
    std::u16string text;
    // The cipher works in blocks of 16 bytes: 32 decoded bytes go on, while 0 or 20 are rejected
    // before decryption.
    bool valid = !cipher.empty() && cipher.size() % 16 == 0;
    if (valid) {
      std::vector<std::uint8_t> plain(cipher.size(), 0);
      AesDecryptBuffer(reinterpret_cast<const std::uint8_t*>(cipher.data()), cipher.size(),
                       plain.data());
      std::string narrow(reinterpret_cast<const char*>(plain.data()), plain.size());
      // The text ends at the first zero byte, which drops zero padding from the last block.
      const std::size_t end = narrow.find('\0');
      if (end != std::string::npos) narrow.resize(end);
      // This conversion decides whether the decrypted bytes are text at all; if it fails, `result`
      // stays empty.
      valid = platform::TryUtf8ToUtf16(narrow, text);
    }
    if (valid) {
      result = CString(text);
    } else {
      CString line;
      line.Format(u"%s檔案內容無效，已略過", name.GetString());
      api::LogError(line);
    }
  }
  if (Log_wants(4)) {
    // Caches hold tokens and, in the "u" files, the password: only masked
    // JSON reaches the log.
    const bool json = !result.IsEmpty() && result[0] == u'{';
    CString line;
    line.Format(u"%s檔案內容:%s", name.GetString(),
                json ? MaskSecretsForLog(result).GetString() : (result.IsEmpty() ? u"" : u"***"));
    Log_write(line.GetString(), 4);
  }
  return result;
}
