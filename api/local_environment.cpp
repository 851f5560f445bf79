/*
 * Works out who this client is (program folder, adapter address, product UUID, computer name),
 * keeps the answers in one process-wide LocalEnvironment and copies some of them into the platform
 * record. InitLocalEnvironment fills the fields in dependency order, since the device key is built
 * from the hardware id and the UUID. The switch set must be installed before it runs, or the
 * platform-sync choice is skipped. The LocalEnvironment fields have no lock, whereas the local IP
 * has its own mutex, and the switch pointer and time source are atomics.
 */
#include "api/local_environment.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <mutex>
#include <vector>

#include "foundation/connect_environment.h"
#include "foundation/singleton_manager.h"
#include "foundation/user_setting.h"
#include "foundation/vrf_record.h"
#include "net/vrf_socket_manager.h"
#include "platform/base/files.h"
#include "platform/base/ini.h"
#include "platform/base/paths.h"
#include "platform/base/sysinfo.h"
#include "platform/base/systime.h"
#include "platform/base/utf.h"
#include "platform/net/iphlpapi.h"
#include "platform/net/winsock.h"

namespace {

std::atomic<const SwitchSet*> g_switches{nullptr};
std::atomic<SYSTEMTIME (*)()> g_timeSource{nullptr};

std::mutex g_localIpMutex;
CString g_localIp = u"127.0.0.1";

// Empty when the machine has no usable adapter.
CString AdapterAddress() {
  // The first call offers room for one adapter. With more, it fails with ERROR_BUFFER_OVERFLOW and
  // writes the needed byte count into size, which sizes the second call.
  ULONG size = sizeof(IP_ADAPTER_INFO);
  std::vector<unsigned char> buffer(size);
  ULONG rc = GetAdaptersInfo(reinterpret_cast<PIP_ADAPTER_INFO>(buffer.data()), &size);
  if (rc == ERROR_BUFFER_OVERFLOW) {
    buffer.resize(size);
    rc = GetAdaptersInfo(reinterpret_cast<PIP_ADAPTER_INFO>(buffer.data()), &size);
  }
  if (rc != ERROR_SUCCESS) return CString();
  const auto* first = reinterpret_cast<const IP_ADAPTER_INFO*>(buffer.data());
  if (first->AddressLength < 6) return CString();
  CString id;
  id.Format(u"%02X%02X%02X%02X%02X%02X", first->Address[0], first->Address[1],
            first->Address[2], first->Address[3], first->Address[4], first->Address[5]);
  return id;
}

}  // namespace

namespace api {

// Only the pointer is kept, so the set must outlive every later use of RequestSwitches.
void SetRequestSwitches(const SwitchSet* switches) { g_switches = switches; }
const SwitchSet* RequestSwitches() { return g_switches.load(); }

bool HttpRequestMode() {
  const SwitchSet* switches = RequestSwitches();
  return switches != nullptr && IsSwitchOn(*switches, u"http");
}

void SetLocalTimeSourceForTests(SYSTEMTIME (*source)()) { g_timeSource = source; }

SYSTEMTIME LocalNow() {
  if (auto source = g_timeSource.load()) return source();
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return now;
}

}  // namespace api

LocalEnvironment& GetLocalEnvironment() {
  static LocalEnvironment environment;
  return environment;
}

void GetWmiProductUuid() {
  LocalEnvironment& env = GetLocalEnvironment();
  // Cleared first, so that each early return below leaves both values empty instead of keeping an
  // earlier result.
  env.productUuid.Empty();
  env.productUuidNoDash.Empty();
  std::string text;
  if (!platform::ReadSystemFile("/sys/class/dmi/id/product_uuid", &text)) return;
  std::string uuid;
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    if (!std::isxdigit(static_cast<unsigned char>(c)) && c != '-') return;  // not a UUID
    uuid.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  }
  // Whitespace such as a trailing newline was dropped above, so a full UUID is exactly 32 hex
  // digits and 4 dashes.
  if (uuid.size() != 36) return;
  env.productUuid = CString(platform::Utf8ToUtf16(uuid));
  env.productUuidNoDash = env.productUuid;
  env.productUuidNoDash.Remove(u'-');
}

CString RefreshLocalIp() {
  CString ip = u"127.0.0.1";
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) == 0) {
    ADDRINFOW hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    ADDRINFOW* list = nullptr;
    const std::u16string name = platform::Utf8ToUtf16(host);
    if (GetAddrInfoW(name.c_str(), nullptr, &hints, &list) == 0 && list != nullptr) {
      char text[INET_ADDRSTRLEN] = {};
      const auto* address = reinterpret_cast<const sockaddr_in*>(list->ai_addr);
      if (list->ai_addr != nullptr && list->ai_addr->sa_family == AF_INET &&
          ::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr)
        ip = CString(platform::Utf8ToUtf16(text));
      FreeAddrInfoW(list);
    }
  }
  // The lock covers only the store: name resolution can be slow, and GetLocalIp callers need not
  // wait for it.
  std::lock_guard lock(g_localIpMutex);
  g_localIp = ip;
  return ip;
}

CString GetLocalIp() {
  std::lock_guard lock(g_localIpMutex);
  return g_localIp;
}

CString HomeFilePath(const CString& relative) {
  const CString& home = GetLocalEnvironment().homeFolder;
  return (home.IsEmpty() ? CString(platform::ProgramFolder()) : home) + u"\\" + relative;
}

CString GetTimestampMs() {
  const SYSTEMTIME t = api::LocalNow();
  CString text;
  text.Format(u"%04d%02d%02d%02d%02d%02d%03d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
              t.wSecond, t.wMilliseconds);
  return text;
}

int InitLocalEnvironment() {
  LocalEnvironment& env = GetLocalEnvironment();

  WCHAR module[260] = {};
  // A return of 260 means the path was cut off; it is treated like a failure and leaves the home
  // folder empty. Otherwise "C:\App\tq.exe" gives "C:\App".
  const DWORD length = GetModuleFileNameW(nullptr, module, 260);
  CString path = length > 0 && length < 260 ? CString(module) : CString();
  const int slash = path.ReverseFind(u'\\');
  env.homeFolder = slash >= 0 ? path.Left(slash) : CString();

  GetService<CConnectEnvironment>()->LoadEnvirLists(env.homeFolder + u"\\SYS\\SET\\CoverEnvir.ini");
  // USER comes first because CreateDirectoryW makes one level only. The results are ignored, so
  // folders left from an earlier run do not matter.
  CreateDirectoryW((env.homeFolder + u"\\USER").GetString(), nullptr);
  CreateDirectoryW((env.homeFolder + u"\\USER\\UPDATE").GetString(), nullptr);

  const SwitchSet* switches = api::RequestSwitches();
  if (switches != nullptr && IsSwitchOn(*switches, u"SelfSelectedPlatformSync")) {
    const CString file = env.homeFolder + u"\\USER\\SET\\USER_SET.ini";
    const int value = static_cast<int>(
        GetPrivateProfileIntW(u"SYS", u"SETTING_SELF_PLATFORM", -1, file.GetString()));
    // Stored 0 becomes 2 and stored 2 becomes 1; everything else, including the -1 read when the
    // key is missing, becomes 0.
    env.platformSync = value == 0 ? 2 : value == 2 ? 1 : 0;
  }

  env.appVersion = u"48";
  env.hardwareId = AdapterAddress();
  if (env.hardwareId.IsEmpty()) env.hardwareId = CVRFSocketManager::kMissingHardwareId;
  GetWmiProductUuid();

  WCHAR name[32] = {};
  DWORD size = 32;
  env.computerName = GetComputerNameW(name, &size) ? CString(name) : CString();

  // Needs both ids filled above. A UUID starting "4C4C4" and ending "9F3A1" adds "4C4C49F3A1"; an
  // empty UUID leaves just the hardware id and "_".
  env.deviceKey = env.hardwareId + u"_" + env.productUuid.Left(5) + env.productUuid.Right(5);
  env.pid = u"VRK";
  env.appKey = u"com.varkel.tq";
  env.platform = u"WINDOWS";
  env.device = u"PC";

  CSingletonManager* manager = GetSingletonManager();
  std::shared_ptr<VRF::_VRF> record = manager->m_pVRF ? manager->m_pVRF : GetService<VRF::_VRF>();
  record->platformId = env.pid;
  record->applicationId = env.appKey;
  record->hardwareId = env.hardwareId;
  record->deviceKey = env.deviceKey;
  record->platformSync = env.platformSync;
  return 1;
}
