// OpenSSL stays out of a process until the first call that needs it: the
// libraries that call it load without it, and the first call loads it and
// gets working functions.
#include "net/openssl_library.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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

}  // namespace
