// OpenSSL stays out of a process until the first call that needs it: the
// libraries that call it load without it, and the first call loads it and
// gets working functions. Where it cannot be used, the load says so once
// and every caller takes its own failure path.
#include "net/openssl_library.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "api/member_login.h"
#include "net/key_digest.h"
#include "net/payload_cipher.h"
#include "net/ssl_socket.h"
#include "net/tls_errors.h"

namespace {

bool InProcess(const char* soname) {
  void* loaded = dlopen(soname, RTLD_NOW | RTLD_NOLOAD);
  if (loaded) dlclose(loaded);
  return loaded != nullptr;
}

std::string InBinFolder(const char* name) {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / name).string();
}

TEST(OpenSslLibrary, LoadsOnlyOnFirstUseAndWorks) {
  // The program's libraries that make TLS connections, digests and ciphers.
  for (const char* user : {"libnet.so", "libapi.so"}) {
    void* library = dlopen(InBinFolder(user).c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
  }
  for (const char* soname : {"libssl.so.3", "libcrypto.so.3"})
    EXPECT_FALSE(InProcess(soname)) << soname << " linked: every start of the program would load it";

  const OpenSslLibrary* ssl = OpenSsl();
  ASSERT_NE(ssl, nullptr);
  EXPECT_TRUE(InProcess("libssl.so.3"));
  EXPECT_TRUE(InProcess("libcrypto.so.3"));
  EXPECT_EQ(OpenSsl(), ssl);

  // SHA-256 of "abc" (FIPS 180-2, appendix B.1).
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  ASSERT_EQ(ssl->EVP_Digest("abc", 3, digest, &length, ssl->EVP_sha256(), nullptr), 1);
  ASSERT_EQ(length, 32u);
  EXPECT_EQ(digest[0], 0xba);
  EXPECT_EQ(digest[31], 0xad);

  // A client context takes the settings the program gives every connection.
  SSL_CTX* ctx = ssl->SSL_CTX_new(ssl->TLS_client_method());
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(ssl->SSL_CTX_ctrl(ctx, SSL_CTRL_SET_MIN_PROTO_VERSION, TLS1_2_VERSION, nullptr), 1);
  EXPECT_EQ(ssl->SSL_CTX_ctrl(ctx, SSL_CTRL_GET_MIN_PROTO_VERSION, 0, nullptr), TLS1_2_VERSION);
  ssl->SSL_CTX_free(ctx);
}

// Runs in the death test's child: a library with libssl's name and none of
// its functions is in the process before the first call. Exits 0 when every
// caller failed as it should, else 1 after naming the ones that did not.
[[noreturn]] void CallersWithoutOpenSsl() {
  if (dlopen(InBinFolder("libnet_test_ssl_stub.so").c_str(), RTLD_NOW | RTLD_LOCAL) == nullptr) {
    std::fprintf(stderr, "stub: %s\n", dlerror());
    std::exit(2);
  }
  std::vector<const char*> faults;
  if (OpenSsl() != nullptr) faults.push_back("the table");

  CSslSocket socket;
  if (socket.CreateSocket() || socket.GetSocketLastError() != SEC_E_INTERNAL_ERROR) faults.push_back("TLS socket");

  const std::string key(32, 'k');
  std::string sealed;
  if (AES256ECBEncrypt(sealed, key.data(), key.size(), "text", 4) != net::kCipherNoContext)
    faults.push_back("ECB cipher");
  std::vector<std::uint8_t> cbc;
  if (AES256CBCEncrypt("text", std::vector<std::uint8_t>(32, 1), cbc) == 0 || !cbc.empty())
    faults.push_back("CBC cipher");

  std::vector<std::uint8_t> sha;
  SHA256Text(sha, "mem", "pid", "app", "vc", "hid", "20240305093007");
  if (!sha.empty()) faults.push_back("key digest");
  if (!HashPassword(u"password").IsEmpty()) faults.push_back("password hash");

  for (const char* fault : faults) std::fprintf(stderr, "did not fail: %s\n", fault);
  std::exit(faults.empty() ? 0 : 1);
}

// A death test runs before the tests above load the real library.
TEST(OpenSslLibraryDeathTest, WithoutItEveryCallerFailsAndTheLoadSaysWhy) {
  EXPECT_EXIT(CallersWithoutOpenSsl(), ::testing::ExitedWithCode(0),
              "OpenSSL lacks a function the program calls: BIO_clear_flags");
}

}  // namespace
