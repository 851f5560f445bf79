/*
 * Loads libcurl at run time and hands out one table of its functions. The first Curl() call opens
 * the library, binds each table entry by name and runs the global set-up, all under one call_once.
 * The outcome, table or null, is kept for later calls. A test can change the library name only
 * until that first call begins.
 */
#include "foundation/curl_library.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "foundation/curl_library_testing.h"

namespace {

// The ABI the header describes (libcurl 4, "libcurl.so.4"); a test may name
// another library before the first load.
std::atomic<const char*> g_curlSoname{"libcurl.so.4"};
std::atomic<bool> g_loadStarted{false};

// F is deduced from the table field, so the cast follows the type that libcurl's header declares
// for the function.
template <typename F>
bool Bind(void* library, const char* name, F& out) {
  out = reinterpret_cast<F>(dlsym(library, name));
  return out != nullptr;
}

const CurlLibrary* Load() {
  // RTLD_NOW resolves the library's undefined functions here, so an unresolved one fails the load
  // instead of a later transfer. RTLD_LOCAL keeps its symbols out of the lookup for libraries
  // loaded afterwards.
  void* library = dlopen(g_curlSoname.load(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    std::fprintf(stderr, "libcurl cannot be loaded: %s\n", dlerror());
    return nullptr;
  }
  static CurlLibrary curl;
  // The chain stops at the first name not found, so the dlerror() text below is about that name.
  const bool bound =
      Bind(library, "curl_global_init", curl.global_init) && Bind(library, "curl_global_cleanup", curl.global_cleanup) &&
      Bind(library, "curl_easy_init", curl.easy_init) && Bind(library, "curl_easy_setopt", curl.easy_setopt) &&
      Bind(library, "curl_easy_perform", curl.easy_perform) && Bind(library, "curl_easy_getinfo", curl.easy_getinfo) &&
      Bind(library, "curl_easy_cleanup", curl.easy_cleanup) && Bind(library, "curl_easy_strerror", curl.easy_strerror) &&
      Bind(library, "curl_easy_escape", curl.easy_escape) && Bind(library, "curl_free", curl.free) &&
      Bind(library, "curl_slist_append", curl.slist_append) &&
      Bind(library, "curl_slist_free_all", curl.slist_free_all) && Bind(library, "curl_mime_init", curl.mime_init) &&
      Bind(library, "curl_mime_addpart", curl.mime_addpart) && Bind(library, "curl_mime_name", curl.mime_name) &&
      Bind(library, "curl_mime_filename", curl.mime_filename) && Bind(library, "curl_mime_type", curl.mime_type) &&
      Bind(library, "curl_mime_data", curl.mime_data) && Bind(library, "curl_mime_data_cb", curl.mime_data_cb) &&
      Bind(library, "curl_mime_free", curl.mime_free) && Bind(library, "curl_url", curl.url) &&
      Bind(library, "curl_url_set", curl.url_set) && Bind(library, "curl_url_get", curl.url_get) &&
      Bind(library, "curl_url_cleanup", curl.url_cleanup);
  if (!bound) {
    std::fprintf(stderr, "libcurl lacks a function the program calls: %s\n", dlerror());
    dlclose(library);
    return nullptr;
  }
  // Not thread-safe in libcurl: it runs here, once, under the call_once.
  if (curl.global_init(CURL_GLOBAL_ALL) != CURLE_OK) {
    std::fprintf(stderr, "libcurl could not be initialised\n");
    return nullptr;
  }
  // Registered only after a successful set-up, so the clean-up always has a matching global_init.
  // The lambda needs no capture because the table is static.
  std::atexit([] { curl.global_cleanup(); });
  return &curl;
}

}  // namespace

const CurlLibrary* Curl() {
  static std::once_flag once;
  static const CurlLibrary* loaded = nullptr;
  // A null result is a normal return and completes the call_once, so a failed load is not tried
  // again.
  std::call_once(once, [] {
    g_loadStarted = true;
    loaded = Load();
  });
  return loaded;
}

bool SetCurlLibraryNameForTests(const char* soname) {
  if (g_loadStarted) return false;
  g_curlSoname = soname;
  return true;
}
