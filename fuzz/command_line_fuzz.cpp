// Command lines: the input, read as UTF-16 units, is split the way the C
// runtime and CommandLineToArgvW split a Windows command line. The two
// must agree past the program name, and arguments quoted by
// QuoteCommandLineArgument must split back to themselves.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "platform/base/globalmem.h"
#include "platform/shell/process.h"
#include "platform/shell/shellapi.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::u16string line = fuzz::Utf16FromBytes(std::string_view(reinterpret_cast<const char*>(data), size));
  // Both calls see a NUL-terminated text: cut it at the first NUL.
  line.resize(std::char_traits<char16_t>::length(line.c_str()));

  const std::vector<std::u16string> split = platform::SplitCommandLine(line);
  int count = -1;
  LPWSTR* argv = CommandLineToArgvW(line.c_str(), &count);
  if (argv) {
    FUZZ_CHECK(count >= 1);
    if (!line.empty()) {
      FUZZ_CHECK(static_cast<std::size_t>(count) == split.size());
      for (int i = 1; i < count; ++i) FUZZ_CHECK(split[static_cast<std::size_t>(i)] == argv[i]);
    }
    LocalFree(argv);
  }

  // Every argument after the program name, quoted again, reads back.
  if (split.size() > 1) {
    std::u16string rebuilt = u"program";
    for (std::size_t i = 1; i < split.size(); ++i) rebuilt += u" " + platform::QuoteCommandLineArgument(split[i]);
    const std::vector<std::u16string> again = platform::SplitCommandLine(rebuilt);
    FUZZ_CHECK(again.size() == split.size());
    for (std::size_t i = 1; i < split.size() && i < again.size(); ++i) FUZZ_CHECK(again[i] == split[i]);
  }
  return 0;
}
