// A throw-away program folder for foundation tests: it becomes the program
// folder of the process while it lives (nested ones restore the outer one), gets its own random keys in
// SYS\SET\Keys.ini, and holds the settings tables and logs a test makes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

class TempProgramFolder {
 public:
  // With `writeKeys`, a Keys.ini with fresh random keys is written.
  explicit TempProgramFolder(bool writeKeys = true);
  ~TempProgramFolder();
  TempProgramFolder(const TempProgramFolder&) = delete;
  TempProgramFolder& operator=(const TempProgramFolder&) = delete;

  const std::string& LinuxPath() const { return linux_; }
  const std::u16string& WindowsPath() const { return windows_; }

  // `relative` uses "/" and is created with its folders.
  void WriteFile(const std::string& relative, const std::string& bytes) const;
  std::string ReadFile(const std::string& relative) const;
  bool Exists(const std::string& relative) const;
  std::vector<std::string> List(const std::string& relativeFolder) const;

  std::array<std::uint8_t, 16> tableKey{};
  std::array<std::uint8_t, 16> tableIv{};
  std::array<std::uint8_t, 32> stringKey{};

  // AES-128-CBC with PKCS #7 padding under this folder's table key, made by
  // OpenSSL rather than by the program.
  std::string EncryptTable(const std::string& plaintext) const;
  // The same without padding: `plaintext` must be whole blocks.
  std::string EncryptTableNoPadding(const std::string& plaintext) const;
  // Writes SYS/UPDATE/<file> encrypted.
  void WriteTable(const std::string& file, const std::string& plaintext) const;

 private:
  TempProgramFolder* previous_ = nullptr;  // restored when this one goes
  std::string linux_;
  std::u16string windows_;
};

// `plaintext` as a settings table under the table key of the program
// folder's Keys.ini (foundation/program_keys.h), made by OpenSSL; empty
// when that file gives no key. For folders whose keys the test did not
// choose (the shipped Keys.ini copied into a scratch folder).
std::string EncryptTableWithProgramKey(const std::string& plaintext);

// A UTF-16LE file as UTF-8, without its byte-order mark. `bom` tells
// whether it started with FF FE.
std::string ReadUtf16File(const std::string& linuxPath, bool* bom = nullptr);

std::string Hex(const std::uint8_t* data, std::size_t size);

}  // namespace testsupport
