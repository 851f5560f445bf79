/*
 * Builds, starts, replaces and deletes the two process-wide TCP managers. Each Create function
 * makes a configuration from a server list of the platform record and passes it to StartManager,
 * which retires the old manager, starts the new one and stores it through the setter it is given.
 * The stored raw pointer owns the manager until the next Create call or DeleteTcpManagers.
 * Discovery must have filled the record before this, as the configuration copies the lists at that
 * moment.
 */
#include "api/tcp_managers.h"

#include <memory>
#include <mutex>
#include <optional>
#include <system_error>

#include "api/discovery_testing.h"
#include "api/local_environment.h"
#include "api/request_conventions.h"
#include "api/server_lists.h"
#include "foundation/address_mask.h"
#include "foundation/app_log.h"
#include "foundation/text_helpers.h"
#include "net/kesto_tcp_manager.h"
#include "net/vrf_tcp_manager.h"
#include "platform/base/ini.h"

namespace {

std::mutex g_timingMutex;
std::optional<SVRFManagerTiming> g_timing;

CString VrfIniValue(const char16_t* key) {
  WCHAR value[1024] = {};
  GetPrivateProfileStringW(u"SYS", key, u"", value, 1024,
                           HomeFilePath(u"SYS\\SET\\VRF.ini").GetString());
  return CString(value);
}

// Copies the list, so later changes to the record do not reach a manager that has already been
// built.
SVRFManagerConfig BaseConfig(const VRF::ServerList& servers) {
  const LocalEnvironment& env = GetLocalEnvironment();
  SVRFManagerConfig config;
  for (INT_PTR i = 0; i < servers.GetSize(); ++i)
    config.servers.push_back({servers[i].host, servers[i].port, servers[i].value1});
  config.tls = PlatformManagersUseTls();
  config.pid = u"VRK";
  config.app = u"com.varkel.tq";
  config.ver = u"48";
  config.platform = env.platform;
  config.hid = env.hardwareId;
  config.os = env.osName;
  return config;
}

// A manager without TLS sends its key step and session in the clear: say
// so once, naming the server.
void WarnPlain(const CString& name, const SVRFManagerConfig& config, const CString& host,
               int port) {
  if (config.tls || !Log_isInitialised()) return;
  CString line;
  line.Format(u"[%s]TLS is off (VRF.ini HRX without HRXOfficial): %s:%d", name.GetString(),
              MaskAddressForLog(host).GetString(), port);
  Log_writeChar(line.GetString(), u'W');
}

// `store` and `current` are the setter and getter of one slot and must belong together. A failed
// start leaves that slot empty, as the old manager is already gone by then.
template <class Manager>
bool StartManager(const SVRFManagerConfig& config, void (*store)(CVRFSocketManager*),
                  CVRFSocketManager* (*current)()) {
  if (CVRFSocketManager* old = current()) {
    // The slot is emptied before the delete, so that the getter cannot hand out a pointer to a
    // deleted manager.
    store(nullptr);
    delete old;
  }
  auto manager = std::make_unique<Manager>(config);
  {
    std::lock_guard lock(g_timingMutex);
    // The timing is handed over before Start, so it is in place when the manager begins its work.
    if (g_timing) manager->SetTiming(*g_timing);
  }
  try {
    // Only std::system_error is caught, which the standard library throws when, for example, a
    // thread cannot be created. The manager is still held by the unique_ptr then and is deleted on
    // return.
    manager->Start();
  } catch (const std::system_error& e) {
    if (Log_isInitialised()) {
      CString line;
      line.Format(u"[%s]Start failed: %S", manager->GetName().GetString(), e.what());
      Log_writeChar(line.GetString(), u'E');
    }
    return false;
  }
  // From here the slot owns the manager; release keeps the unique_ptr from deleting it at the end
  // of the function.
  store(manager.release());
  return current() != nullptr;
}

}  // namespace

bool PlatformManagersUseTls() {
  if (!PathExists(HomeFilePath(u"SYS\\SET\\VRF.ini"))) return true;
  // TLS is off in one case only: HRX has text and HRXOfficial is empty. Both set, neither set or
  // HRXOfficial alone leave it on. The answer applies to both managers through BaseConfig.
  return !(VrfIniValue(u"HRXOfficial").IsEmpty() && !VrfIniValue(u"HRX").IsEmpty());
}

SVRFManagerConfig BuildVRFManagerConfig() {
  // Must run before BaseConfig: it adds the saved, built-in or VRF.ini servers to the list copied
  // next. Each build also advances the server choice.
  SelectVRFServerAddress();
  return BaseConfig(PlatformRecord().brokerHosts);
}

SVRFManagerConfig BuildKESTOManagerConfig() {
  SVRFManagerConfig config = BaseConfig(PlatformRecord().serviceHosts);
  const LocalEnvironment& env = GetLocalEnvironment();
  config.hid = env.hardwareId + env.productUuidNoDash;
  return config;
}

bool CreateVRFTcpManager() {
  const SVRFManagerConfig config = BuildVRFManagerConfig();
  // Read after the configuration is built, because building it sets this field.
  const VRF::_ip_port& chosen = PlatformRecord().chosenPlatformServer;
  WarnPlain(u"VRFTcpManager", config, chosen.host, chosen.port);
  return StartManager<CVRFTcpManager>(config, &SetVRFTcpManager, &GetVRFTcpManager);
}

bool CreateKESTOTcpManager() {
  const SVRFManagerConfig config = BuildKESTOManagerConfig();
  // The service list may be empty; the blank entry then only serves the log line, and the manager
  // is still created.
  const SVRFServerEntry first = config.servers.empty() ? SVRFServerEntry{} : config.servers[0];
  WarnPlain(u"KESTOTcpManager", config, first.host, first.port);
  return StartManager<CKESTOTcpManager>(config, &SetKESTOTcpManager, &GetKESTOTcpManager);
}

// Works with either slot empty, since deleting a null pointer does nothing, so a repeated call is
// harmless.
void DeleteTcpManagers() {
  for (auto [get, set] : {std::pair{&GetVRFTcpManager, &SetVRFTcpManager},
                          std::pair{&GetKESTOTcpManager, &SetKESTOTcpManager}}) {
    CVRFSocketManager* manager = get();
    set(nullptr);
    delete manager;
  }
}

namespace apitesting {

// Keeps a copy, so the caller's object may go away afterwards. It affects managers created later,
// not one already running; null returns to the managers' own timing.
void SetManagerTiming(const SVRFManagerTiming* timing) {
  std::lock_guard lock(g_timingMutex);
  if (timing == nullptr) {
    g_timing.reset();
  } else {
    g_timing = *timing;
  }
}

}  // namespace apitesting
