#include "net/tls_trust.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <sys/stat.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "foundation/app_log.h"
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
  if (X509_STORE_CTX_get_error(store) != X509_V_ERR_UNABLE_TO_GET_CRL) return 0;
  WarnNoCrlOnce();
  X509_STORE_CTX_set_error(store, X509_V_OK);
  return 1;
}

struct StoreFree {
  void operator()(X509_STORE* store) const { X509_STORE_free(store); }
};
using StorePtr = std::unique_ptr<X509_STORE, StoreFree>;

struct CertificatesFree {
  void operator()(STACK_OF(X509)* certificates) const { sk_X509_pop_free(certificates, X509_free); }
};

// The certificates of the system's CA file (SSL_CERT_FILE or OpenSSL's
// default), parsed once per process: parsing the bundle cost more than all
// the rest of a connection's set-up.
const STACK_OF(X509)* SystemCertificates() {
  static const std::unique_ptr<STACK_OF(X509), CertificatesFree> certificates([] {
    StorePtr store(X509_STORE_new());
    X509_LOOKUP* lookup = store ? X509_STORE_add_lookup(store.get(), X509_LOOKUP_file()) : nullptr;
    // A system without the file trusts what its CA folder holds, as before.
    if (lookup != nullptr) X509_LOOKUP_load_file(lookup, nullptr, X509_FILETYPE_DEFAULT);
    ERR_clear_error();
    STACK_OF(X509)* all = store ? X509_STORE_get1_all_certs(store.get()) : nullptr;
    return all != nullptr ? all : sk_X509_new_null();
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
  StorePtr store(X509_STORE_new());
  if (!store) {
    error = SEC_E_INTERNAL_ERROR;
    return nullptr;
  }
  const STACK_OF(X509)* system = SystemCertificates();
  for (int i = 0; i < sk_X509_num(system); ++i) X509_STORE_add_cert(store.get(), sk_X509_value(system, i));
  X509_LOOKUP* folder = X509_STORE_add_lookup(store.get(), X509_LOOKUP_hash_dir());
  if (folder == nullptr || X509_LOOKUP_add_dir(folder, nullptr, X509_FILETYPE_DEFAULT) != 1) {
    error = SEC_E_INTERNAL_ERROR;
    return nullptr;
  }
  if (!settings.extraCaFile.empty() && X509_STORE_load_file(store.get(), settings.extraCaFile.c_str()) != 1) {
    Log_write(u"TLS: the extra CA file cannot be read; only the system store is trusted", 1);
  }
  ERR_clear_error();
  if (settings.crlFile.empty()) return store;
  X509_LOOKUP* lookup = X509_STORE_add_lookup(store.get(), X509_LOOKUP_file());
  if (lookup == nullptr || X509_load_crl_file(lookup, settings.crlFile.c_str(), X509_FILETYPE_PEM) <= 0) {
    Log_write(u"TLS: the CRL file cannot be read; TLS connections are refused", 1);
    ERR_clear_error();
    error = CRYPT_E_REVOCATION_OFFLINE;
    return nullptr;
  }
  X509_STORE_set_flags(store.get(), X509_V_FLAG_CRL_CHECK | X509_V_FLAG_CRL_CHECK_ALL);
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
  X509_STORE_up_ref(store.get());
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

void ApplyTlsVerifyRule(void* sslContext, bool crlConfigured) {
  if (sslContext == nullptr) return;
  SSL_CTX_set_verify(static_cast<SSL_CTX*>(sslContext), SSL_VERIFY_PEER, VerifyCallback);
  if (!crlConfigured) WarnNoCrlOnce();
}

DWORD ApplyTlsTrust(void* sslContext) {
  auto* ctx = static_cast<SSL_CTX*>(sslContext);
  if (ctx == nullptr) return SEC_E_INTERNAL_ERROR;
  if (SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION) != 1 ||
      SSL_CTX_set_max_proto_version(ctx, TLS1_2_VERSION) != 1)
    return SEC_E_INTERNAL_ERROR;
  SSL_CTX_set_options(ctx, SSL_OP_NO_RENEGOTIATION);

  const TlsTrustSettings settings = ReadTlsTrustSettings();
  DWORD error = 0;
  X509_STORE* store = SharedTrustStore(settings, error);
  if (store == nullptr) return error != 0 ? error : SEC_E_INTERNAL_ERROR;
  // The context takes the reference SharedTrustStore gave.
  SSL_CTX_set_cert_store(ctx, store);
  ApplyTlsVerifyRule(ctx, !settings.crlFile.empty());
  return 0;
}

}  // namespace net
