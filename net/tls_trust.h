// Trust anchors and revocation data for every TLS client of the program
// (the platform sockets and the HTTP client).
//
// Anchors: the system store plus an optional extra CA file. Revocation:
// checked over the whole chain against the CRLs of an optional CRL file;
// a chain for which no CRL is available proceeds, and a warning is logged
// once per process. Both files are named in the program folder's
//
//   SYS\SET\SystemSetting.ini
//     [TLS]
//     EXTRA_CA_FILE=<PEM file with one or more CA certificates>
//     CRL_FILE=<PEM file with one or more CRLs>
//
// as absolute paths or relative to the program folder. A CRL file that is
// named but cannot be read fails every TLS connection (revocation must not
// quietly stop being checked); an extra CA file that cannot be read is
// logged and only the system store is trusted. There is no setting that
// accepts an untrusted or wrong-name server.
#pragma once

#include <string>

#include "platform/base/wintypes.h"

namespace net {

struct TlsTrustSettings {
  std::string extraCaFile;  // Linux paths; empty when not set
  std::string crlFile;
};

// Reads the [TLS] keys now.
TlsTrustSettings ReadTlsTrustSettings();

// The one verification rule of every TLS client of the program, set on an
// OpenSSL SSL_CTX* (as void*): peer verification on; a chain member for
// which no CRL is available is let through (revocation cannot be checked
// for it; one warning per process), anything else, a revoked certificate
// included, refuses. The forgiven gap is cleared from the verification
// result, so that whoever reads it after the handshake (libcurl does, and
// the socket's error report does) does not see a fault. `crlConfigured`
// false: no CRL file is set at all, which is warned about the same way.
void ApplyTlsVerifyRule(void* sslContext, bool crlConfigured);

// Configures an OpenSSL SSL_CTX* (given as void* so that this header stays
// free of OpenSSL) for a client: TLS 1.2, peer verification with the anchors
// and CRLs above, and the verification rule. Returns 0 or the Windows
// error code of the failure. (libcurl loads the files itself and takes only
// the rule, net/http_tls.h.) Every context shares one certificate store:
// the system's CA file is parsed once per process, and the store is built
// again only when the settings or the files they name change.
DWORD ApplyTlsTrust(void* sslContext);

}  // namespace net
