/*
 * Gives a test its own temporary program folder with generated certificates, writes the trust
 * settings into its ini file, and converts bytes to and from hex.
 */
#include "tests/net/support/net_test_support.h"

#include <sys/stat.h>

#include "platform/base/ini.h"
#include "platform/base/paths.h"
#include "platform/base/utf.h"

namespace nettest {

TrustedFolder::TrustedFolder() {
  folder_ = peers::MakeTempFolder("net_test_");
  // certs_ stays null here, so ok() returns false and Certs() must not be called.
  if (folder_.empty()) return;
  ::mkdir((folder_ + "/SYS").c_str(), 0700);
  ::mkdir((folder_ + "/SYS/SET").c_str(), 0700);
  ::mkdir((folder_ + "/certs").c_str(), 0700);
  certs_ = std::make_unique<peers::TlsFixture>(folder_ + "/certs");
  platform::SetProgramFolderForTests(platform::ToWindowsPath(folder_));
  if (certs_->ok()) SetTrust(certs_->CaFile(), "");
}

TrustedFolder::~TrustedFolder() {
  // The override goes first, so the program folder never points at a deleted tree.
  platform::SetProgramFolderForTests(u"");
  peers::RemoveTree(folder_);
}

void TrustedFolder::SetTrust(const std::string& caFile, const std::string& crlFile) {
  const std::u16string ini = platform::ToWindowsPath(folder_ + "/SYS/SET/SystemSetting.ini");
  const std::u16string ca = platform::Utf8ToUtf16(caFile);
  const std::u16string crl = platform::Utf8ToUtf16(crlFile);
  // A null value deletes the key, whereas an empty string would leave it present with no value.
  WritePrivateProfileStringW(u"TLS", u"EXTRA_CA_FILE", caFile.empty() ? nullptr : ca.c_str(),
                             ini.c_str());
  WritePrivateProfileStringW(u"TLS", u"CRL_FILE", crlFile.empty() ? nullptr : crl.c_str(),
                             ini.c_str());
}

std::string FromHex(const std::string& hex) {
  std::string out;
  // A last unpaired digit is dropped: "abc" gives the single byte 0xAB.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

std::string ToHex(const std::string& bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  // Unsigned bytes keep the table index in 0..15 for values from 0x80 up; 0x5A gives "5a".
  for (unsigned char c : bytes) {
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 15]);
  }
  return out;
}

}  // namespace nettest
