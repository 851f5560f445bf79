/*
 * Holds the rules shared by the platform requests: reading reply members, the update window, the
 * two connection managers and the TCP stage runner. RunTcpStage sends one request, lets the
 * stage's own callbacks parse and store the answer, and turns the outcome into a stage result.
 * When the server says to use the cache, or a retry is not allowed, RunSkipPath tries to finish
 * the stage without a fresh reply.
 */
#include "api/request_conventions.h"

#include <atomic>
#include <vector>

#include "api/local_environment.h"
#include "api/reply_cache.h"
#include "api/shared_helpers.h"
#include "foundation/text_convert.h"
#include "platform/base/ini.h"
#include "platform/base/utf.h"

namespace {

std::atomic<CVRFSocketManager*> g_vrfManager{nullptr};
std::atomic<CVRFSocketManager*> g_kestoManager{nullptr};

// Filled once, never changed: safe to read from any thread.
const std::vector<CString>& FallbackCodes() {
  static const std::vector<CString> codes{CString(kReplyUseCache)};
  return codes;
}

void ReadState(CVRFSocketManager* manager, BYTE& connected, SVRFServerEntry& address) {
  if (manager == nullptr) {
    connected = 0;
    return;
  }
  connected = manager->IsConnected() ? 1 : 0;
  address = manager->GetCurrentServer();
}

}  // namespace

int JsonGetString(const rapidjson::Value& object, const char* name, CString& out) {
  // Emptied before any check, so no failing exit leaves an older value behind.
  out.Empty();
  if (!object.IsObject() || name == nullptr) return 0;
  const auto it = object.FindMember(name);
  if (it == object.MemberEnd() || !it->value.IsString()) return 0;
  out = CString(platform::Utf8ToUtf16(
      std::string_view(it->value.GetString(), it->value.GetStringLength())));
  return 1;
}

CString JsonMemberText(const rapidjson::Value& object, const char* name) {
  CString text;
  JsonGetString(object, name, text);
  return text;
}

bool IsCacheFallbackCode(const CString& code) {
  for (const CString& entry : FallbackCodes())
    if (entry == code) return true;
  return false;
}

bool CanUpdateNow() {
  const CString file = GetLocalEnvironment().homeFolder.IsEmpty()
                           ? CString()
                           : GetLocalEnvironment().homeFolder + u"\\SYS\\SET\\SystemSetting.ini";
  const int before = static_cast<int>(
      GetPrivateProfileIntW(u"UPDATE", u"UpdateBefore", 0, file.GetString()));
  const int after = static_cast<int>(
      GetPrivateProfileIntW(u"UPDATE", u"UpdateAfter", 0, file.GetString()));
  const SYSTEMTIME now = api::LocalNow();
  const int minutes = now.wHour * 60 + now.wMinute;
  // With UpdateBefore 540 and UpdateAfter 1080, 08:59 (539) and 18:01 (1081) allow updates, while
  // 09:00 and 18:00 exactly do not.
  return (before == 0 && after == 0) || minutes < before || minutes > after;
}

void SetVRFTcpManager(CVRFSocketManager* manager) { g_vrfManager = manager; }
void SetKESTOTcpManager(CVRFSocketManager* manager) { g_kestoManager = manager; }
CVRFSocketManager* GetVRFTcpManager() { return g_vrfManager.load(); }
CVRFSocketManager* GetKESTOTcpManager() { return g_kestoManager.load(); }

void GetVRFTcpState(BYTE& connected, SVRFServerEntry& address) {
  ReadState(g_vrfManager.load(), connected, address);
}

void GetKESTOTcpState(BYTE& connected, SVRFServerEntry& address) {
  ReadState(g_kestoManager.load(), connected, address);
}

namespace {

// The order matters: a stage's own skip function wins, then a stage without a cache file succeeds
// at once, and only then is the cache read. True means the stage may count as done.
bool RunSkipPath(const TcpStage& stage) {
  CString line;
  line.Format(u"略過%d階段", stage.api);
  api::LogError(line);
  if (stage.skip) return stage.skip();
  if (stage.cacheFile.IsEmpty()) return true;
  const std::string cached = CStringToUtf8(LoadStageCache(stage.cacheFile));
  // A local code keeps the caller's `code` at what the live reply said.
  CString code;
  // The cached text goes through the same parser as a live reply and must carry "00000" itself.
  if (cached.empty() || !stage.parse || !stage.parse(cached, code) || code != kReplySuccess) {
    if (!cached.empty()) {
      CString text;
      text.Format(u"%s快取內容無法使用", stage.cacheFile.GetString());
      api::LogError(text);
    }
    return false;
  }
  if (stage.succeed) stage.succeed(cached);
  return true;
}

}  // namespace

int RunTcpStage(const TcpStage& stage, CString& code, CString& errorText) {
  code.Empty();
  SVRFTCPRequestInfo request;
  request.type = kTcpMessageRequest;
  request.reserved = 0;
  request.encoding = 3;
  request.api = stage.api;
  request.version = stage.version;
  request.text = stage.body;
  SVRFTCPReplyInfo reply;
  const bool answered = TCPRequestAndWait(stage.manager, request, reply);

  if (answered && reply.code == kTcpReplyOk) {
    const std::string text = CStringToUtf8(reply.text);
    // Calling an empty std::function would throw, so `parse` is tested first; a stage without one
    // ends as refused.
    const bool parsed = stage.parse && stage.parse(text, code);
    if (parsed && (code == kReplySuccess || (stage.acceptsNothingNew && code == kReplyNothingNew))) {
      if (stage.succeed) stage.succeed(text);
      // Only a full reply can stand in later: the skip path accepts "00000".
      if (!stage.cacheFile.IsEmpty() && code == kReplySuccess)
        SaveStageCache(reply.text, stage.cacheFile);
      return kStageDone;
    }
    // This tests `code` and not `parsed`, because a parser may return false for "80001" and still
    // fill in the code, as the file list parser does. If the skip path fails too, the stage is
    // refused with that code.
    if (IsCacheFallbackCode(code) && RunSkipPath(stage)) return kStageDone;
    return kStageRefused;
  }
  if (answered && reply.code == kTcpNoRetry) {
    // A failed skip falls through to the transport error below, which reports this same reply
    // code.
    if (RunSkipPath(stage)) return kStageDone;
  }
  errorText.Format(u"%d", static_cast<int>(reply.code));
  return kStageTransportFailed;
}
