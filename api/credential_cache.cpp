/*
 * Turns a password digest into a stored record and later tests a digest against it.
 * SaveLoginCredential draws a salt, derives bytes from the digest and hands the JSON text to
 * SaveStageCache; LoginCredentialMatches loads that text, repeats the derivation with the record's
 * own salt and count, and compares. Both go through Derive, so a change to its hash or inputs
 * makes existing records stop matching. The one shared variable, the iteration override, affects
 * saving but not checking.
 */
#include "api/credential_cache.h"

#include <array>
#include <atomic>
#include <string>

#include <rapidjson/document.h>

#include "api/json_body.h"
#include "api/local_environment.h"
#include "api/member_testing.h"
#include "api/reply_cache.h"
#include "api/request_conventions.h"
#include "api/shared_helpers.h"
#include "foundation/base64.h"
#include "foundation/json_text.h"
#include "foundation/text_convert.h"
#include "net/openssl_library.h"
#include "platform/base/stdio_files.h"
#include "platform/base/utf.h"

namespace {

// Compared exactly on reading: a record with another version is deleted as an old form, so
// changing this discards existing records.
constexpr const char16_t* kRecordVersion = u"1";
// Used for new records; checking takes the count from the record, so a new default leaves older
// records usable.
constexpr std::uint32_t kDefaultIterations = 600000;
// Bounds a record may name: a damaged or hostile file must not make the
// check run for minutes.
constexpr std::uint32_t kMaxIterations = 10000000;
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kDerivedBytes = 32;

// Zero means no override, and kDefaultIterations applies.
std::atomic<std::uint32_t> g_iterations{0};

// Fails when the OpenSSL library is not available or the derivation does not return 1; `out` is
// then not to be used.
bool Derive(const CString& digest, const std::string& salt, std::uint32_t iterations,
            std::array<unsigned char, kDerivedBytes>& out) {
  const OpenSslLibrary* ssl = OpenSsl();
  if (ssl == nullptr) return false;
  const std::string secret = CStringToUtf8(digest);
  return ssl->PKCS5_PBKDF2_HMAC(secret.data(), static_cast<int>(secret.size()),
                                reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                                static_cast<int>(iterations), ssl->EVP_sha256(), static_cast<int>(out.size()),
                                out.data()) == 1;
}

void DeleteOldForm() {
  DeleteFileW(HomeFilePath(CString(u"USER\\SET\\") + kCredentialFile).GetString());
  api::LogError(CString(kCredentialFile) + u"不是登入紀錄格式，已刪除");
}

}  // namespace

namespace apitesting {
void SetCredentialIterations(std::uint32_t iterations) { g_iterations = iterations; }
}  // namespace apitesting

void SaveLoginCredential(const CString& account, const CString& passwordDigest) {
  const std::uint32_t iterations = g_iterations != 0 ? g_iterations.load() : kDefaultIterations;
  std::string salt(kSaltBytes, '\0');
  std::array<unsigned char, kDerivedBytes> derived{};
  const OpenSslLibrary* ssl = OpenSsl();
  // The order matters: the null test guards the calls after it, and the salt must be filled before
  // Derive reads it. On failure nothing is written, so an earlier record stays.
  if (ssl == nullptr ||
      ssl->RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), static_cast<int>(salt.size())) != 1 ||
      !Derive(passwordDigest, salt, iterations, derived)) {
    api::LogError(CString(kCredentialFile) + u"無法產生登入紀錄");
    return;
  }
  CString count;
  count.Format(u"%u", iterations);
  // The member names hold "pwd" so that log masking hides their values.
  const std::string record = CompactJsonBody({
      {"v", CString(kRecordVersion)},
      {"acc", account},
      {"iter", count},
      {"pwd_salt", CString(platform::Utf8ToUtf16(Base64Encode(salt.data(), salt.size())))},
      {"pwd_hash", CString(platform::Utf8ToUtf16(Base64Encode(derived.data(), derived.size())))},
  });
  // A plain memset of an array about to go out of scope may be optimised away; OPENSSL_cleanse is
  // not.
  ssl->OPENSSL_cleanse(derived.data(), derived.size());
  SaveStageCache(CString(platform::Utf8ToUtf16(record)), kCredentialFile);
}

bool LoginCredentialMatches(const CString& account, const CString& passwordDigest) {
  const std::string text = CStringToUtf8(LoadStageCache(kCredentialFile));
  // With no text there is nothing to judge, so this returns before the branch that deletes the
  // file.
  if (text.empty()) return false;
  rapidjson::Document doc;
  ParseJsonText(doc, text);
  CString version, storedAccount, count, salt64, hash64;
  const bool isRecord = !doc.HasParseError() && doc.IsObject() &&
                        JsonGetString(doc, "v", version) && version == kRecordVersion &&
                        JsonGetString(doc, "acc", storedAccount) &&
                        JsonGetString(doc, "iter", count) &&
                        JsonGetString(doc, "pwd_salt", salt64) &&
                        JsonGetString(doc, "pwd_hash", hash64);
  if (!isRecord) {
    DeleteOldForm();
    return false;
  }
  // Another account is an ordinary mismatch: the file stays, and the costly derivation is skipped.
  if (storedAccount != account) return false;
  const std::string salt = Base64Decode(CStringToUtf8(salt64));
  const std::string stored = Base64Decode(CStringToUtf8(hash64));
  std::uint64_t n = 0;
  for (int i = 0; i < count.GetLength(); ++i) {
    // The limit is tested before each multiplication, so n cannot overflow: at most 10000000 * 10
    // + 9 is reached, and a further digit then gives false.
    if (count[i] < u'0' || count[i] > u'9' || n > kMaxIterations) return false;
    n = n * 10 + static_cast<std::uint64_t>(count[i] - u'0');
  }
  // An empty count leaves n at 0 and ends here. The size test must come before the comparison
  // below, which reads kDerivedBytes from `stored` whatever its length.
  if (n == 0 || n > kMaxIterations || salt.size() != kSaltBytes || stored.size() != kDerivedBytes)
    return false;
  std::array<unsigned char, kDerivedBytes> derived{};
  if (!Derive(passwordDigest, salt, static_cast<std::uint32_t>(n), derived)) return false;
  const OpenSslLibrary& ssl = *OpenSsl();  // loaded: Derive used it
  const bool same = ssl.CRYPTO_memcmp(derived.data(), stored.data(), kDerivedBytes) == 0;
  ssl.OPENSSL_cleanse(derived.data(), derived.size());
  return same;
}
