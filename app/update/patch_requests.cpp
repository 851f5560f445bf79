/*
 * Runs the dialog's server requests and turns each outcome into plain success or one failure text
 * for the stage. Where both transports exist, the input picks one; TCP calls go through a shared
 * try loop, HTTP calls run once. On failure the server's code is formatted into the text, which
 * some requests also log. Replies do not travel through the outputs: the file list and the tree
 * list, for example, are filled in program-wide objects that the stages read afterwards. The try
 * count is the only state kept here.
 */
#include "app/update/patch_requests.h"

#include <atomic>
#include <string>

#include "api/alert_condition.h"
#include "api/content_stages.h"
#include "api/json_body.h"
#include "api/local_environment.h"
#include "api/patch_file_list.h"
#include "api/patch_log.h"
#include "api/request_conventions.h"
#include "api/server_discovery.h"
#include "api/server_lists.h"
#include "api/tcp_managers.h"
#include "app/login/stage_call.h"
#include "net/tcp_request.h"
#include "net/vrf_socket_manager.h"
#include "platform/base/utf.h"

namespace {

// Atomic because the UI thread sets it once the platform connection stands, while the try loop
// reads it on the request thread.
std::atomic<int> g_tryCount{kDefaultPatchTryCount};

// Creating a connection manager is tried this many times in a row.
constexpr int kCreateAttempts = 5;

// The callback answers true to stop the loop, so both success and a refusal by the server end it;
// only a transport failure is tried again. The result starts as a transport failure, so a loop
// that runs out of tries reports one.
template <typename Request>
int RunTcpTries(Request request) {
  int result = kStageTransportFailed;
  TryWithinStageWindow(PatchTryCount(), [&] {
    result = request();
    return result != kStageTransportFailed;
  });
  return result;
}

// A failure line for the log, with the connection error when there is one.
CString WithConnectionError(const CString& text, const CString& connectionError) {
  if (connectionError.IsEmpty()) return text;
  CString suffix;
  suffix.Format(u"連線錯誤代碼(%s)", connectionError.GetString());
  return text + suffix;
}

// Replaces whatever the outputs held, so a stage finds exactly one text after a failure, and
// returns false so that callers can return it directly.
bool Fail(std::vector<CString>& outputs, const CString& text) {
  outputs.assign(1, text);
  return false;
}

// The attempts follow each other without a pause, and the first success ends them. The failure
// format must hold exactly one %s, which receives the time stamp.
template <typename Create>
bool CreateConnection(std::vector<CString>& outputs, Create create, const char16_t* failure) {
  for (int i = 0; i < kCreateAttempts; ++i)
    if (create()) return true;
  CString text;
  text.Format(failure, PatchTimeStamp().GetString());
  return Fail(outputs, text);
}

bool HttpMode(const std::vector<CString>& inputs) { return !inputs.empty() && inputs[0] == kPatchHttpInput; }

}  // namespace

int PatchTryCount() { return g_tryCount.load(); }
void SetPatchTryCount(int count) { g_tryCount = count; }

void UpdatePatchTryCount(const CVRFSocketManager* platformManager) {
  if (platformManager == nullptr) {
    SetPatchTryCount(kDefaultPatchTryCount);
    return;
  }
  // With 2 servers and a retry limit of 3 this gives 2 x 3 + 1 = 7 tries. Without a manager the
  // default count is restored instead.
  SetPatchTryCount(static_cast<int>(platformManager->GetServerCount()) * platformManager->GetRetryLimit() +
                   1);
}

CString PatchTimeStamp() {
  const SYSTEMTIME now = api::LocalNow();
  CString text;
  text.Format(u"[%04d-%02d-%02d %02d:%02d:%02d]", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
              now.wSecond);
  return text;
}

bool PatchCreatePlatformConnection(const std::vector<CString>&, std::vector<CString>& outputs) {
  return CreateConnection(outputs, &CreateVRFTcpManager, u"%s\r\n初始化連線失敗 離開程式");
}

bool PatchCreateMemberConnection(const std::vector<CString>&, std::vector<CString>& outputs) {
  return CreateConnection(outputs, &CreateKESTOTcpManager, u"%s\r\n初始化會員中心連線失敗 離開程式");
}

// The text returned to the stage leaves out the connection error; only the log line carries it.
bool PatchDiscoveryRequest(const std::vector<CString>&, std::vector<CString>& outputs) {
  CString code, errorText;
  if (RunTcpTries([&] { return TCPGetInfo(code, errorText); }) == kStageDone) {
    return true;
  }
  CString text;
  text.Format(u"檔案更新伺服器連線發生錯誤 錯誤類型(%d) 錯誤代碼(%s)", 5, code.GetString());
  WritePatchLog(WithConnectionError(text, errorText), u'E');
  return Fail(outputs, text);
}

bool PatchHttpDiscoveryRequest(const std::vector<CString>&, std::vector<CString>& outputs) {
  CString code;
  // The HTTP calls answer non-zero for success, whereas the TCP calls answer kStageDone. The two
  // must not be compared the same way.
  if (HTTPGetInfo(code) != 0) return true;
  return Fail(outputs, code);
}

bool PatchFileListRequest(const std::vector<CString>& inputs, std::vector<CString>& outputs) {
  // A reply appends to the list: a retried request starts from an empty one.
  GetPatchFileList() = VRF::PatchFileList{};
  CString code, errorText;
  const bool done = HttpMode(inputs) ? HTTPGetFileList(code) != 0
                                   : RunTcpTries([&] { return TCPGetFileList(code, errorText); }) == kStageDone;
  if (done) {
    return true;
  }
  CString text;
  text.Format(u"%s\r\n檔案更新伺服器連線發生錯誤 \n錯誤類型(%d) 錯誤代碼(%s)", PatchTimeStamp().GetString(), 7,
              code.GetString());
  WritePatchLog(WithConnectionError(text, errorText), u'E');
  return Fail(outputs, text);
}

bool PatchAlertRequest(const std::vector<CString>& inputs, std::vector<CString>& outputs) {
  // On the HTTP path of the file list, errorText stays empty, and WithConnectionError then adds
  // nothing. Here both transports fill it, and the text shows it in any case.
  CString code, errorText;
  const bool done = HttpMode(inputs) ? HTTPGetAlert(code, errorText) != 0
                                   : RunTcpTries([&] { return TCPGetAlert(code, errorText); }) == kStageDone;
  if (done) {
    return true;
  }
  CString text;
  text.Format(u"%s\r\n獲取警示設定條件失敗 \n錯誤代碼(%s) 連線錯誤代碼(%s)", PatchTimeStamp().GetString(),
              code.GetString(), errorText.GetString());
  WritePatchLog(text, u'E');
  return Fail(outputs, text);
}

bool PatchTreeRequest(const std::vector<CString>& inputs, std::vector<CString>& outputs) {
  // Emptied before the request, so that after a failure the tree stage cannot walk entries left by
  // an earlier one.
  GetAATreeList() = VRF::AATreeList{};
  CString code, errorText;
  const bool done = HttpMode(inputs) ? HTTPGetTree(code) != 0
                                   : RunTcpTries([&] { return TCPGetTree(code, errorText); }) == kStageDone;
  if (!done) {
    CString text;
    text.Format(u"%s\r\n檔案更新伺服器商品下載發生錯誤 \n錯誤類型(%d) 錯誤代碼(%s)", PatchTimeStamp().GetString(),
                10, code.GetString());
    // Not logged here: the tree stage writes its own log line after a failure.
    return Fail(outputs, WithConnectionError(text, errorText));
  }
  // Runs on the request thread as part of the same stage call, so the dialog waits for it too. It
  // returns nothing, so a failure of the presets cannot turn the tree request into one.
  RequestWarrantPresets();
  return true;
}

bool PatchTVChannelRequest(const std::vector<CString>&, std::vector<CString>& outputs) {
  CString code;
  if (RunTcpTries([&] { return TCPGetTVChannel(code); }) == kStageDone) {
    return true;
  }
  CString line;
  line.Format(u"獲取TV影音頻道資訊失敗 錯誤代碼:%s", code.GetString());
  WritePatchLog(line, u'E');
  // The detail is in the log already; the empty text tells the stage that there is nothing to
  // show.
  return Fail(outputs, CString());
}

namespace {

// The failure format must hold exactly one %s, for the server's code. As elsewhere, the connection
// error is appended for the log line only.
template <typename Request>
bool AnnouncementRequest(std::vector<CString>& outputs, Request request, const char16_t* failure) {
  CString code, errorText;
  if (RunTcpTries([&] { return request(code, errorText); }) == kStageDone) {
    return true;
  }
  CString text;
  text.Format(failure, code.GetString());
  WritePatchLog(WithConnectionError(text, errorText), u'E');
  return Fail(outputs, text);
}

}  // namespace

bool PatchAnnouncement1Request(const std::vector<CString>&, std::vector<CString>& outputs) {
  return AnnouncementRequest(outputs, &TCPGetAnnouncement1, u"取得公告1發生錯誤 錯誤代碼(%s)");
}

bool PatchAnnouncement2Request(const std::vector<CString>&, std::vector<CString>& outputs) {
  return AnnouncementRequest(outputs, &TCPGetAnnouncement2, u"取得公告2發生錯誤 錯誤代碼(%s)");
}

bool PatchAlertAndAnnouncementsRequest(const std::vector<CString>& inputs, std::vector<CString>& outputs) {
  // The alert's outcome is kept before the announcements run, and they write into a separate
  // vector. Sharing the outputs would let an announcement's failure text replace the alert's.
  const bool alert = PatchAlertRequest(inputs, outputs);
  if (!HttpMode(inputs)) {
    std::vector<CString> ignored;
    PatchAnnouncement1Request(inputs, ignored);
    PatchAnnouncement2Request(inputs, ignored);
  }
  return alert;
}

void RequestWarrantPresets() {
  SVRFTCPRequestInfo request;
  request.type = kTcpMessageRequest;
  request.reserved = 0;
  request.encoding = 3;
  request.api = 222;
  request.version = 2;
  request.text = CString(platform::Utf8ToUtf16(CompactJsonBody(
      {{"pid", u"VRK"}, {"ver", PlatformRecord().warrantPresetVersion}, {"t", GetTimestampMs()}})));
  SVRFTCPReplyInfo reply;
  TCPRequestAndWait(GetVRFTcpManager(), request, reply);
  if (reply.code != kTcpReplyOk) return;
  CString text;
  // The length is passed explicitly, so the conversion does not depend on a terminator.
  const std::string utf8 = platform::Utf16ToUtf8(std::u16string_view(reply.text.GetString(), reply.text.GetLength()));
  // Both conditions count: a reply that parses but carries another text than success is logged as
  // a failure, with that text.
  if (ParseWarrantPresetList(utf8, text) && text == kReplySuccess) return;
  CString line;
  line.Format(u"獲取權證星圖資料失敗 錯誤訊息(%s)", text.GetString());
  WritePatchLog(line, u'E');
}
