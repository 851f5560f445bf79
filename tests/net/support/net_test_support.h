// Shared pieces of the network tests: a program folder of the test's own
// whose SystemSetting.ini names the generated test CA (and, on request,
// its CRL), and small byte helpers.
#pragma once

#include <memory>
#include <string>

#include "tools/test_peers/tls_fixture.h"

namespace nettest {

class TrustedFolder {
 public:
  TrustedFolder();
  ~TrustedFolder();
  TrustedFolder(const TrustedFolder&) = delete;
  TrustedFolder& operator=(const TrustedFolder&) = delete;

  bool ok() const { return certs_ && certs_->ok(); }
  const peers::TlsFixture& Certs() const { return *certs_; }
  const std::string& Folder() const { return folder_; }
  // Writes [TLS] EXTRA_CA_FILE / CRL_FILE (empty removes the key).
  void SetTrust(const std::string& caFile, const std::string& crlFile);

 private:
  std::string folder_;
  std::unique_ptr<peers::TlsFixture> certs_;
};

std::string FromHex(const std::string& hex);
std::string ToHex(const std::string& bytes);

}  // namespace nettest
