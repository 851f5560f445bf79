#include "net/tls_trust.h"

#include <sys/stat.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "foundation/app_log.h"
#include "net/openssl_library.h"
#include "net/tls_errors.h"
#include "platform/base/ini.h"
#include "platform/base/paths.h"
#include "platform/base/utf.h"

namespace {

std::atomic<bool> g_warnedNoCrl{false};

void WarnNoCrlOnce() {
  if (!g_warnedNoCrl.exchange(true)) {
    Log_write(u"TLS: no CRL is available for the server's chain; revocation not checked", 2);
  }
}

std::string ReadPathSetting(const std::u16string& iniPath, const char16_t* key) {
  WCHAR value[1024] = {};
  GetPrivateProfileStringW(u"TLS", key, u"", value, 1024, iniPath.c_str());
  std::u16string text(value);
  if (text.empty()) return std::string();
  const bool absolute = text[0] == u'\\' || text[0] == u'/' ||
                        (text.size() > 1 && text[1] == u':');
  if (!absolute) text = platform::ProgramFolder() + u"\\" + text;
  return platform::ToLinuxPath(text);
}

// OpenSSL asks this for every chain member. Only the absence of a CRL is
// forgiven; the error is cleared with it, or it would remain the chain's
// verification result although the chain was accepted.
int VerifyCallback(int ok, X509_STORE_CTX* store) {
  if (ok) return 1;
  if (OpenSsl()->X509_STORE_CTX_get_error(store) != X509_V_ERR_UNABLE_TO_GET_CRL) return 0;
  WarnNoCrlOnce();
  OpenSsl()->X509_STORE_CTX_set_error(store, X509_V_OK);
  return 1;
}

struct StoreFree {
  void operator()(X509_STORE* store) const { OpenSsl()->X509_STORE_free(store); }
};
using StorePtr = std::unique_ptr<X509_STORE, StoreFree>;

// The typed stack functions of OpenSSL's headers, over the library's
// untyped ones.
const OPENSSL_STACK* Untyped(const STACK_OF(X509)* certificates) {
  return reinterpret_cast<const OPENSSL_STACK*>(certificates);
}

struct CertificatesFree {
  void operator()(STACK_OF(X509)* certificates) const {
    OpenSsl()->OPENSSL_sk_pop_free(reinterpret_cast<OPENSSL_STACK*>(certificates),
                                   reinterpret_cast<OPENSSL_sk_freefunc>(OpenSsl()->X509_free));
  }
};

// The certificates of the system's CA file (SSL_CERT_FILE or OpenSSL's
// default), parsed once per process: parsing the bundle cost more than all
// the rest of a connection's set-up.
const STACK_OF(X509)* SystemCertificates() {
  static const std::unique_ptr<STACK_OF(X509), CertificatesFree> certificates([] {
    const OpenSslLibrary& ssl = *OpenSsl();
    StorePtr store(ssl.X509_STORE_new());
    X509_LOOKUP* lookup = store ? ssl.X509_STORE_add_lookup(store.get(), ssl.X509_LOOKUP_file()) : nullptr;
    // A system without the file trusts what its CA folder holds, as before.
    if (lookup != nullptr) ssl.X509_LOOKUP_ctrl(lookup, X509_L_FILE_LOAD, nullptr, X509_FILETYPE_DEFAULT, nullptr);
    ssl.ERR_clear_error();
    STACK_OF(X509)* all = store ? ssl.X509_STORE_get1_all_certs(store.get()) : nullptr;
    return all != nullptr ? all : reinterpret_cast<STACK_OF(X509)*>(ssl.OPENSSL_sk_new_null());
  }());
  return certificates.get();
}

// A trust file as it is now: its path, size and modification time. A file
// rewritten on disk gives another identity, so its new content is read.
std::string FileIdentity(const std::string& path) {
  if (path.empty()) return std::string();
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return path + "\n-";
  return path + "\n" + std::to_string(info.st_size) + "\n" + std::to_string(info.st_mtim.tv_sec) + "." +
         std::to_string(info.st_mtim.tv_nsec) + "\n" + std::to_string(info.st_ino);
}

// The system certificates, the system CA folder (looked up as needed), the
// extra CA file and the CRL file in one store; `error` is the Windows code
// that refuses every connection (a CRL file that cannot be read), else 0.
StorePtr BuildTrustStore(const net::TlsTrustSettings& settings, DWORD& error) {
  error = 0;
  const OpenSslLibrary& ssl = *OpenSsl();
  StorePtr store(ssl.X509_STORE_new());
  if (!store) {
    error = SEC_E_INTERNAL_ERROR;
    return nullptr;
  }
  const STACK_OF(X509)* system = SystemCertificates();
  for (int i = 0; i < ssl.OPENSSL_sk_num(Untyped(system)); ++i)
    ssl.X509_STORE_add_cert(store.get(), static_cast<X509*>(ssl.OPENSSL_sk_value(Untyped(system), i)));
  X509_LOOKUP* folder = ssl.X509_STORE_add_lookup(store.get(), ssl.X509_LOOKUP_hash_dir());
  if (folder == nullptr ||
      ssl.X509_LOOKUP_ctrl(folder, X509_L_ADD_DIR, nullptr, X509_FILETYPE_DEFAULT, nullptr) != 1) {
    error = SEC_E_INTERNAL_ERROR;
    return nullptr;
  }
  if (!settings.extraCaFile.empty() && ssl.X509_STORE_load_file(store.get(), settings.extraCaFile.c_str()) != 1) {
    Log_write(u"TLS: the extra CA file cannot be read; only the system store is trusted", 1);
  }
  ssl.ERR_clear_error();
  if (settings.crlFile.empty()) return store;
  X509_LOOKUP* lookup = ssl.X509_STORE_add_lookup(store.get(), ssl.X509_LOOKUP_file());
  if (lookup == nullptr || ssl.X509_load_crl_file(lookup, settings.crlFile.c_str(), X509_FILETYPE_PEM) <= 0) {
    Log_write(u"TLS: the CRL file cannot be read; TLS connections are refused", 1);
    ssl.ERR_clear_error();
    error = CRYPT_E_REVOCATION_OFFLINE;
    return nullptr;
  }
  ssl.X509_STORE_set_flags(store.get(), X509_V_FLAG_CRL_CHECK | X509_V_FLAG_CRL_CHECK_ALL);
  return store;
}

// The store of the current settings, shared by every TLS context of the
// process (OpenSSL locks a shared store itself) and built again only when
// a setting or a named file changes. Takes a reference for the caller, or
// gives null with `error` set.
X509_STORE* SharedTrustStore(const net::TlsTrustSettings& settings, DWORD& error) {
  static std::mutex mutex;
  static std::string key;
  static StorePtr store;
  static DWORD storeError = 0;
  static bool built = false;
  const std::string now = FileIdentity(settings.extraCaFile) + "\n\n" + FileIdentity(settings.crlFile);
  std::lock_guard lock(mutex);
  if (!built || now != key) {
    store = BuildTrustStore(settings, storeError);
    key = now;
    built = true;
  }
  error = storeError;
  if (!store) return nullptr;
  OpenSsl()->X509_STORE_up_ref(store.get());
  return store.get();
}

}  // namespace

namespace net {

TlsTrustSettings ReadTlsTrustSettings() {
  const std::u16string ini = platform::ProgramFolder() + u"\\SYS\\SET\\SystemSetting.ini";
  TlsTrustSettings settings;
  settings.extraCaFile = ReadPathSetting(ini, u"EXTRA_CA_FILE");
  settings.crlFile = ReadPathSetting(ini, u"CRL_FILE");
  return settings;
}

// A context exists, so the library is loaded (by this program or by
// libcurl, which shares it).
void ApplyTlsVerifyRule(void* sslContext, bool crlConfigured) {
  if (sslContext == nullptr) return;
  OpenSsl()->SSL_CTX_set_verify(static_cast<SSL_CTX*>(sslContext), SSL_VERIFY_PEER, VerifyCallback);
  if (!crlConfigured) WarnNoCrlOnce();
}

DWORD ApplyTlsTrust(void* sslContext) {
  auto* ctx = static_cast<SSL_CTX*>(sslContext);
  if (ctx == nullptr) return SEC_E_INTERNAL_ERROR;
  const OpenSslLibrary& ssl = *OpenSsl();
  if (ssl.SSL_CTX_ctrl(ctx, SSL_CTRL_SET_MIN_PROTO_VERSION, TLS1_2_VERSION, nullptr) != 1 ||
      ssl.SSL_CTX_ctrl(ctx, SSL_CTRL_SET_MAX_PROTO_VERSION, TLS1_2_VERSION, nullptr) != 1)
    return SEC_E_INTERNAL_ERROR;
  ssl.SSL_CTX_set_options(ctx, SSL_OP_NO_RENEGOTIATION);

  const TlsTrustSettings settings = ReadTlsTrustSettings();
  DWORD error = 0;
  X509_STORE* store = SharedTrustStore(settings, error);
  if (store == nullptr) return error != 0 ? error : SEC_E_INTERNAL_ERROR;
  // The context takes the reference SharedTrustStore gave.
  ssl.SSL_CTX_set_cert_store(ctx, store);
  ApplyTlsVerifyRule(ctx, !settings.crlFile.empty());
  return 0;
}

}  // namespace net
