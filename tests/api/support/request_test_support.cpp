/*
 * Builds and tears down the surroundings that the request tests run in. The constructor clears the
 * shared records, fills in fixed identity values and a fixed clock, and points the platform URL at
 * the scripted HTTP peer. The Connect and Hold calls go through Start, which creates a manager,
 * registers it process-wide and waits for the state the test needs. Because this state is global,
 * a scene must end before the next one begins.
 */
#include "tests/api/support/request_test_support.h"

#include "api/alert_condition.h"
#include "api/local_environment.h"
#include "api/patch_file_list.h"
#include "api/request_conventions.h"
#include "net/my_curl.h"
#include "platform/base/utf.h"
#include "tests/api/support/discovery_test_support.h"

namespace apitest {

namespace {

SYSTEMTIME FixedNow() {
  SYSTEMTIME t{};
  t.wYear = 2024;
  t.wMonth = 3;
  t.wDay = 5;
  t.wHour = 9;
  t.wMinute = 30;
  t.wSecond = 7;
  t.wMilliseconds = 42;
  return t;
}

// Runs at both ends of a scene, so neither an earlier test's records nor this scene's reach the
// next test.
void ClearRecords() {
  ResetDiscovery();
  GetPatchFileList() = VRF::PatchFileList{};
  GetAATreeList() = VRF::AATreeList{};
  GetAlertCondition() = VRF::AlertCondition{};
}

}  // namespace

RequestScene::RequestScene() {
  ClearRecords();
  LocalEnvironment& env = GetLocalEnvironment();
  env.appVersion = u"48";
  env.hardwareId = u"00155D0A0B0C";
  env.productUuid = u"4C4C4544-004D-3510";
  env.productUuidNoDash = u"4C4C4544004D3510";
  env.computerName = u"DESK-01";
  env.osName = u"Debian 12";
  env.appVersionName = u"4.8.0";
  api::SetLocalTimeSourceForTests(&FixedNow);
  // The base URL plus "/p" is the only host this constructor adds, so index 0 below selects it.
  Record().platformHosts.Add(CString(platform::Utf8ToUtf16(http_.BaseUrl() + kPrefix)));
  Record().platformHostInUse = 0;
  CMyCurl::CreateSharedClient();
}

// The global pointers are cleared before the managers stop, so no request can find a manager that
// is going away. The clock and records are restored last.
RequestScene::~RequestScene() {
  SetVRFTcpManager(nullptr);
  SetKESTOTcpManager(nullptr);
  if (vrf_) vrf_->Stop();
  if (kesto_) kesto_->Stop();
  CMyCurl::DeleteSharedClient();
  api::SetLocalTimeSourceForTests(nullptr);
  ClearRecords();
}

void RequestScene::AnswerHttp(const std::string& path, const std::string& body, int status) {
  peers::HttpRoute route;
  route.status = status;
  route.body = body;
  http_.SetRoute("POST", kPrefix + path, route);
}

std::vector<std::string> RequestScene::HttpBodies(const std::string& path) const {
  std::vector<std::string> bodies;
  for (const peers::HttpRecord& record : http_.RecordsFor(kPrefix + path))
    bodies.push_back(record.body);
  return bodies;
}

peers::PlatformPeer::Options RequestScene::PeerOptions() {
  peers::PlatformPeer::Options options;
  options.keyVersion = 0;
  return options;
}

bool RequestScene::Start(std::unique_ptr<CVRFSocketManager>& slot, bool kesto,
                         std::vector<int> ports) {
  // Read before the next line moves the ports away; an empty list means a held manager.
  const bool held = ports.empty();
  const SVRFManagerConfig config = tcptest::Config(std::move(ports));
  if (kesto) {
    slot = std::make_unique<CKESTOTcpManager>(config);
  } else {
    slot = std::make_unique<CVRFTcpManager>(config);
  }
  slot->SetTiming(tcptest::Timing(waits_));
  slot->Start();
  // The slot keeps ownership; the global setter gets only this raw pointer, which the destructor
  // clears again.
  CVRFSocketManager* manager = slot.get();
  if (kesto) {
    SetKESTOTcpManager(manager);
  } else {
    SetVRFTcpManager(manager);
  }
  if (held) return tcptest::WaitFor([&] { return manager->IsNoRetryActive(); });
  return tcptest::WaitFor([&] { return manager->IsConnected(); });
}

bool RequestScene::ConnectVrf(const peers::PlatformPeer& peer) {
  return Start(vrf_, false, {peer.Port()});
}
bool RequestScene::ConnectKesto(const peers::PlatformPeer& peer) {
  return Start(kesto_, true, {peer.Port()});
}
bool RequestScene::HoldVrf() { return Start(vrf_, false, {}); }
bool RequestScene::HoldKesto() { return Start(kesto_, true, {}); }

}  // namespace apitest
