// Crash dumps left in the dump folder: the input is a dump file, read for
// its crash reason as the report mode and the sender of pending dumps read
// it. A dump may be cut short, damaged or made up; its directory may put a
// stream at any offset.
#include <cstdint>
#include <string>
#include <string_view>

#include "app/crash/crash_report.h"
#include "fuzz/support/fuzz_support.h"
#include "platform/base/utf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::WriteProgramFile("SYS/DMP/fuzz.dmp", std::string_view(reinterpret_cast<const char*>(data), size));
  const std::u16string path = platform::Utf8ToUtf16(fuzz::ProgramFolder() + "/SYS/DMP/fuzz.dmp");
  CString reason;
  ReadCrashReasonOfFile(CString(path.c_str()), reason);
  return 0;
}
