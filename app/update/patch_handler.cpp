/*
 * Drives the update dialog as a stage machine run by a timer. Each tick calls RunStage, which
 * starts or polls the work of the current stage_ through request_ and hands a finished result to
 * that stage's own method. Success and failure both end in stage 17, which starts the end timer;
 * OnEndTimer then looks at failureKind_ and posts the result that closes the dialog.
 */
#include "app/update/patch_handler.h"

#include "api/local_environment.h"
#include "app/handler_message_log.h"
#include "app/update/patch_download.h"
#include "app/update/patch_requests.h"
#include "dui/core/control_base_font.h"
#include "dui/core/dlg_base.h"
#include "dui/core/dui_message_box.h"

namespace {

constexpr const char16_t* kBoxCaption = u"訊息通知";

}  // namespace

CDuiHandlerPatch::CDuiHandlerPatch() = default;

CDuiHandlerPatch::~CDuiHandlerPatch() {
  ::RemoveDuiTimer(kStageTimerName);
  ::RemoveDuiTimer(kEndTimerName);
  // The ids are checked as well as the names, since a non-zero id means this handler still counts
  // that timer as running.
  if (stageTimerId_ != 0) ::KillDuiTimer(stageTimerId_);
  if (endTimerId_ != 0) ::KillDuiTimer(endTimerId_);
  EndDownload();
  // request_ goes next: a call that has not started is taken back and its
  // multimedia timer killed.
}

void CDuiHandlerPatch::SetDialog(CDlgBase* dialog) { dialog_ = dialog; }

void CDuiHandlerPatch::OnInit() {
  AddNote(u"開始更新");
  InitLocalEnvironment();
  AddNote(u"檔案更新伺服器 連線中.....");
  httpMode_ = api::HttpRequestMode();
  // HTTP mode skips the platform connection of stage 1 and goes straight to discovery.
  stage_ = httpMode_ ? 4 : 1;
  StartStageTimer();
  request_.Reset();
}

LRESULT CDuiHandlerPatch::OnDuiMessage(UINT uID, const CString& strName, UINT uMsg, WPARAM wParam,
                                       LPARAM lParam) {
  // The base class sees each message first, and anything it takes goes no further.
  if (const LRESULT taken = CDuiHandler::OnDuiMessage(uID, strName, uMsg, wParam, lParam)) return taken;
  LogHandlerMessage(this, u"CDuiHandlerPatch", uID, strName, uMsg, wParam, lParam);
  if (strName == u"Patch.btn.close") {
    if (uMsg != CTRL_MSG_BUTTON_UP) return 0;
    OnCloseClicked();
    return 1;
  }
  if (strName == u"AddPatchNode") {
    // The text stays its sender's, who frees it.
    if (const auto* text = reinterpret_cast<const CString*>(wParam)) AddNote(*text);
    return 0;
  }
  if (strName == u"EndPatchNode") {
    StartEndTimer();
    AddNote(u"結束");
    return 1;
  }
  return 0;
}

void CDuiHandlerPatch::OnTimer(UINT uTimerID, const CString& strTimerName) {
  // A stopped timer's stored id is 0, so without this check an id of 0 could match a timer that is
  // not running.
  if (uTimerID == 0) return;
  if (uTimerID == stageTimerId_ && strTimerName == kStageTimerName) {
    RunStage();
  } else if (uTimerID == endTimerId_ && strTimerName == kEndTimerName) {
    OnEndTimer();
  }
}

// Adds a time-stamped line and redraws the whole list, because dropping the oldest line moves all
// the others up. Line controls count from 1: notes_[0] goes to "PatchNote.Line1". Lines the skin
// lacks are skipped.
void CDuiHandlerPatch::AddNote(const CString& text) {
  const SYSTEMTIME now = api::LocalNow();
  CString line;
  line.Format(u"%4d/%02d/%02d %02d:%02d:%02d %s", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
              now.wSecond, text.GetString());
  notes_.push_back(line);
  if (notes_.size() > kMaxNotes) notes_.erase(notes_.begin());
  for (std::size_t i = 0; i < notes_.size(); ++i) {
    CString name;
    name.Format(u"PatchNote.Line%d", static_cast<int>(i + 1));
    if (auto* control = dynamic_cast<CControlBaseFont*>(GetControl(name))) control->SetTitle(notes_[i]);
  }
}

// ---- the stage machine ------------------------------------------------------

void CDuiHandlerPatch::RunStage() {
  // The numbers are labels, not an order: 14 leads to 12, for example, and 16 to 17. A stage that
  // only sets stage_ takes effect on the next tick.
  switch (stage_) {
    case 1:
      RequestStage(&PatchCreatePlatformConnection,
                   [this](bool ok, const CString& text) { StagePlatformConnection(ok, text); });
      break;
    case 4:
      if (httpMode_) {
        RequestStage(&PatchHttpDiscoveryRequest,
                     [this](bool ok, const CString& code) { StageHttpDiscovery(ok, code); });
      } else {
        RequestStage(&PatchDiscoveryRequest, [this](bool ok, const CString& text) { StageTcpDiscovery(ok, text); });
      }
      break;
    case 3:
      RequestStage(&PatchCreateMemberConnection,
                   [this](bool ok, const CString& text) { StageMemberConnection(ok, text); });
      break;
    case 6: StageProgramVersion(); break;
    case 9:
      RequestStage(&PatchFileListRequest, [this](bool ok, const CString& text) { StageFileList(ok, text); });
      break;
    case 10: StagePatchFiles(); break;
    case 11:
      RequestStage(&PatchAlertAndAnnouncementsRequest, [this](bool ok, const CString&) { StageAlert(ok); });
      break;
    case 14: stage_ = 12; break;
    case 12:
      CheckLocalTrees();
      RequestStage(&PatchTreeRequest, [this](bool ok, const CString& text) { StageTrees(ok, text); });
      break;
    case 13: StageTreeFiles(); break;
    case 16:
      if (httpMode_) {
        stage_ = 17;
      } else {
        // The outcome is ignored, so a failed channel request does not fail the update.
        RequestStage(&PatchTVChannelRequest, [this](bool, const CString&) { stage_ = 17; });
      }
      break;
    case 17:
      StartEndTimer();
      AddNote(u"更新結束");
      // Moving on to 18 keeps later stage ticks from restarting the end timer, which would put off
      // the end each time.
      stage_ = 18;
      break;
    case 15: StageRestart(); break;
    // Nothing leads to 7 and 8 (the announcements come with stage 11); they
    // still run the announcements when a stage is set to them.
    case 7: RequestStage(&PatchAnnouncement1Request, [this](bool, const CString&) { stage_ = 8; }); break;
    case 8: RequestStage(&PatchAnnouncement2Request, [this](bool, const CString&) { stage_ = 12; }); break;
    default: break;  // 18 waits for the end timer
  }
}

// Called again on each tick of the same stage: the first call starts the work, later ones return
// while it runs, and the one that finds it over calls finish once. The UI thread therefore never
// waits for a request here.
template <typename Finish>
void CDuiHandlerPatch::RequestStage(StageWork work, Finish finish) {
  const StageSnapshot call = request_.Read();
  if (call.result == kStageIdle) {
    std::vector<CString> inputs;
    if (httpMode_) inputs.emplace_back(kPatchHttpInput);
    request_.Start(std::move(inputs), work);
    return;
  }
  if (call.result == kStageRunning) return;
  // Reset before finish, so that the next stage finds an idle request and starts its own work
  // instead of reading this result. The result and text come from the snapshot taken above.
  request_.Reset();
  finish(call.result == kStageSucceeded, call.texts.empty() ? CString() : call.texts[0]);
}

void CDuiHandlerPatch::OnEndTimer() {
  StopEndTimer();
  if (failureKind_ == 0) {
    EndWith(kResultOk);
    return;
  }
  ::RemoveDuiTimer(kStageTimerName);
  ::RemoveDuiTimer(kEndTimerName);
  // With the id at 0, OnTimer ignores any stage tick that arrives while the failure box is open.
  stageTimerId_ = 0;
  ShowBox(u"更新失敗 離開程式", MB_ICONERROR, 0);
  EndWith(kResultClose);
}

void CDuiHandlerPatch::OnCloseClicked() {
  // Noted before the stops, which set both ids to 0. Both timers rest while the question is open,
  // so the update neither moves on nor ends behind it.
  const bool stageWasRunning = stageTimerId_ != 0;
  const bool endWasRunning = endTimerId_ != 0;
  StopStageTimer();
  StopEndTimer();
  if (ShowBox(u"確認是否要離開程式", MB_OKCANCEL | MB_ICONERROR, 0) == IDOK) {
    StopStageTimer();
    StopEndTimer();
    // A download still under way stops now, not when its time-out ends it.
    EndDownload();
    EndWith(kResultClose);
    return;
  }
  // Only timers that were running come back, each with a full new period; stage_ is untouched, so
  // the update goes on where it paused.
  if (stageWasRunning) StartStageTimer();
  if (endWasRunning) StartEndTimer();
}

// ---- timers, boxes and the end ----------------------------------------------

void CDuiHandlerPatch::StartStageTimer() {
  // Stopping first keeps at most one stage timer alive, whose id is the one OnTimer compares.
  StopStageTimer();
  stageTimerId_ = ::AddDuiTimer(kStageTimerMs, kStageTimerName, 1);
}

void CDuiHandlerPatch::StopStageTimer() {
  if (stageTimerId_ == 0) return;
  ::KillDuiTimer(stageTimerId_);
  stageTimerId_ = 0;
}

void CDuiHandlerPatch::StartEndTimer() {
  StopEndTimer();
  endTimerId_ = ::AddDuiTimer(kEndTimerMs, kEndTimerName, 1);
}

void CDuiHandlerPatch::StopEndTimer() {
  if (endTimerId_ == 0) return;
  ::KillDuiTimer(endTimerId_);
  endTimerId_ = 0;
}

int CDuiHandlerPatch::ShowBox(const CString& text, UINT type, int width, const CString& pos,
                              const CString& valign) {
  CDlgBase* dialog = dialog_;
  return DuiMessageBoxEx(dialog, text, kBoxCaption, type, width, 0, pos, valign, CString());
}

void CDuiHandlerPatch::EndWith(int result) {
  // Set before the end message is posted, so it already holds when that message is handled.
  if (result == kResultOk) endingOk_ = true;
  CDlgBase* dialog = dialog_;
  // Posted rather than sent, so the calling method finishes before the dialog ends. Without a
  // window nothing is posted.
  if (dialog != nullptr && dialog->GetSafeHwnd() != nullptr)
    ::PostMessageW(dialog->GetSafeHwnd(), WM_DUI_END, static_cast<WPARAM>(result), 0);
}

// Records the failure and jumps to stage 17, so a failed update ends through the same timer as a
// good one. The kind must not be 0, which OnEndTimer takes for success.
void CDuiHandlerPatch::Fail(int kind) {
  failureKind_ = kind;
  stage_ = 17;
}
