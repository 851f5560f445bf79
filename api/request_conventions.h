// What every platform request shares: reply codes, the cache-fallback code
// list, reading string members of a reply, the stage pattern of the TCP
// start-up and member stages, the update-time window and the
// connection-state readers.
#pragma once

#include <functional>
#include <string>

#include <rapidjson/document.h>

#include "net/vrf_socket_manager.h"
#include "platform/mfc/cstring.h"

// Reply codes of the platform.
inline constexpr const char16_t* kReplySuccess = u"00000";
inline constexpr const char16_t* kReplyNothingNew = u"80009";
inline constexpr const char16_t* kReplyUseCache = u"80001";

// Stage results.
enum : int { kStageDone = 0, kStageTransportFailed = 1, kStageRefused = 2 };

// 1 and the member's text (from UTF-8) when `name` is a string member of
// `object`; otherwise 0 and `out` emptied. Never fails.
int JsonGetString(const rapidjson::Value& object, const char* name, CString& out);
// The same member's text, empty when it is absent or not a string.
CString JsonMemberText(const rapidjson::Value& object, const char* name);

// True when `code` equals an entry of the fallback list ("80001") exactly.
bool IsCacheFallbackCode(const CString& code);

// May updates be fetched now? SystemSetting.ini [UPDATE] UpdateBefore and
// UpdateAfter (minutes since midnight, default 0): both 0, or a time before
// UpdateBefore or after UpdateAfter. Both ends of the window are closed.
bool CanUpdateNow();

// The two process-wide managers (created by server discovery, deleted by
// the finishing step); null while they do not exist.
void SetVRFTcpManager(CVRFSocketManager* manager);
void SetKESTOTcpManager(CVRFSocketManager* manager);
CVRFSocketManager* GetVRFTcpManager();
CVRFSocketManager* GetKESTOTcpManager();

// connected = 0 and nothing else when the manager does not exist; otherwise
// the connected flag and a copy of the current server.
void GetVRFTcpState(BYTE& connected, SVRFServerEntry& address);
void GetKESTOTcpState(BYTE& connected, SVRFServerEntry& address);

// One TCP stage of the start-up or member chains.
struct TcpStage {
  CVRFSocketManager* manager = nullptr;
  int api = 0;
  std::uint16_t version = 0;
  CString body;
  // Reply cache file in USER\SET ("101.ini"); empty: the stage has none
  // and its skip path simply goes on.
  CString cacheFile;
  bool acceptsNothingNew = false;  // "80009" counts as success
  // Parses the UTF-8 reply, writes its "code" into `code`; true when it
  // could be read.
  std::function<bool(const std::string& reply, CString& code)> parse;
  // Stores the results of an accepted reply (also for the cached one).
  std::function<void(const std::string& reply)> succeed;
  // Replaces the default skip path (stage 206 reloads its saved file).
  std::function<bool()> skip;
};

// 0 done (also on the cached reply), 1 transport failure (`errorText` =
// the error number), 2 refused (`code` = the reply's code).
int RunTcpStage(const TcpStage& stage, CString& code, CString& errorText);
