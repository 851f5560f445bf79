// libcurl stays out of a process until the first call that needs it: the
// libraries that call it load without it, and the first call loads it and
// gets working functions.
#include "foundation/curl_library.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

bool CurlInProcess() {
  void* loaded = dlopen("libcurl.so.4", RTLD_NOW | RTLD_NOLOAD);
  if (loaded) dlclose(loaded);
  return loaded != nullptr;
}

std::string InBinFolder(const char* name) {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / name).string();
}

TEST(CurlLibrary, LoadsOnlyOnFirstUseAndWorks) {
  // The program's libraries that make transfers and check addresses.
  for (const char* user : {"libnet.so", "libdui_advanced.so"}) {
    void* library = dlopen(InBinFolder(user).c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
  }
  EXPECT_FALSE(CurlInProcess()) << "linked: every start of the program would load it";

  const CurlLibrary* curl = Curl();
  ASSERT_NE(curl, nullptr);
  EXPECT_TRUE(CurlInProcess());
  EXPECT_EQ(Curl(), curl);

  CURLU* url = curl->url();
  ASSERT_NE(url, nullptr);
  ASSERT_EQ(curl->url_set(url, CURLUPART_URL, "https://example.test:8443/a%20b?q=1", 0), CURLUE_OK);
  char* path = nullptr;
  ASSERT_EQ(curl->url_get(url, CURLUPART_PATH, &path, CURLU_URLDECODE), CURLUE_OK);
  EXPECT_STREQ(path, "/a b");
  curl->free(path);
  curl->url_cleanup(url);

  CURL* easy = curl->easy_init();
  ASSERT_NE(easy, nullptr);
  EXPECT_EQ(curl->easy_setopt(easy, CURLOPT_TIMEOUT_MS, 1000L), CURLE_OK);
  char* escaped = curl->easy_escape(easy, "a b/c", 5);
  EXPECT_STREQ(escaped, "a%20b%2Fc");
  curl->free(escaped);
  curl->easy_cleanup(easy);
}

}  // namespace
