#include "net/http_tls.h"

#include "foundation/curl_library.h"
#include "net/tls_trust.h"

namespace nethttp {
namespace {

// libcurl loads the CA and CRL files and sets the CRL flags itself; the
// verification rule is the one of every TLS client (net/tls_trust.h).
CURLcode SslContextHook(CURL* /*curl*/, void* sslCtx, void* crlConfigured) {
  net::ApplyTlsVerifyRule(sslCtx, crlConfigured != nullptr);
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
  Curl()->easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  Curl()->easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  const HttpTrustFiles files = CurrentHttpTrustFiles();
  // The extra CA file joins the system store: libcurl keeps its CA folder
  // (/etc/ssl/certs) beside the file given here.
  if (!files.caFile.empty()) Curl()->easy_setopt(handle, CURLOPT_CAINFO, files.caFile.c_str());
  if (!files.crlFile.empty()) Curl()->easy_setopt(handle, CURLOPT_CRLFILE, files.crlFile.c_str());
  // Any non-null pointer says "a CRL file is configured".
  static char crlConfigured;
  Curl()->easy_setopt(handle, CURLOPT_SSL_CTX_DATA, files.crlFile.empty() ? nullptr : &crlConfigured);
  Curl()->easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, &SslContextHook);
}

}  // namespace nethttp
