// What the fuzz targets share: reading a fuzz input piece by piece, a
// throw-away program folder with the program's key file, and checks whose
// failure counts as a finding just like a crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fuzz {

// Hands out the input front to back; once it is used up every piece is
// empty (or 0), so a target never has to count.
class InputReader {
 public:
  InputReader(const std::uint8_t* data, std::size_t size)
      : text_(reinterpret_cast<const char*>(data), size) {}
  std::uint8_t TakeByte();
  std::string TakeBytes(std::size_t count);
  // Up to the next '\n', which is dropped.
  std::string TakeLine();
  std::string Rest();
  bool Empty() const { return text_.empty(); }

 private:
  std::string_view text_;
};

// Bytes read as UTF-16LE code units (an odd last byte is dropped), so that
// every unit value, lone surrogates included, can reach a wide parser.
std::u16string Utf16FromBytes(std::string_view bytes);

// A program folder made on first use and removed at exit: SYS\SET\Keys.ini
// is the program's own, so seeds encrypted with the shipped keys decrypt.
// The Linux path, without a trailing "/".
const std::string& ProgramFolder();
// Windows form, without a trailing "\".
std::u16string ProgramFolderWindows();

// Writes a whole file below the program folder (`relative` uses "/";
// folders are made).
void WriteProgramFile(const std::string& relative, std::string_view bytes);

// A property the target expects of the code under test does not hold.
[[noreturn]] void Fail(const char* file, int line, const char* what);

}  // namespace fuzz

#define FUZZ_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : ::fuzz::Fail(__FILE__, __LINE__, #condition))
