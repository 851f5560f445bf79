/*
 * Builds the two session keys from the login fields. MD5Hex and SHA256Text both begin by refusing
 * empty fields and a time text that net::IsKeyTimeText rejects, then join the fields with "|" and
 * hash the result. The digest is written to `out` as the last step, so a refused call leaves the
 * caller's old value in place. The SHA-256 path needs the OpenSSL table and can also fail when
 * that cannot be loaded; the MD5 path does not use it. Nothing is shared between calls here.
 */
#include "net/key_digest.h"

#include "foundation/md5.h"
#include "net/openssl_library.h"

namespace {

// Reads `n` decimal digits starting at `at`. It checks neither the range nor the characters, so
// the caller must have proved both first. For "20240131235960", at 4 and n 2 give 0 * 10 + 0 = 0,
// then 0 * 10 + 1 = 1, the month.
int Number(const std::string& s, std::size_t at, std::size_t n) {
  int v = 0;
  for (std::size_t i = at; i < at + n; ++i) v = v * 10 + (s[i] - '0');
  return v;
}

// `out` must have room for EVP_MAX_MD_SIZE bytes. False covers both an OpenSSL that could not be
// loaded and a digest call that failed; `out` and `len` count only after true.
bool Sha256(const std::string& text, unsigned char* out, unsigned int* len) {
  const OpenSslLibrary* ssl = OpenSsl();
  return ssl != nullptr && ssl->EVP_Digest(text.data(), text.size(), out, len, ssl->EVP_sha256(), nullptr) == 1;
}

}  // namespace

namespace net {

// The length test and the digit loop come first because Number relies on them: after them every
// offset up to 13 exists and no value can be negative.
bool IsKeyTimeText(const std::string& times) {
  if (times.size() != 14) return false;
  for (char c : times)
    if (c < '0' || c > '9') return false;
  const int month = Number(times, 4, 2), day = Number(times, 6, 2);
  // No lower bounds are needed, since two digits give 0 to 99. Second 60 is let through, as in a
  // leap second: "20161231235960" passes, while the same text ending in 61 does not. The four year
  // digits are not range-checked.
  const int hour = Number(times, 8, 2), minute = Number(times, 10, 2), second = Number(times, 12, 2);
  return month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour <= 23 && minute <= 59 &&
         second <= 60;
}

}  // namespace net

int MD5Hex(std::string& out, const std::string& pid, const std::string& app,
           const std::string& ver, const std::string& hid, const std::string& times) {
  // 6 is the only failure code, and it is returned before `out` is touched.
  if (pid.empty() || app.empty() || ver.empty() || hid.empty() || !net::IsKeyTimeText(times))
    return 6;
  // The separators keep neighbouring fields apart: "ab" and "c" give "ab|c", while "a" and "bc"
  // give "a|bc". The order and the separator must match what the server hashes, or the two sides
  // hold different keys.
  out = GetMD5String(pid + "|" + app + "|" + ver + "|" + hid + "|" + times);
  return 0;
}

int SHA256Text(std::vector<std::uint8_t>& out, const std::string& mem, const std::string& pid,
               const std::string& app, const std::string& vc, const std::string& hid,
               const std::string& times) {
  // The return value is the same as on success, so a caller learns of a refusal only from `out`,
  // for example by passing an empty vector and testing whether it is still empty.
  if (mem.empty() || pid.empty() || app.empty() || vc.empty() || hid.empty() ||
      !net::IsKeyTimeText(times))
    return 0;
  const std::string text = mem + "|" + pid + "|" + app + "|" + vc + "|" + hid + "|" + times;
  // Sized for the largest digest OpenSSL can produce; SHA-256 fills 32 bytes of it.
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  // The length is checked as well as the result, so `out` receives exactly the 32 bytes an AES-256
  // key needs or nothing new.
  if (!Sha256(text, digest, &len) || len != 32) return 0;
  out.assign(digest, digest + len);
  return 0;
}
