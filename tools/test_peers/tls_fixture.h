// Certificates for TLS tests, generated with OpenSSL when the fixture is
// made, into a folder of the test's own (keys never leave it):
//   a trusted root CA (CaFile) and its CRL (CrlFile), which revokes the
//   "revoked" leaf; leaf certificates for localhost and 127.0.0.1 that are
//   valid, expired, issued for another name, issued by a CA nobody trusts,
//   and revoked.
#pragma once

#include <string>

namespace peers {

struct CertFiles {
  std::string cert;  // PEM certificate
  std::string key;   // PEM private key
};

class TlsFixture {
 public:
  // Generates everything into `folder` (which must exist).
  explicit TlsFixture(const std::string& folder);
  // The files an earlier fixture left in `folder`, while its CA and valid
  // leaf hold for at least `minDaysLeft` more days; otherwise a new fixture
  // generated there. Lets a long-lived peer keep the CA its clients trust.
  static TlsFixture Reuse(const std::string& folder, int minDaysLeft);

  bool ok() const { return ok_; }
  const std::string& CaFile() const { return caFile_; }
  const std::string& CrlFile() const { return crlFile_; }
  // A CRL of the trusted root that revokes nothing.
  const std::string& EmptyCrlFile() const { return emptyCrlFile_; }
  // A CRL of the untrusted CA only: configured alone, no member of the
  // trusted chain has a CRL.
  const std::string& ForeignCrlFile() const { return foreignCrlFile_; }

  CertFiles valid;
  CertFiles expired;
  CertFiles wrongName;
  CertFiles untrusted;
  CertFiles revoked;

 private:
  TlsFixture() = default;
  void NameFiles(const std::string& folder);

  bool ok_ = false;
  std::string caFile_;
  std::string crlFile_;
  std::string emptyCrlFile_;
  std::string foreignCrlFile_;
};

// A fresh folder below $TMPDIR (or /tmp), owner-only; empty on failure.
std::string MakeTempFolder(const std::string& prefix);
// Removes a folder and everything in it.
void RemoveTree(const std::string& folder);

}  // namespace peers
