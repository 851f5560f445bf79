/*
 * Cuts a fuzz input into pieces and keeps a temporary program folder on disk. The reader shortens
 * one view from the front with each piece, so no byte is handed out twice. The folder is a static
 * object behind both path getters and the file writer, so whichever is called first creates it.
 */
#include "fuzz/support/fuzz_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "foundation/program_keys.h"
#include "platform/base/paths.h"

namespace fuzz {

namespace fs = std::filesystem;

std::uint8_t InputReader::TakeByte() {
  if (text_.empty()) return 0;
  const auto byte = static_cast<std::uint8_t>(text_.front());
  text_.remove_prefix(1);
  return byte;
}

std::string InputReader::TakeBytes(std::size_t count) {
  // substr cuts count to what is left, and the removal uses the piece's size for that reason:
  // asking for 10 of 3 bytes gives 3.
  const std::string_view piece = text_.substr(0, count);
  text_.remove_prefix(piece.size());
  return std::string(piece);
}

std::string InputReader::TakeLine() {
  const std::size_t end = text_.find('\n');
  std::string line(text_.substr(0, end));
  // Without a newline end is npos and end + 1 would wrap to 0, so the whole rest is removed
  // instead.
  text_.remove_prefix(end == std::string_view::npos ? text_.size() : end + 1);
  return line;
}

std::string InputReader::Rest() {
  std::string rest(text_);
  text_ = {};
  return rest;
}

std::u16string Utf16FromBytes(std::string_view bytes) {
  std::u16string text;
  text.reserve(bytes.size() / 2);
  // The low byte comes first: 41 00 gives 0x0041. The casts to unsigned char keep a byte above
  // 0x7F from spreading its sign into the high half.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                         (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  return text;
}

namespace {

// Settings and cache writes flush to disk before they rename; in a
// memory-backed folder that costs nothing, on a disk it would be most of
// each run.
fs::path ScratchRoot() {
  std::error_code ignored;
  if (fs::is_directory("/dev/shm", ignored) && ::access("/dev/shm", W_OK) == 0) return "/dev/shm";
  return fs::temp_directory_path();
}

struct Folder {
  Folder() {
    std::string pattern = (ScratchRoot() / "fuzz-program-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
      std::perror("mkdtemp");
      std::abort();
    }
    // mkdtemp has replaced the X's in pattern by now, so the path can't be taken earlier.
    linuxPath = pattern;
    fs::create_directories(fs::path(linuxPath) / "SYS" / "SET");
    fs::copy_file(FUZZ_KEYS_FILE, fs::path(linuxPath) / "SYS" / "SET" / "Keys.ini",
                  fs::copy_options::overwrite_existing);
    windowsPath = platform::ToWindowsPath(linuxPath);
    platform::SetProgramFolderForTests(windowsPath);
    // Comes last, once the key file is copied and the program folder points at it.
    foundation::ReloadProgramKeys();
  }
  ~Folder() {
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(linuxPath, ignored);
  }
  std::string linuxPath;
  std::u16string windowsPath;
};

Folder& TheFolder() {
  static Folder folder;
  return folder;
}

}  // namespace

const std::string& ProgramFolder() { return TheFolder().linuxPath; }

std::u16string ProgramFolderWindows() { return TheFolder().windowsPath; }

void WriteProgramFile(const std::string& relative, std::string_view bytes) {
  const fs::path path = fs::path(ProgramFolder()) / relative;
  fs::create_directories(path.parent_path());
  // Truncating keeps the tail of a longer earlier input out of a shorter one.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void Fail(const char* file, int line, const char* what) {
  std::fprintf(stderr, "%s:%d: fuzz check failed: %s\n", file, line, what);
  std::fflush(stderr);
  std::abort();
}

}  // namespace fuzz
