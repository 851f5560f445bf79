/*
 * Loads OpenSSL at run time and fills the function table that the rest of the program calls
 * through. The first OpenSsl() call runs Load, which opens the library and looks up each name of
 * NET_OPENSSL_FUNCTIONS with Bind. The table is handed out only when every look-up succeeded, so a
 * caller with a non-null pointer need not test single members. The outcome, good or bad, is kept
 * for the life of the process.
 */
#include "net/openssl_library.h"

#include <dlfcn.h>

#include <cstdio>
#include <mutex>

namespace {

// The ABI the headers describe (OpenSSL 3). libssl brings libcrypto with it,
// and a look-up in its handle searches both.
constexpr const char* kSslSoname = "libssl.so.3";

// F is deduced from the table member, so the address gets that function's own pointer type without
// a cast at the call. A failed look-up leaves `out` null and names the function on standard error.
template <typename F>
bool Bind(void* library, const char* name, F& out) {
  out = reinterpret_cast<F>(dlsym(library, name));
  if (out == nullptr) std::fprintf(stderr, "OpenSSL lacks a function the program calls: %s\n", name);
  return out != nullptr;
}

const OpenSslLibrary* Load() {
  // RTLD_NOW resolves the library's own symbols at once, so an unusable library fails here and not
  // in the middle of a connection. RTLD_LOCAL keeps its symbols out of the look-ups of libraries
  // loaded later.
  void* library = dlopen(kSslSoname, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    std::fprintf(stderr, "OpenSSL cannot be loaded: %s\n", dlerror());
    return nullptr;
  }
  // Static because its address is returned and used until the process ends.
  static OpenSslLibrary ssl;
  bool bound = true;
// Bind stands before `&& bound` on purpose: it runs for every name, so all missing functions are
// reported in one go. The other way round, the first miss would skip the remaining look-ups.
#define NET_OPENSSL_BIND(name) bound = Bind(library, #name, ssl.name) && bound;
  NET_OPENSSL_FUNCTIONS(NET_OPENSSL_BIND)
#undef NET_OPENSSL_BIND
  if (!bound) {
    // The addresses already bound go stale with this call, which is why nullptr is returned and
    // not the partly filled table. On success the library is never closed.
    dlclose(library);
    return nullptr;
  }
  return &ssl;
}

}  // namespace

// Threads that arrive during the first call wait until Load has finished. A failure is remembered
// too: nullptr stays the answer until the program is restarted, even if the library is installed
// meanwhile.
const OpenSslLibrary* OpenSsl() {
  static std::once_flag once;
  static const OpenSslLibrary* loaded = nullptr;
  std::call_once(once, [] { loaded = Load(); });
  return loaded;
}
