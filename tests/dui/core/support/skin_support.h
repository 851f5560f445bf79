// Test support for the framework core: a throw-away program folder, zip
// archives written byte by byte (so that a test can make them lie), and a
// DuiSystem built on a given skin and released at the end of the scope.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dui/core/dui_system.h"

namespace duitest {

// Becomes the program folder while it lives; removed with its content.
class ProgramFolder {
 public:
  ProgramFolder();
  ~ProgramFolder();
  ProgramFolder(const ProgramFolder&) = delete;
  ProgramFolder& operator=(const ProgramFolder&) = delete;

  const std::string& LinuxPath() const { return linux_; }
  // Windows form with a trailing "\", as DuiSystem::GetExePath gives it.
  const std::u16string& WindowsPath() const { return windows_; }

  // `relative` uses "/"; folders are made.
  void MakeFolder(const std::string& relative) const;
  void Write(const std::string& relative, const std::string& bytes) const;
  std::string Read(const std::string& relative) const;
  bool Exists(const std::string& relative) const;
  // Names in a folder, sorted, without those starting with ".".
  std::vector<std::string> List(const std::string& relativeFolder) const;
  // Copies a folder of the source tree's fixtures into this folder.
  void CopyFixture(const std::string& fixture, const std::string& relativeTarget = "") const;

 private:
  std::string linux_;
  std::u16string windows_;
};

struct ZipItem {
  std::string name;
  std::string data;
  bool deflate = true;
  // Lies the archive may tell.
  std::optional<std::uint32_t> declaredSize;
  std::optional<std::uint32_t> crc;
  std::uint16_t flags = 0x0800;  // names in UTF-8
  std::string extra;             // extra field, in both headers
};

// A "UT" extra field carrying a modification time.
std::string UnixTimeExtra(std::uint32_t seconds);

std::string BuildZip(const std::vector<ZipItem>& items);
// Every file below a fixture folder, names relative to it with "/".
std::vector<ZipItem> FixtureItems(const std::string& fixture);
// The folder of the fixtures in the source tree.
std::string FixturePath(const std::string& fixture);

// Resource description text from "res" entry lines.
std::string ResourceXml(const std::string& entries);

// Builds a DuiSystem on `resourceFile` and releases it at scope end.
class ScopedDui {
 public:
  explicit ScopedDui(const std::u16string& resourceFile, int langId = 1028,
                     IDuiLoadCallback* callback = nullptr, const std::u16string& style = u"");
  ~ScopedDui();
  DuiSystem* operator->() const { return dui_; }
  DuiSystem& operator*() const { return *dui_; }

 private:
  DuiSystem* dui_;
};

// The framework log sent to a file of the program folder at the lowest
// level, for tests that look for a failure's log line; closed at scope end.
class CapturedLog {
 public:
  explicit CapturedLog(const ProgramFolder& folder, const std::string& name = "capture.log");
  ~CapturedLog();
  std::string Text() const;

 private:
  const ProgramFolder& folder_;
  std::string name_;
};

}  // namespace duitest
