/*
 * Finds out which servers to use, over HTTP with a walk through the known hosts, or as TCP stage
 * 101 with an encrypted cache behind it. An accepted answer updates the platform record, after
 * which the saved server list is written and the connection environment is detected again. When
 * stage 101 is skipped, SkipSteps replays the cached reply through the same parser instead. The
 * HTTP path keeps its retry position in a shared counter under a mutex.
 */
#include "api/server_discovery.h"

#include <mutex>
#include <random>
#include <string>

#include "api/builtin_endpoints.h"
#include "api/discovery_reply.h"
#include "api/discovery_testing.h"
#include "api/local_environment.h"
#include "api/reply_cache.h"
#include "api/request_conventions.h"
#include "api/server_lists.h"
#include "foundation/address_mask.h"
#include "foundation/app_log.h"
#include "foundation/connect_environment.h"
#include "foundation/json_text.h"
#include "foundation/singleton_manager.h"
#include "foundation/text_convert.h"
#include "foundation/text_helpers.h"
#include "net/my_curl.h"
#include "platform/base/systime.h"
#include "platform/base/ini.h"

namespace {

constexpr int kStage101Api = 101;
constexpr std::uint16_t kStage101Version = 5;
constexpr const char16_t* kStage101Cache = u"101.ini";

// HTTPGetInfo holds this for its whole run, transfers included, so a second caller waits until the
// first has finished.
std::mutex g_retryMutex;
int g_retryCounter = 0;  // position in the URL list of the next HTTP attempt

CString HttpBody() {
  const LocalEnvironment& env = GetLocalEnvironment();
  CString body;
  body.Format(
      u"{\"pid\":\"%s\",\"app_key\":\"%s\",\"app_ver\":\"%s\",\"platform\" :\"WINDOWS\","
      u"\"device\":\"PC\",\"hid\":\"%s\",\"platform_os\":\"25\",\"conn_type\":\"NET\"}",
      u"VRK", u"com.varkel.tq", EscapeJsonText(env.appVersion).GetString(),
      EscapeJsonText(env.hardwareId).GetString());
  return body;
}

CString Stage101Body() {
  const LocalEnvironment& env = GetLocalEnvironment();
  CString body;
  body.Format(
      u"{\"pid\":\"%s\",\"app_key\":\"%s\",\"app_ver\":\"%s\",\"platform\":\"%s\","
      u"\"device\":\"%s\",\"hid\":\"%s\",\"platform_os\":\"%s\",\"conn_type\":\"%s\","
      u"\"t\":\"%s\"}",
      u"VRK", u"com.varkel.tq", u"48", EscapeJsonText(env.platform).GetString(),
      EscapeJsonText(env.device).GetString(), EscapeJsonText(env.hardwareId).GetString(),
      EscapeJsonText(env.osName).GetString(), u"WIFI",
      EscapeJsonText(GetTimestampMs()).GetString());
  return body;
}

// The base URL of this attempt.
CString ChooseBaseUrl(int retry) {
  const VRF::_VRF& record = PlatformRecord();
  CString base;
  if (record.platformHosts.IsEmpty()) {
    std::mt19937 draw(DiscoverySeed(static_cast<std::uint32_t>(_time64(nullptr))));
    // The modulo gives 0 or 1, so the choice falls on one of the first two built-in URLs.
    base = GetBuiltinEndpoints().discoveryUrls[draw() % 2];
  } else {
    // The modulo keeps the index in range if the list is shorter than on the last pass: retry 4
    // with 3 hosts picks index 1.
    base = record.platformHosts[retry % record.platformHosts.GetSize()];
    // Only the part before the first semicolon is used as the URL.
    const int semicolon = base.Find(u';');
    if (semicolon >= 0) base.Truncate(semicolon);
  }
  WCHAR value[1024] = {};
  GetPrivateProfileStringW(u"SYS", u"VRF", u"", value, 1024,
                           HomeFilePath(u"SYS\\SET\\VRF.ini").GetString());
  // A non-empty value in VRF.ini beats both choices above, so each retry then goes to the same
  // address.
  if (value[0] != 0) base = value;
  return base;
}

void LogFailure(const CString& url, const CString& error) {
  if (!Log_isInitialised()) return;
  CString line;
  line.Format(u"HTTPGetInfo %s: %s", MaskAddressForLog(url).GetString(), error.GetString());
  Log_writeChar(line.GetString(), u'E');
}

// Only a cached "00000" reply gets as far as the follow-up steps. Unlike the live path, this one
// doesn't write the server list back.
bool SkipSteps(CString& code) {
  const std::string cached = CStringToUtf8(LoadStageCache(kStage101Cache));
  if (cached.empty() || !ParseStage101Reply(cached, code) || code != kReplySuccess) return false;
  GetDefaultNewsHost();
  FormatVRFServerAddress();
  LoadServerListFromIni();
  return true;
}

}  // namespace

int HTTPGetInfo(CString& code) {
  std::lock_guard lock(g_retryMutex);
  for (;;) {
    VRF::_VRF& record = PlatformRecord();
    record.platformId = u"VRK";
    record.applicationId = u"com.varkel.tq";
    // Cleared on each pass, so hosts left by an earlier attempt don't mix with those read next.
    record.platformHosts.RemoveAll();
    ReadSBKIPServers();

    const CString url = ChooseBaseUrl(g_retryCounter) + u"/v3/getInfo";
    std::string reply;
    CString error;
    const bool sent = CMyCurl::RequestJSON(url, HttpBody(), reply, error) == CMyCurl::kOk;
    if (sent && ParseGetInfoReply(reply, code)) {
      // Both exits reset the counter, so the next call starts again at the first host.
      g_retryCounter = 0;
      WriteSBKIPServers();
      FormatVRFServerAddress();
      ApplyHttpServerOverrides();
      return 1;
    }
    LogFailure(url, sent ? CString(u"reply not accepted, code ") + code : error);
    ++g_retryCounter;
    // With 3 hosts the counter reaches 1, 2 and 3, which makes three attempts. With an empty list
    // the test 1 < 0 fails and the single built-in attempt is the only one.
    if (g_retryCounter < PlatformRecord().platformHosts.GetSize()) continue;
    g_retryCounter = 0;
    return 0;
  }
}

int TCPGetInfo(CString& code, CString& errorText) {
  TcpStage stage;
  stage.manager = GetVRFTcpManager();
  stage.api = kStage101Api;
  stage.version = kStage101Version;
  stage.body = Stage101Body();
  // Used here for saving only: RunTcpStage writes an accepted reply under this name, while reading
  // it back is left to `skip`, which replaces the default path.
  stage.cacheFile = kStage101Cache;
  stage.parse = [](const std::string& reply, CString& replyCode) {
    return ParseStage101Reply(reply, replyCode);
  };
  stage.succeed = [](const std::string&) {
    GetDefaultNewsHost();
    WriteSBKIPServers();
    FormatVRFServerAddress();
    LoadServerListFromIni();
  };
  // The stage pattern logs the skip before it runs the steps.
  stage.skip = [] {
    // The code read from the cache is dropped, so the caller still sees the one from the live
    // reply.
    CString cachedCode;
    return SkipSteps(cachedCode);
  };
  return RunTcpStage(stage, code, errorText);
}

bool SkipStage101(CString& code) {
  // This entry doesn't pass through RunTcpStage, so it has to log the skip itself.
  if (Log_isInitialised()) Log_writeChar(u"略過101階段", u'E');
  return SkipSteps(code);
}

// In HTTP mode the address is the current platform URL, otherwise "host:port" of the manager's
// current server. Without a URL or a manager it returns early and no detection runs.
void FormatVRFServerAddress() {
  CString address;
  if (api::HttpRequestMode()) {
    if (!GetCurrentPlatformUrl(address)) return;
  } else {
    CVRFSocketManager* manager = GetVRFTcpManager();
    if (manager == nullptr) return;
    const SVRFServerEntry current = manager->GetCurrentServer();
    address.Format(u"%s:%d", current.host.GetString(), current.port);
  }
  GetService<CConnectEnvironment>()->DetectEnvironment(address);
}

namespace apitesting {

void ResetDiscoveryRun() {
  {
    std::lock_guard lock(g_retryMutex);
    g_retryCounter = 0;
  }
  ResetServerChoice();
}

int HttpDiscoveryRetryCounter() {
  std::lock_guard lock(g_retryMutex);
  return g_retryCounter;
}

}  // namespace apitesting
