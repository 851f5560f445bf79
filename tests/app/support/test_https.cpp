/*
 * Makes one test CA on first use and hands out its leaf certificate and the setting that trusts
 * it.
 */
#include "tests/app/support/test_https.h"

#include <gtest/gtest.h>

#include "tools/test_peers/tls_fixture.h"

namespace apptest {

namespace {

struct Certificates {
  // The folder is declared before the fixture because the fixture is built from its path; the
  // destructor body removes the tree at program exit.
  Certificates() : folder(peers::MakeTempFolder("app_https_")), fixture(folder) {}
  ~Certificates() { peers::RemoveTree(folder); }
  std::string folder;
  peers::TlsFixture fixture;
};

const peers::TlsFixture& Fixture() {
  static Certificates certificates;
  EXPECT_TRUE(certificates.fixture.ok()) << "the test CA could not be made";
  return certificates.fixture;
}

}  // namespace

peers::HttpPeer::TlsFiles TestHttpsFiles() {
  const peers::CertFiles& leaf = Fixture().valid;
  return peers::HttpPeer::TlsFiles{leaf.cert, leaf.key};
}

std::string TrustTestCaSettings() { return "[TLS]\r\nEXTRA_CA_FILE=" + Fixture().CaFile() + "\r\n"; }

}  // namespace apptest
