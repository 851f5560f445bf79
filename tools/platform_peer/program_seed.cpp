/*
 * Seeds a program folder with an encrypted switch table and three ini files that point at loopback
 * ports. SeedProgramFolder makes the directories first, then encrypts and replaces the table, then
 * sets the ini keys. A failure in the first two steps returns at once, while ini failures gather
 * in each IniWriter and are checked together at the end. Nothing is rolled back, so a false return
 * can leave the folder partly seeded.
 */
#include "tools/platform_peer/program_seed.h"

#include <openssl/evp.h>

#include <filesystem>
#include <memory>

#include "foundation/file_replace.h"
#include "foundation/program_keys.h"
#include "platform/base/ini.h"
#include "platform/base/paths.h"
#include "platform/base/utf.h"

namespace platform_peer {

namespace {

struct CipherFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

// AES-128-CBC with PKCS #7 padding: the settings tables' container.
bool EncryptTable(const std::string& plain, std::string& out) {
  foundation::TableKey key, iv;
  if (!foundation::GetSettingsTableKey(key, iv)) return false;
  std::unique_ptr<EVP_CIPHER_CTX, CipherFree> ctx(EVP_CIPHER_CTX_new());
  // PKCS #7 adds 1 to 16 bytes, so this is the largest possible output. The switch table's 34
  // UTF-8 bytes get a 50-byte buffer: the update writes 32, the final step 16, and the resize
  // below leaves 48.
  out.assign(plain.size() + 16, '\0');
  int written = 0, last = 0;
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key.data(), iv.data()) != 1 ||
      EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &written,
                        reinterpret_cast<const unsigned char*>(plain.data()),
                        static_cast<int>(plain.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + written,
                          &last) != 1)
    return false;
  out.resize(static_cast<std::size_t>(written + last));
  return true;
}

class IniWriter {
 public:
  IniWriter(const std::string& folder, const char* relative)
      : path_(platform::ToWindowsPath(folder + "/" + relative)) {}
  bool Set(const char16_t* section, const char16_t* key, const std::string& value) {
    const std::u16string wide = platform::Utf8ToUtf16(value);
    // The write stands left of `&& ok_` so that it is still attempted after an earlier failure.
    // The result is therefore the state of all writes so far, not of this one.
    ok_ = WritePrivateProfileStringW(section, key, wide.c_str(), path_.c_str()) && ok_;
    return ok_;
  }
  bool ok() const { return ok_; }

 private:
  std::u16string path_;
  bool ok_ = true;
};

}  // namespace

std::string SwitchTableText() { return "1|行為分析|1|behavioranalysis\n"; }

bool SeedProgramFolder(const std::string& folder, const Endpoints& endpoints,
                       const std::string& caFile, std::string& error) {
  std::error_code ec;
  for (const char* sub : {"SYS/SET", "SYS/UPDATE"}) {
    std::filesystem::create_directories(folder + "/" + sub, ec);
    if (ec) {
      error = "cannot make " + folder + "/" + sub + ": " + ec.message();
      return false;
    }
  }
  std::string table;
  if (!EncryptTable(SwitchTableText(), table)) {
    error = "no settings-table key in " + folder + "/SYS/SET/Keys.ini";
    return false;
  }
  // The ciphertext is binary and may hold zero bytes, so its length is passed along with it.
  if (foundation::ReplaceFileContents(folder + "/SYS/UPDATE/switch.ini", table.data(),
                                      table.size()) != foundation::ReplaceFileResult::kOk) {
    error = "cannot write " + folder + "/SYS/UPDATE/switch.ini";
    return false;
  }

  IniWriter vrf(folder, "SYS/SET/VRF.ini");
  vrf.Set(u"SYS", u"HRXOfficial", LoopbackAddress(endpoints.platform));
  vrf.Set(u"SYS", u"BehaviorAnalysis", LoopbackAddress(endpoints.telemetry));
  // The plain lists: the encrypted ones an earlier run wrote would be read
  // first and name that run's ports.
  IniWriter sbkip(folder, "SYS/SET/SBKIP.ini");
  sbkip.Set(u"VRF", u"tf1", "");
  sbkip.Set(u"VRF", u"hrx1", "");
  sbkip.Set(u"VRF", u"tf", HttpsBase(endpoints) + ";1");
  sbkip.Set(u"VRF", u"hrx", LoopbackAddress(endpoints.platform) + ";1");
  IniWriter system(folder, "SYS/SET/SystemSetting.ini");
  // Made absolute because a relative path would depend on the working directory of whichever
  // process reads it.
  system.Set(u"TLS", u"EXTRA_CA_FILE", std::filesystem::absolute(caFile).string());
  if (!vrf.ok() || !sbkip.ok() || !system.ok()) {
    error = "cannot write the settings in " + folder + "/SYS/SET";
    return false;
  }
  return true;
}

}  // namespace platform_peer
