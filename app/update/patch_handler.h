// CDuiHandlerPatch: the handler of the update dialog ("dlg_patch") that the
// start-up chain runs before the login. It walks numbered stages on a
// 250 ms framework timer ("CDuiHandlerPatch"): the platform connections
// (or HTTP discovery), the program version, the patch files, the alert
// conditions, the announcements, the product trees with the warrant
// presets, and the TV channels; a 1000 ms timer ("CDuiHandlerPatch.EndPatch")
// then ends the dialog with OK (1) or, after a failure the user did not
// retry, with a message and the close command (7).
//
// Stage order, TCP: 1, 4, 3, 6, 9, 10, 11, 14, 12, 13, 16, 17, 18 (stage
// 11 also fetches the announcements over TCP; nothing leads to 7 and 8);
// HTTP (the "http" switch on when OnInit runs): 4, 6, 9, 10, 11, 14, 12,
// 13, 16, 17, 18. Stage 15 (restart after a program download) replaces the
// rest. The transport is chosen once, in OnInit.
//
// Threads: everything runs on the UI thread except the requests
// (patch_requests.h), which run one at a time as stage calls on the
// multimedia-timer thread and hand their outcome over in the stage-call
// record, and the file downloads of stages 6, 10 and 13, which run one at a
// time on a worker (patch_download.h) and report back by message: the
// stage's ticks wait for the end while the dialog paints, shows the
// download's progress in "Patch.progress" and answers its close button. A
// handler that goes while a request runs takes back a call that has not
// started and leaves a running one to finish into a record nobody reads; a
// download that runs is cancelled and waited for, within a bound.
//
// The handler keeps its dialog by a weak reference and works with any
// dialog built from "dlg_patch", whichever builder made it.
//
// DUI messages from the quote module's start-up (forwarded by the main
// window, tqmsg::kAddPatchNote and kEndPatchNote): "AddPatchNode" carries a
// const CString* in wParam that the handler only reads (the party that
// broadcast it frees it once the broadcast returns); "EndPatchNode" starts
// the end timer.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "app/login/stage_call.h"
#include "dui/core/dui_handler.h"
#include "dui/core/dui_weak_ref.h"

class CDlgBase;
class PatchDownload;

class CDuiHandlerPatch : public CDuiHandler {
 public:
  static constexpr const char16_t* kStageTimerName = u"CDuiHandlerPatch";
  static constexpr const char16_t* kEndTimerName = u"CDuiHandlerPatch.EndPatch";
  static constexpr UINT kStageTimerMs = 250;
  static constexpr UINT kEndTimerMs = 1000;
  static constexpr std::size_t kMaxNotes = 7;
  static constexpr int kRetryLimit = 1;
  // Modal results.
  static constexpr int kResultOk = 1;
  static constexpr int kResultClose = 7;

  CDuiHandlerPatch();
  ~CDuiHandlerPatch() override;

  void OnInit() override;
  LRESULT OnDuiMessage(UINT uID, const CString& strName, UINT uMsg, WPARAM wParam, LPARAM lParam) override;
  void OnTimer(UINT uTimerID, const CString& strTimerName) override;
  // The dialog ends with OK only when the stages end it so: Enter alone
  // never skips the update.
  UINT OnOKCheck() override { return endingOk_ ? 1 : 0; }

  // Set by the creator before the dialog runs.
  void SetOwnVersion(const CString& version) { ownVersion_ = version; }
  void SetDialog(CDlgBase* dialog);

  // Appends a time-stamped note (at most seven are kept, oldest first) and
  // shows them on "PatchNote.Line1".."PatchNote.Line7".
  void AddNote(const CString& text);

  int GetStage() const { return stage_; }
  int GetFailureKind() const { return failureKind_; }
  const std::vector<CString>& GetNotes() const { return notes_; }
  bool IsHttpMode() const { return httpMode_; }

 private:
  // patch_handler.cpp
  void RunStage();
  void OnEndTimer();
  void OnCloseClicked();
  void StartStageTimer();
  void StopStageTimer();
  void StartEndTimer();
  void StopEndTimer();
  // One tick of a request stage: starts `work` when idle, calls `finish`
  // (success, failure text) once the outcome is there.
  template <typename Finish>
  void RequestStage(StageWork work, Finish finish);
  int ShowBox(const CString& text, UINT type, int width, const CString& pos = CString(),
              const CString& valign = CString());
  void EndWith(int result);
  void Fail(int kind);

  // patch_stages.cpp: the stages and their failure paths.
  void StageHttpDiscovery(bool succeeded, const CString& code);
  void StageTcpDiscovery(bool succeeded, const CString& text);
  void StageMemberConnection(bool succeeded, const CString& text);
  void StagePlatformConnection(bool succeeded, const CString& text);
  void StageFileList(bool succeeded, const CString& text);
  void StageAlert(bool succeeded);
  void StageTrees(bool succeeded, const CString& text);
  // Stages 4 (TCP), 9 and 10 after their failure: one Yes/No retry while
  // the retry count allows it, else an error box. True when Yes was taken.
  bool RetryBox(int failedStage, const CString& text, const CString& question, int width);
  void StageProgramVersion();
  bool AskLater(const CString& versions);
  void StageRestart();
  void StagePatchFiles();
  void CheckCoreFilesPresent();
  void StageTreeFiles();
  void CheckLocalTrees();
  void LoadCachedAlert();
  // With older trees present, asks whether to go on (Yes clears the
  // failure); otherwise shows `errorText`. Returns whether it asked.
  bool AskToKeepOlderTrees(const CString& errorText);
  // One tick of a download from the current CDN address: starts it on the
  // first tick and answers false while it runs; true once it ended, with
  // `stored` and `error` its outcome.
  bool DownloadFromCdn(const CString& relativeUrl, const CString& folder, const CString& fileName, bool& stored,
                       CString& error);
  bool DownloadStep(const CString& url, const CString& folder, const CString& fileName, bool& stored,
                    CString& error);
  void ShowProgress(long long received, long long expected);
  // Cancels a running download and waits for its worker (bounded).
  void EndDownload();
  // The error and the CDN address masked for logs.
  void LogDownloadFailure(const CString& error, const CString& host);
  CString CurrentCdnHost() const;
  void NextCdnHost();

  DuiWeakRef<CDlgBase> dialog_;
  UINT stageTimerId_ = 0;
  UINT endTimerId_ = 0;
  int stage_ = 0;
  int failureKind_ = 0;
  int itemIndex_ = 0;
  std::vector<CString> notes_;
  StageCall request_;
  CString ownVersion_;
  int retryCount_ = 0;
  int retryLimit_ = kRetryLimit;
  int hostIndex_ = 0;
  // Chosen in OnInit.
  bool httpMode_ = false;
  // The stages asked for the OK end.
  bool endingOk_ = false;
  // The file download under way, from its first tick to the tick that
  // reads its outcome.
  std::unique_ptr<PatchDownload> download_;
};
