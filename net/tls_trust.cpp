#include "net/tls_trust.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <atomic>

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
  if (SSL_CTX_set_default_verify_paths(ctx) != 1) return SEC_E_INTERNAL_ERROR;

  const TlsTrustSettings settings = ReadTlsTrustSettings();
  ApplyTlsVerifyRule(ctx, !settings.crlFile.empty());
  X509_STORE* store = SSL_CTX_get_cert_store(ctx);
  if (!settings.extraCaFile.empty() && X509_STORE_load_file(store, settings.extraCaFile.c_str()) != 1) {
    Log_write(u"TLS: the extra CA file cannot be read; only the system store is trusted", 1);
  }
  if (settings.crlFile.empty()) return 0;
  X509_LOOKUP* lookup = X509_STORE_add_lookup(store, X509_LOOKUP_file());
  if (lookup == nullptr ||
      X509_load_crl_file(lookup, settings.crlFile.c_str(), X509_FILETYPE_PEM) <= 0) {
    Log_write(u"TLS: the CRL file cannot be read; TLS connections are refused", 1);
    return CRYPT_E_REVOCATION_OFFLINE;
  }
  X509_STORE_set_flags(store, X509_V_FLAG_CRL_CHECK | X509_V_FLAG_CRL_CHECK_ALL);
  return 0;
}

}  // namespace net
