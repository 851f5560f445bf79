// HTTPS for the app tests. Program and patch files are fetched over https
// only, so the CDN peers of these tests serve TLS with a leaf of a test CA
// that the test's program folder trusts. The CA is made once per test
// program, in a folder of its own that goes at exit.
#pragma once

#include <string>

#include "tools/test_peers/http_peer.h"

namespace apptest {

// The certificate and key of 127.0.0.1, signed by the test CA: the
// argument of an HTTPS peer.
peers::HttpPeer::TlsFiles TestHttpsFiles();

// SystemSetting.ini text whose [TLS] EXTRA_CA_FILE names the test CA.
std::string TrustTestCaSettings();

}  // namespace apptest
