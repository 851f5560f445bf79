/*
 * Gives a test a scratch program folder on disk and the means to fill and inspect it. Construction
 * makes the directory, points the process at it and loads its keys; destruction switches back to
 * the outer folder, reloads the keys and deletes the directory. The program folder and the loaded
 * keys are process-wide, so tests that need different folders cannot run at the same time in one
 * process.
 */
#include "tests/foundation/support/test_folder.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "foundation/program_keys.h"
#include "platform/base/paths.h"
#include "platform/base/utf.h"

namespace fs = std::filesystem;

namespace testsupport {
namespace {
// The innermost live folder. Together with previous_ it forms a stack, so nested folders must be
// destroyed in the reverse order of their creation.
TempProgramFolder* g_active = nullptr;
}

// Writes two lower-case digits per byte, high half first: 0x2F gives "2f".
std::string Hex(const std::uint8_t* data, std::size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < size; ++i) {
    out += kDigits[data[i] >> 4];
    out += kDigits[data[i] & 15];
  }
  return out;
}

TempProgramFolder::TempProgramFolder(bool writeKeys) {
  std::string pattern = (fs::temp_directory_path() / "foundation-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so it needs the writable buffer of pattern, which then
  // holds the real name.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  linux_ = pattern;
  windows_ = platform::ToWindowsPath(linux_);
  previous_ = g_active;
  g_active = this;
  platform::SetProgramFolderForTests(windows_);
  if (writeKeys) {
    RAND_bytes(tableKey.data(), static_cast<int>(tableKey.size()));
    RAND_bytes(tableIv.data(), static_cast<int>(tableIv.size()));
    RAND_bytes(stringKey.data(), static_cast<int>(stringKey.size()));
    // The file gets the same bytes as the public key members, so what EncryptTable produces
    // matches the keys the program reads.
    WriteFile("SYS/SET/Keys.ini",
              "[SettingsTable]\r\nKey=" + Hex(tableKey.data(), 16) + "\r\nIV=" +
                  Hex(tableIv.data(), 16) + "\r\n[StringCipher]\r\nKey=" + Hex(stringKey.data(), 32) +
                  "\r\n");
  }
  // Needed without a key file too, or the keys loaded for the previous folder would stay in use.
  foundation::ReloadProgramKeys();
}

TempProgramFolder::~TempProgramFolder() {
  g_active = previous_;
  // The folder is switched before the keys are reloaded, so that they come from the outer folder
  // and not from the one about to be deleted.
  platform::SetProgramFolderForTests(previous_ ? previous_->windows_ : u"");
  foundation::ReloadProgramKeys();
  std::error_code ignored;
  fs::remove_all(linux_, ignored);
}

void TempProgramFolder::WriteFile(const std::string& relative, const std::string& bytes) const {
  const fs::path path = fs::path(linux_) / relative;
  fs::create_directories(path.parent_path());
  // Binary mode keeps line ends and encrypted bytes unchanged, and an existing file is replaced.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A missing file reads as empty; Exists tells the two apart.
std::string TempProgramFolder::ReadFile(const std::string& relative) const {
  std::ifstream in(fs::path(linux_) / relative, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool TempProgramFolder::Exists(const std::string& relative) const {
  return fs::exists(fs::path(linux_) / relative);
}

std::vector<std::string> TempProgramFolder::List(const std::string& relativeFolder) const {
  std::vector<std::string> names;
  std::error_code error;
  // With an error code a missing folder gives an empty list instead of an exception.
  for (const auto& entry : fs::directory_iterator(fs::path(linux_) / relativeFolder, error)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no defined order, so the names are sorted to give tests a stable
  // result.
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

std::string EncryptAes128Cbc(const std::array<std::uint8_t, 16>& key,
                             const std::array<std::uint8_t, 16>& iv, const std::string& plaintext,
                             bool pad) {
  // Leaves room for the padding, which adds up to 16 bytes; the resize at the end cuts the text to
  // its real length.
  std::string out(plaintext.size() + 32, '\0');
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int length = 0, tail = 0;
  EVP_EncryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, key.data(), iv.data());
  EVP_CIPHER_CTX_set_padding(ctx, pad ? 1 : 0);
  EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &length,
                    reinterpret_cast<const unsigned char*>(plaintext.data()),
                    static_cast<int>(plaintext.size()));
  // Writes the last, padded block behind what the update produced: for 20 bytes the update gives
  // 16 and this call another 16. Without padding it adds nothing.
  EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + length, &tail);
  EVP_CIPHER_CTX_free(ctx);
  out.resize(static_cast<std::size_t>(length + tail));
  return out;
}

}  // namespace

std::string TempProgramFolder::EncryptTable(const std::string& plaintext) const {
  return EncryptAes128Cbc(tableKey, tableIv, plaintext, true);
}

std::string TempProgramFolder::EncryptTableNoPadding(const std::string& plaintext) const {
  return EncryptAes128Cbc(tableKey, tableIv, plaintext, false);
}

std::string EncryptTableWithProgramKey(const std::string& plaintext) {
  foundation::TableKey key, iv;
  if (!foundation::GetSettingsTableKey(key, iv)) return std::string();
  return EncryptAes128Cbc(key, iv, plaintext, true);
}

void TempProgramFolder::WriteTable(const std::string& file, const std::string& plaintext) const {
  WriteFile("SYS/UPDATE/" + file, EncryptTable(plaintext));
}

std::string ReadUtf16File(const std::string& linuxPath, bool* bom) {
  std::ifstream in(linuxPath, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t start = 0;
  // The size is tested first so that a file of 0 or 1 bytes is not read past its end. The casts
  // matter because a plain char holding 0xFF may be negative.
  const bool hasBom = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
                      static_cast<unsigned char>(bytes[1]) == 0xFE;
  if (bom) *bom = hasBom;
  if (hasBom) start = 2;
  std::u16string text;
  // Without a mark decoding starts at the first byte; an odd last byte is ignored.
  for (std::size_t i = start; i + 1 < bytes.size(); i += 2) {
    text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                  (static_cast<unsigned char>(bytes[i + 1]) << 8));
  }
  return platform::Utf16ToUtf8(text);
}

}  // namespace testsupport
