// What the crash-report tests share: a program folder whose Keys.ini holds
// the shipped dump-list key and whose TLS setting trusts the test CA, the
// crash-report server on a scripted HTTPS peer, dumps made through the
// platform's dump writer, and the dump list read and written with OpenSSL
// (not with the program's own cipher).
#pragma once

#include <openssl/evp.h>
#include <openssl/md5.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <string>

#include "api/server_lists.h"
#include "app/crash/crash_paths.h"
#include "foundation/program_keys.h"
#include "platform/base/files.h"
#include "platform/base/handles.h"
#include "platform/base/utf.h"
#include "platform/crash/minidump.h"
#include "tests/foundation/support/test_folder.h"
#include "tools/test_peers/http_peer.h"
#include "tools/test_peers/tls_fixture.h"

namespace crashtest {

inline constexpr char kListKey[] = "No.158,Sec.4,Meilun.W.Rd,Hualien";
inline constexpr char kListIv[] = "5520917346180427";

inline std::string ListCipher(const std::string& bytes, bool encrypt) {
  std::string out(bytes.size() + 32, '\0');
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int length = 0, tail = 0;
  EVP_CipherInit_ex(ctx, EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char*>(kListKey),
                    reinterpret_cast<const unsigned char*>(kListIv), encrypt ? 1 : 0);
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  EVP_CipherUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &length,
                   reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  EVP_CipherFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + length, &tail);
  EVP_CIPHER_CTX_free(ctx);
  out.resize(static_cast<std::size_t>(length + tail));
  return out;
}

// The list file for a JSON text: text, a zero byte, zero padding.
inline std::string EncryptList(const std::string& json) {
  std::string plain = json;
  plain.push_back('\0');
  plain.resize((plain.size() + 15) / 16 * 16, '\0');
  return ListCipher(plain, true);
}

inline std::string Md5Hex(const std::string& bytes) {
  unsigned char digest[16];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : digest) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

// The test CA and the report server's certificate, made once per process.
inline const peers::TlsFixture& SceneCerts() {
  struct Holder {
    Holder() : folder(peers::MakeTempFolder("crash_certs_")), certs(folder) {}
    ~Holder() { peers::RemoveTree(folder); }
    std::string folder;
    peers::TlsFixture certs;
  };
  static Holder holder;
  return holder.certs;
}

inline peers::HttpPeer::TlsFiles SceneServerFiles() {
  return {SceneCerts().valid.cert, SceneCerts().valid.key};
}

// A program folder with the shipped dump-list key and the report server on
// the peer (the first "ex" entry); the crash paths point into it.
class CrashScene {
 public:
  CrashScene() {
    folder.WriteFile("SYS/SET/SystemSetting.ini", "[TLS]\r\nEXTRA_CA_FILE=" + SceneCerts().CaFile() + "\r\n");
    folder.WriteFile("SYS/SET/Keys.ini", "[DumpList]\r\nKey=" +
                                             testsupport::Hex(reinterpret_cast<const std::uint8_t*>(kListKey), 32) +
                                             "\r\nIV=" +
                                             testsupport::Hex(reinterpret_cast<const std::uint8_t*>(kListIv), 16) +
                                             "\r\n");
    foundation::ReloadProgramKeys();
    PlatformRecord().exchangeTexts = {CString(platform::Utf8ToUtf16(peer.BaseUrl()).c_str())};
    InitCrashPaths();
  }
  ~CrashScene() {
    PlatformRecord().exchangeTexts.clear();
    InitCrashPaths();
  }

  std::string DumpPath(const std::string& name) const { return folder.LinuxPath() + "/SYS/DMP/" + name; }
  std::string ListFile() const { return folder.ReadFile("SYS/DMP/dmp.list"); }
  // The list's JSON text, read with OpenSSL; "" when it is not there.
  std::string ListJson() const {
    const std::string plain = ListCipher(ListFile(), false);
    return plain.substr(0, plain.find('\0'));
  }
  void WriteListJson(const std::string& json) const { folder.WriteFile("SYS/DMP/dmp.list", EncryptList(json)); }

  // A real dump of an access violation; returns its bytes.
  std::string WriteDump(const std::string& name, DWORD code = 0xC0000005) const {
    HANDLE file = CreateFileW(platform::Utf8ToUtf16(DumpPath(name)).c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXCEPTION_RECORD record{};
    record.ExceptionCode = code;
    CONTEXT context{};
    EXCEPTION_POINTERS pointers{&record, &context};
    MINIDUMP_EXCEPTION_INFORMATION info{1, &pointers, TRUE};
    MiniDumpWriteDump(nullptr, 0, file, MiniDumpNormal, &info, nullptr, nullptr);
    CloseHandle(file);
    return folder.ReadFile("SYS/DMP/" + name);
  }
  // Last-write time at local noon of the day.
  void SetWriteDay(const std::string& name, int year, int month, int day, int secondOffset = 0) const {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = 12;
    t.tm_isdst = -1;
    const timespec when{std::mktime(&t) + secondOffset, 0};
    const timespec times[2] = {when, when};
    utimensat(AT_FDCWD, DumpPath(name).c_str(), times, 0);
  }

  testsupport::TempProgramFolder folder{false};
  peers::HttpPeer peer{SceneServerFiles()};
};

}  // namespace crashtest
