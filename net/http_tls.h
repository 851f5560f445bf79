// TLS trust for libcurl: the extra CA file and CRL file of the [TLS]
// setting (net/tls_trust.h), and the verification rule shared with the
// platform sockets (net::ApplyTlsVerifyRule): a chain member without any CRL
// goes through (with one warning in the log), a revoked one is refused.
#pragma once

#include <string>

namespace nethttp {

struct HttpTrustFiles {
  std::string caFile;   // Linux path; empty = the system store only
  std::string crlFile;  // Linux path; empty = no revocation check
};

// The files named by the program's TLS trust setting, as they are now.
HttpTrustFiles CurrentHttpTrustFiles();

// Applies the trust files and the verification hook to a libcurl easy
// handle. Peer and host verification are switched on here and never off.
void ApplyHttpTls(void* curlHandle);

}  // namespace nethttp
