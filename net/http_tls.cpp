#include "net/http_tls.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <atomic>

#include "foundation/app_log.h"
#include "net/tls_trust.h"

namespace nethttp {
namespace {

std::atomic<bool> g_missingCrlWarned{false};

// OpenSSL asks this for every chain member. Only the absence of a CRL for
// a member is forgiven (revocation cannot be checked without one); every
// other fault, a revoked certificate included, stays fatal. The forgiven
// error is cleared, because libcurl reads the verification result again
// after the handshake.
int VerifyCallback(int preverified, X509_STORE_CTX* ctx) {
  if (preverified) return 1;
  if (X509_STORE_CTX_get_error(ctx) != X509_V_ERR_UNABLE_TO_GET_CRL) return 0;
  if (!g_missingCrlWarned.exchange(true)) {
    Log_writeChar(u"HTTPS: no CRL for a certificate of the chain; revocation not checked for it",
                  u'W');
  }
  X509_STORE_CTX_set_error(ctx, X509_V_OK);
  return 1;
}

CURLcode SslContextHook(CURL* /*curl*/, void* sslCtx, void* /*user*/) {
  SSL_CTX_set_verify(static_cast<SSL_CTX*>(sslCtx), SSL_VERIFY_PEER, &VerifyCallback);
  return CURLE_OK;
}

}  // namespace

HttpTrustFiles CurrentHttpTrustFiles() {
  const net::TlsTrustSettings settings = net::ReadTlsTrustSettings();
  return HttpTrustFiles{settings.extraCaFile, settings.crlFile};
}

void ApplyHttpTls(void* curlHandle) {
  CURL* handle = static_cast<CURL*>(curlHandle);
  if (handle == nullptr) return;
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  const HttpTrustFiles files = CurrentHttpTrustFiles();
  // The extra CA file joins the system store: libcurl keeps its CA folder
  // (/etc/ssl/certs) beside the file given here.
  if (!files.caFile.empty()) curl_easy_setopt(handle, CURLOPT_CAINFO, files.caFile.c_str());
  if (!files.crlFile.empty()) {
    curl_easy_setopt(handle, CURLOPT_CRLFILE, files.crlFile.c_str());
    curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, &SslContextHook);
  }
}

}  // namespace nethttp
