/*
 * Builds the short texts that describe the machine. One function turns a set of Windows version
 * figures into a product name using its arguments alone; the others read the running system
 * through /etc/os-release, /proc/cpuinfo, uname and the memory status call. They share no state,
 * so they can be called in any order. A source that is missing or lacks the wanted entry leads to
 * a fallback text, not an error. The start-up chain copies the results into the environment and
 * crash records.
 */
#include "app/startup/system_texts.h"

#include <sys/utsname.h>

#include <fstream>
#include <string>

#include "platform/windows.h"

namespace startup {
namespace {

constexpr unsigned kSuiteEnterprise = 0x0002;
constexpr unsigned kSuiteDatacenter = 0x0080;
constexpr unsigned kSuitePersonal = 0x0200;
constexpr unsigned kSuiteBlade = 0x0400;
constexpr unsigned kArchX64 = 9;
constexpr unsigned kArchItanium = 6;

// Each text starts with a space because the caller appends it to the product name. Datacenter is
// tested before Enterprise, so a mask with both bits, such as 0x0082, gives Datacenter. The x64
// branch always returns, whereas Itanium with neither bit falls through to the general names
// below.
CString ServerEdition(const WindowsVersionFacts& f) {
  if (f.architecture == kArchItanium) {
    if (f.suiteMask & kSuiteDatacenter) return u" Datacenter Edition for Itanium-based Systems";
    if (f.suiteMask & kSuiteEnterprise) return u" Enterprise Edition for Itanium-based Systems";
  } else if (f.architecture == kArchX64) {
    if (f.suiteMask & kSuiteDatacenter) return u" Datacenter x64 Edition";
    if (f.suiteMask & kSuiteEnterprise) return u" Enterprise x64 Edition";
    return u" Standard x64 Edition";
  }
  if (f.suiteMask & kSuiteDatacenter) return u" Datacenter Edition";
  if (f.suiteMask & kSuiteEnterprise) return u" Enterprise Edition";
  if (f.suiteMask & kSuiteBlade) return u" Web Edition";
  return u" Standard Edition";
}

std::string Trim(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n')) text.pop_back();
  std::size_t start = 0;
  while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
  return text.substr(start);
}

CString FromUtf8(const std::string& text) { return CString(platform::Utf8ToUtf16(text).c_str()); }

}  // namespace

void WindowsVersionName(const WindowsVersionFacts& f, CString& name, CString& build) {
  build.Format(u"%d.%d.%d.%d", f.major, f.minor, f.build, f.revision);
  const bool workstation = f.productType == 1;
  // An unmatched combination of figures leaves the name empty instead of keeping the caller's old
  // text.
  name.Empty();
  if (f.platformId == 2 && f.major >= 6) {
    if (f.major == 10) {
      // Both products report major version 10, so only the build separates them: 19045 gives
      // Windows 10, 22000 gives Windows 11.
      if (workstation) name = f.build >= 22000 ? u"Windows 11" : u"Windows 10";
      else if (f.build >= 20348) name = u"Windows Server 2022";
      else if (f.build >= 17763) name = u"Windows Server 2019";
      else name = u"Windows Server 2016";
    } else if (f.minor == 3) {
      name = workstation ? u"Windows 8.1" : u"Windows Server 2012 R2";
    } else if (f.minor == 2) {
      name = workstation ? u"Windows 8" : u"Windows Server 2012";
    } else if (f.minor == 1) {
      name = workstation ? u"Windows 7" : u"Windows Server 2008 R2";
    } else {
      name = workstation ? u"Windows Vista" : u"Windows Server 2008";
    }
  } else if (f.platformId == 2 && f.major == 5 && f.minor == 2) {
    // The R2 flag is tested before the product type, so it decides the name even for a
    // workstation.
    if (f.serverR2) name = u"Windows Server 2003 R2";
    else if (workstation && f.architecture == kArchX64) name = u"Windows XP Professional x64 Edition";
    else name = u"Windows Server 2003";
    if (!workstation) name += ServerEdition(f);
  } else if (f.platformId == 2 && f.major == 5 && f.minor == 1) {
    name = u"Windows XP";
    name += (f.suiteMask & kSuitePersonal) ? u" Home Edition" : u" Professional";
  } else if (f.platformId == 2 && f.major == 5 && f.minor == 0) {
    name = u"Windows 2000";
    if (workstation) name += u" Professional";
    else if (f.suiteMask & kSuiteDatacenter) name += u" Datacenter Server";
    else if (f.suiteMask & kSuiteEnterprise) name += u" Advanced Server";
    else name += u" Server";
  } else if (f.platformId == 2) {
    name = u"Windows NT";
    if (workstation) name += u" Workstation 4.0";
    else name += u" Server";
  } else if (f.platformId == 1 && f.major == 4 && f.minor == 0) {
    name = u"Windows 95";
    // The same letter reads differently by version: B means OSR2 here but SE under 4.10.
    if (f.csdLetter == u'C' || f.csdLetter == u'B') name += u" OSR2";
  } else if (f.platformId == 1 && f.major == 4 && f.minor == 10) {
    name = u"Windows 98";
    if (f.csdLetter == u'A' || f.csdLetter == u'B') name += u" SE";
  } else if (f.platformId == 1 && f.major == 4 && f.minor == 90) {
    name = u"Windows Millennium Edition";
  } else if (f.platformId == 0) {
    name = u"Microsoft Win32s";
  }
  // The empty check keeps an unknown system from being named by its service pack alone.
  if (f.servicePack > 0 && !name.IsEmpty()) {
    CString pack;
    pack.Format(u" Service Pack %d", f.servicePack);
    name += pack;
  }
}

void RunningSystemName(CString& name, CString& build) {
  name = u"Linux";
  std::ifstream release("/etc/os-release");
  std::string line;
  while (std::getline(release, line)) {
    if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
    // 12 is the length of "PRETTY_NAME=", which the test above found at the very start of the
    // line.
    std::string value = Trim(line.substr(12));
    // The size test comes first because front() must not be called on an empty string.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')) value = value.substr(1, value.size() - 2);
    if (!value.empty()) name = FromUtf8(value);
    break;
  }
  utsname info{};
  build = ::uname(&info) == 0 ? FromUtf8(info.release) : CString();
}

CString CpuName() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line, model, mhz;
  while (std::getline(cpuinfo, line)) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string key = Trim(line.substr(0, colon));
    // The file repeats these keys for each processor; the empty checks keep the first value of
    // each.
    if (key == "model name" && model.empty()) model = Trim(line.substr(colon + 1));
    if (key == "cpu MHz" && mhz.empty()) mhz = Trim(line.substr(colon + 1));
    if (!model.empty() && !mhz.empty()) break;
  }
  if (!model.empty()) {
    CString name = FromUtf8(model);
    if (!mhz.empty()) {
      CString speed;
      // The cast drops the fraction: "2893.202" becomes " 2893MHz".
      speed.Format(u" %dMHz", static_cast<int>(std::stod(mhz)));
      name += speed;
    }
    return name;
  }
  utsname info{};
  if (::uname(&info) == 0 && std::string(info.machine) == "x86_64") return u"AMD X8664 Processor";
  return u"未知";
}

CString MemoryText() {
  MEMORYSTATUSEX status{};
  // GlobalMemoryStatusEx requires the structure's size to be set before the call.
  status.dwLength = sizeof status;
  CString text;
  // Whole megabytes, rounded down: 8589934592 bytes give "8192 MB". A failed query gives "0 MB".
  text.Format(u"%d MB", ::GlobalMemoryStatusEx(&status) ? static_cast<int>(status.ullTotalPhys / (1024 * 1024)) : 0);
  return text;
}

}  // namespace startup
