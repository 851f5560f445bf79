/*
 * Answers Windows system queries on Linux: OS version, processor, default language, computer name
 * and memory. Text sources such as /proc/meminfo, /proc/cpuinfo and os-release are read afresh for
 * each query through ReadSystemFile, which puts a replaceable root folder before the path; uname,
 * sysconf, gethostname and getrlimit ask the running system directly. Small parsers pick single
 * values out of the text, and the API functions convert them to Windows fields and units. The BOOL
 * functions report failure by SetLastError and FALSE, while optional values that are missing keep
 * a default.
 */
#include "platform/base/sysinfo.h"

#include <sys/resource.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/base/lasterror.h"
#include "platform/base/utf.h"

namespace {

// Built on first use, so the lock and the root string also work when called from another file's
// static initialiser.
std::mutex& RootLock() {
  static std::mutex lock;
  return lock;
}
std::string& Root() {
  static std::string root;
  return root;
}

// Zero means that no override is set, so zero itself cannot be forced as a language.
std::atomic<LANGID> g_languageOverride{0};

std::string TrimSpace(std::string s) {
  auto notSpace = [](unsigned char c) { return !std::isspace(c); };
  s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
  s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
  return s;
}

// Leading decimal digits of `text` from `pos`, advancing past them.
bool ReadNumber(const std::string& text, size_t& pos, DWORD* value) {
  size_t start = pos;
  unsigned long long v = 0;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    // Clamping at each digit keeps v within 32 bits, so v * 10 cannot overflow 64 bits however
    // long the number is.
    v = std::min<unsigned long long>(v * 10 + static_cast<unsigned>(text[pos] - '0'), 0xFFFFFFFFull);
    ++pos;
  }
  *value = static_cast<DWORD>(v);
  return pos > start;
}

// "MemTotal:  16318460 kB" -> bytes.
bool MeminfoBytes(const std::string& text, const char* key, DWORDLONG* bytes) {
  std::istringstream in(text);
  std::string line;
  const size_t keyLen = std::strlen(key);
  while (std::getline(in, line)) {
    // The colon must follow the key directly, so a key that is only the beginning of a longer name
    // does not match.
    if (line.compare(0, keyLen, key) != 0 || line.size() <= keyLen || line[keyLen] != ':') continue;
    std::istringstream fields(line.substr(keyLen + 1));
    unsigned long long value = 0;
    std::string unit;
    if (!(fields >> value)) return false;
    // A missing unit leaves the number as bytes. With "kB", 16318460 becomes 16710103040. When the
    // key is not found *bytes is untouched, so callers preset it.
    fields >> unit;
    *bytes = unit == "kB" ? value * 1024ull : value;
    return true;
  }
  return false;
}

// The override wins, then the environment variable, then the built-in default.
LANGID DefaultLanguage() {
  if (LANGID id = g_languageOverride.load()) return id;
  if (const char* env = std::getenv("PLATFORM_LANGID"); env && *env) {
    char* end = nullptr;
    // Base 0 accepts decimal, 0x hexadecimal and leading-zero octal. Trailing characters, zero and
    // values above 0xFFFF are rejected and the default is used.
    const unsigned long v = std::strtoul(env, &end, 0);
    if (end && *end == 0 && v > 0 && v <= 0xFFFF) return static_cast<LANGID>(v);
  }
  return 1028;
}

}  // namespace

namespace platform {

void SetLanguageIdForTests(LANGID id) { g_languageOverride = id; }

void SetSystemRootForTests(std::string root) {
  std::lock_guard guard(RootLock());
  Root() = std::move(root);
}

bool ReadSystemFile(const char* path, std::string* text) {
  if (!path || !text) return false;
  std::string full;
  {
    std::lock_guard guard(RootLock());
    // Plain concatenation: the root "/tmp/r" and "/proc/meminfo" give "/tmp/r/proc/meminfo", so
    // path must begin with a slash. Only the string is built under the lock; the file is read
    // after it.
    full = Root() + path;
  }
  std::ifstream in(full, std::ios::binary);
  if (!in) return false;
  std::ostringstream buf;
  // Copies until end of file instead of asking for the size first, since files under /proc report
  // a size of zero.
  buf << in.rdbuf();
  *text = buf.str();
  return true;
}

bool CpuInfoValue(const char* key, std::string* value) {
  std::string text;
  if (!key || !value || !ReadSystemFile("/proc/cpuinfo", &text)) return false;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    // Compares the whole trimmed key, so "model" does not match "model name". The first match
    // wins, which is the first processor listed.
    if (TrimSpace(line.substr(0, colon)) != key) continue;
    *value = TrimSpace(line.substr(colon + 1));
    return true;
  }
  return false;
}

namespace {

// The value of `key` in os-release text: KEY=value lines, the value bare or
// in single or double quotes, with \\ \" \$ \` escapes inside double quotes.
bool OsReleaseValue(const std::string& text, const std::string& key, std::string* value) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Requiring '=' right after the key keeps "VERSION" from matching a VERSION_ID line.
    if (line.compare(0, key.size(), key) != 0 || line.size() <= key.size() ||
        line[key.size()] != '=')
      continue;
    const std::string raw = line.substr(key.size() + 1);
    std::string out;
    // An unquoted value runs to the end of the line, and so does a quoted one whose closing quote
    // is missing.
    const char quote = !raw.empty() && (raw[0] == '"' || raw[0] == '\'') ? raw[0] : '\0';
    for (size_t i = quote ? 1 : 0; i < raw.size(); ++i) {
      const char c = raw[i];
      if (quote && c == quote) break;
      // Tested after the closing quote but before plain copying, so an escaped quote joins the
      // value: "A \"B\" C" in double quotes yields A "B" C. A backslash at the very end of the
      // line is kept.
      if (quote == '"' && c == '\\' && i + 1 < raw.size()) {
        out.push_back(raw[++i]);
        continue;
      }
      out.push_back(c);
    }
    *value = TrimSpace(out);
    return true;
  }
  return false;
}

}  // namespace

std::string OperatingSystemName() {
  std::string text;
  // The second path is tried only when the first file cannot be read. If the file that was read
  // holds no usable name, the kernel name and release are used.
  if (ReadSystemFile("/etc/os-release", &text) || ReadSystemFile("/usr/lib/os-release", &text)) {
    std::string pretty, name, version;
    if (OsReleaseValue(text, "PRETTY_NAME", &pretty) && !pretty.empty()) return pretty;
    if (OsReleaseValue(text, "NAME", &name) && !name.empty()) {
      if ((OsReleaseValue(text, "VERSION", &version) && !version.empty()) ||
          (OsReleaseValue(text, "VERSION_ID", &version) && !version.empty()))
        return name + " " + version;
      return name;
    }
  }
  struct utsname names {};
  if (uname(&names) == 0) return std::string(names.sysname) + " " + names.release;
  return "Linux";
}

}  // namespace platform

BOOL GetVersionExW(LPOSVERSIONINFOW info) {
  if (info == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const DWORD size = info->dwOSVersionInfoSize;
  // The caller's size field tells which of the two structures it passed, so it must be set before
  // the call. Only the larger size permits the cast and the extra fields below.
  if (size != sizeof(OSVERSIONINFOW) && size != sizeof(OSVERSIONINFOEXW)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  struct utsname names {};
  DWORD major = 0, minor = 0, build = 0;
  if (uname(&names) == 0) {
    const std::string release(names.release);
    size_t pos = 0;
    // Reports the kernel release, not a Windows version: "6.8.0-45-generic" gives 6, 8 and 0.
    // Parsing stops at the first part that does not fit, and the remaining numbers stay 0; the
    // call still succeeds.
    if (ReadNumber(release, pos, &major) && pos < release.size() && release[pos] == '.' &&
        ReadNumber(release, ++pos, &minor) && pos < release.size() && release[pos] == '.')
      ReadNumber(release, ++pos, &build);
  }
  info->dwMajorVersion = major;
  info->dwMinorVersion = minor;
  info->dwBuildNumber = build;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  std::fill(std::begin(info->szCSDVersion), std::end(info->szCSDVersion), u'\0');
  if (size == sizeof(OSVERSIONINFOEXW)) {
    auto* ex = reinterpret_cast<LPOSVERSIONINFOEXW>(info);
    ex->wServicePackMajor = 0;
    ex->wServicePackMinor = 0;
    ex->wSuiteMask = 0;
    ex->wProductType = VER_NT_WORKSTATION;
    ex->wReserved = 0;
  }
  return TRUE;
}

void GetSystemInfo(LPSYSTEM_INFO info) {
  if (info == nullptr) return;
  *info = SYSTEM_INFO{};
#if defined(__x86_64__)
  info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
  info->dwProcessorType = PROCESSOR_AMD_X8664;
#elif defined(__aarch64__)
  info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_ARM64;
#else
  info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_UNKNOWN;
#endif
  const long page = sysconf(_SC_PAGESIZE);
  info->dwPageSize = page > 0 ? static_cast<DWORD>(page) : 4096;
  // Equals the page size here, whereas Windows commonly uses 64 KB, so callers should read this
  // field and not assume a value.
  info->dwAllocationGranularity = info->dwPageSize;
  info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(static_cast<ULONG_PTR>(0x10000));
  info->lpMaximumApplicationAddress =
      reinterpret_cast<LPVOID>(static_cast<ULONG_PTR>(0x00007FFFFFFEFFFFull));
  long cpus = sysconf(_SC_NPROCESSORS_ONLN);
  if (cpus < 1) cpus = 1;
  info->dwNumberOfProcessors = static_cast<DWORD>(cpus);
  // Sets one bit for each processor: 8 give 0xFF. Shifting a 64-bit value by 64 is undefined, so
  // 64 or more processors take the full mask.
  info->dwActiveProcessorMask =
      cpus >= 64 ? ~DWORD_PTR{0} : ((DWORD_PTR{1} << static_cast<unsigned>(cpus)) - 1);
  // These keys are missing from cpuinfo on some architectures; level and revision then keep the
  // zero set at the top.
  std::string family, model, stepping;
  if (platform::CpuInfoValue("cpu family", &family))
    info->wProcessorLevel = static_cast<WORD>(std::strtoul(family.c_str(), nullptr, 10));
  // Packs the model into the high byte and the stepping into the low byte: model 158 and stepping
  // 10 give 0x9E0A. Both must be present.
  if (platform::CpuInfoValue("model", &model) && platform::CpuInfoValue("stepping", &stepping))
    info->wProcessorRevision =
        static_cast<WORD>(((std::strtoul(model.c_str(), nullptr, 10) & 0xFF) << 8) |
                          (std::strtoul(stepping.c_str(), nullptr, 10) & 0xFF));
}

void GetNativeSystemInfo(LPSYSTEM_INFO info) { GetSystemInfo(info); }

BOOL IsWow64Process(HANDLE /*hProcess*/, PBOOL wow64) {
  if (wow64 == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *wow64 = FALSE;
  return TRUE;
}

LANGID GetSystemDefaultLangID() { return DefaultLanguage(); }
LANGID GetUserDefaultLangID() { return DefaultLanguage(); }
LANGID GetUserDefaultUILanguage() { return DefaultLanguage(); }
LANGID GetSystemDefaultUILanguage() { return DefaultLanguage(); }
// SORT_DEFAULT (0) in the high word.
LCID GetUserDefaultLCID() { return DefaultLanguage(); }
LCID GetSystemDefaultLCID() { return DefaultLanguage(); }

BOOL GetComputerNameW(LPWSTR buffer, LPDWORD size) {
  // A null buffer is allowed with a size of 0, which asks for the length. needed is at least 1, so
  // that call ends in ERROR_BUFFER_OVERFLOW and does not reach the copy.
  if (size == nullptr || (buffer == nullptr && *size != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  char host[256] = {};
  // Passing one byte less than the array leaves a final zero in place even if a long name is cut
  // without a terminator.
  if (gethostname(host, sizeof host - 1) != 0) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  std::string name(host);
  // Keeps the part before the first dot, or the whole name if there is none; "build-01.lan" ends
  // up as "BUILD-01".
  name = name.substr(0, name.find('.'));
  std::u16string wide = platform::Utf8ToUtf16(name);
  if (wide.size() > MAX_COMPUTERNAME_LENGTH) wide.resize(MAX_COMPUTERNAME_LENGTH);
  for (char16_t& c : wide)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  // Counts the terminator. For "BUILD-01" a short buffer gets 9 back in *size, while success
  // stores 8, the length without it.
  const DWORD needed = static_cast<DWORD>(wide.size() + 1);
  if (*size < needed) {
    *size = needed;
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return FALSE;
  }
  std::copy(wide.begin(), wide.end(), buffer);
  buffer[wide.size()] = 0;
  *size = needed - 1;
  return TRUE;
}

BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX status) {
  if (status == nullptr || status->dwLength != sizeof(MEMORYSTATUSEX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string meminfo;
  DWORDLONG total = 0, avail = 0, swapTotal = 0, swapFree = 0;
  if (!platform::ReadSystemFile("/proc/meminfo", &meminfo) ||
      !MeminfoBytes(meminfo, "MemTotal", &total) || total == 0) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  // Older kernels have no MemAvailable line; MemFree then stands in, though it leaves out
  // reclaimable cache.
  if (!MeminfoBytes(meminfo, "MemAvailable", &avail)) MeminfoBytes(meminfo, "MemFree", &avail);
  MeminfoBytes(meminfo, "SwapTotal", &swapTotal);
  MeminfoBytes(meminfo, "SwapFree", &swapFree);
  // Keeps the unsigned subtraction for the memory load from wrapping and the load within 0 to 100.
  avail = std::min(avail, total);

  // The user address space of x86-64 Linux, unless the process is limited.
  DWORDLONG totalVirtual = 1ull << 47;
  struct rlimit limit {};
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    totalVirtual = std::min<DWORDLONG>(totalVirtual, limit.rlim_cur);
  DWORDLONG used = 0;
  std::string self;
  // If the status file cannot be read, used stays 0 and the whole address space counts as
  // available.
  if (platform::ReadSystemFile("/proc/self/status", &self)) MeminfoBytes(self, "VmSize", &used);

  // Multiplies before dividing to keep the percentage: 16 GB in total with 4 GB available gives
  // 75. total was checked to be non-zero above.
  status->dwMemoryLoad = static_cast<DWORD>((total - avail) * 100 / total);
  status->ullTotalPhys = total;
  status->ullAvailPhys = avail;
  // The page file figures follow the Windows meaning of a commit limit, physical memory plus swap,
  // and not swap alone.
  status->ullTotalPageFile = total + swapTotal;
  status->ullAvailPageFile = avail + std::min(swapFree, swapTotal);
  status->ullTotalVirtual = totalVirtual;
  status->ullAvailVirtual = totalVirtual > used ? totalVirtual - used : 0;
  status->ullAvailExtendedVirtual = 0;
  return TRUE;
}
