// The stages of the update dialog and their failure paths. Every box runs
// on the UI thread, and so does every stage's decision; a file download
// runs on its worker, one item at a time, while the stage's ticks wait for
// its end. A box opened from the stage timer is framed by stopping that
// timer and starting it again afterwards, so that no tick runs inside the
// box's loop.
#include <sys/stat.h>

#include <algorithm>

#include <rapidjson/document.h>

#include "api/alert_condition.h"
#include "api/json_file.h"
#include "api/local_environment.h"
#include "api/patch_file_list.h"
#include "api/patch_log.h"
#include "api/request_conventions.h"
#include "api/server_lists.h"
#include "api/update_note.h"
#include "app/update/patch_download.h"
#include "app/update/patch_handler.h"
#include "app/update/patch_names.h"
#include "app/update/patch_requests.h"
#include "app/update/patch_restart.h"
#include "dui/advanced/dui_progress.h"
#include "dui/core/dlg_base.h"
#include "dui/core/dui_message_box.h"
#include "dui/core/dui_system.h"
#include "foundation/address_mask.h"
#include "foundation/text_helpers.h"
#include "net/my_curl.h"
#include "net/update_http.h"
#include "platform/base/files.h"
#include "platform/base/ini.h"
#include "platform/base/paths.h"
#include "platform/base/stdio_files.h"

namespace {

constexpr const char16_t* kNoVersion = u"00000000000000";
constexpr const char16_t* kQuestionPos = u"25,40,-25,-40";
constexpr const char16_t* kQuestionAlign = u"middle";
// In the update box the Yes answer means "later", so Yes skips the download.
constexpr int kUpdateExeLater = IDYES;

CString HomeFolder() { return GetLocalEnvironment().homeFolder; }

// Owner execute, and group and others where they may read: the program
// file is started next.
void MakeExecutable(const CString& path) {
  const std::string linux = platform::ToLinuxPath(std::u16string_view(path.GetString(), path.GetLength()));
  struct stat st {};
  // A file that cannot be examined is left as it is, without a report; the start in stage 15 then
  // shows whether it runs.
  if (::stat(linux.c_str(), &st) != 0) return;
  // Execute follows read for group and others: 0644 becomes 0755, 0640 becomes 0750, and 0600
  // becomes 0700.
  mode_t mode = st.st_mode | S_IXUSR;
  if (st.st_mode & S_IRGRP) mode |= S_IXGRP;
  if (st.st_mode & S_IROTH) mode |= S_IXOTH;
  ::chmod(linux.c_str(), mode & 07777);
}

}  // namespace

// ---- request stages ---------------------------------------------------------

void CDuiHandlerPatch::StagePlatformConnection(bool succeeded, const CString& text) {
  if (succeeded) {
    // Must come before stage 4, whose discovery request is the first to use the new try count.
    UpdatePatchTryCount(GetVRFTcpManager());
    stage_ = 4;
    return;
  }
  // Without the platform connection nothing can go on: the dialog closes
  // at once.
  StopStageTimer();
  ShowBox(text, MB_ICONERROR, 0);
  EndWith(kResultClose);
}

void CDuiHandlerPatch::StageHttpDiscovery(bool succeeded, const CString& code) {
  if (succeeded) {
    AddNote(u"檔案更新伺服器 連線成功");
    CMyCurl::CreateSharedClient();
    stage_ = 6;
    return;
  }
  AddNote(u"檔案更新伺服器 連線失敗");
  // Fail sets the kind and moves to stage 17 before the box opens. An answer other than OK
  // therefore needs no further step, while OK has to undo both. This retry is not counted, so the
  // user may repeat it without limit.
  Fail(3);
  StopStageTimer();
  CString text;
  text.Format(u"\r\n檔案更新伺服器連線發生錯誤 \n錯誤類型(%d) 錯誤代碼(%s) \n您是否要重新連線？", 0,
              code.GetString());
  const int answer = ShowBox(text, MB_OKCANCEL | MB_ICONERROR, 0);
  StartStageTimer();
  if (answer != IDOK) return;
  // Asked again at once: the next tick starts the request.
  failureKind_ = 0;
  stage_ = 4;
}

void CDuiHandlerPatch::StageTcpDiscovery(bool succeeded, const CString& text) {
  if (succeeded) {
    stage_ = 3;
    // The retry count is shared by several stages. Clearing it here gives the file list its own
    // retry even if discovery used one.
    retryCount_ = 0;
    return;
  }
  AddNote(u"檔案更新伺服器 連線失敗");
  Fail(5);
  RetryBox(4, text, u"\n\n是否要重新連線?", 480);
}

void CDuiHandlerPatch::StageMemberConnection(bool succeeded, const CString& text) {
  if (succeeded) {
    AddNote(u"會員中心伺服器 連線成功");
    // Going on to stage 6 is the only way out without a failure: this stage offers no retry, so
    // after the box the dialog stays on the path that Fail chose.
    failureKind_ = 0;
    stage_ = 6;
    return;
  }
  AddNote(u"會員中心伺服器 連線失敗");
  Fail(2);
  StopStageTimer();
  ShowBox(text, MB_ICONERROR, 0);
  StartStageTimer();
}

void CDuiHandlerPatch::StageFileList(bool succeeded, const CString& text) {
  if (succeeded) {
    stage_ = 10;
    // Stage 10 walks the list by this index and counts its own retries, so both must start at
    // zero.
    itemIndex_ = 0;
    retryCount_ = 0;
    return;
  }
  AddNote(u"檔案更新伺服器 連線失敗");
  Fail(7);
  RetryBox(9, text, u"\n\n是否要重新連線?", 0);
}

// A failure here does not stop the update: the saved conditions take the place of the reply, and
// stage 14 follows either way.
void CDuiHandlerPatch::StageAlert(bool succeeded) {
  if (!succeeded) {
    AddNote(u"獲取警示設定條件失敗");
    LoadCachedAlert();
  }
  stage_ = 14;
}

void CDuiHandlerPatch::StageTrees(bool succeeded, const CString& text) {
  if (succeeded) {
    stage_ = 13;
    itemIndex_ = 0;
    return;
  }
  AddNote(u"檔案更新伺服器商品下載 伺服器連線失敗");
  Fail(10);
  StopStageTimer();
  // Yes clears the failure kind but leaves the stage where Fail put it, so the trees are not
  // requested again in this run.
  AskToKeepOlderTrees(text);
  WritePatchLog(u"檔案更新伺服器商品下載 伺服器連線失敗", u'E');
  StartStageTimer();
}

// Stages 4 (TCP), 9 and 10 after their failure kind and stage 17 are set.
// The answer is whether the user took the retry.
bool CDuiHandlerPatch::RetryBox(int failedStage, const CString& text, const CString& question, int width) {
  StopStageTimer();
  bool retry = false;
  if (retryCount_ < retryLimit_) {
    if (ShowBox(text + question, MB_YESNO, width) == IDYES) {
      failureKind_ = 0;
      stage_ = failedStage;
      retry = true;
    }
    ++retryCount_;
  } else {
    ShowBox(text, MB_ICONERROR, width);
  }
  // Restarted on both answers, since it is a later tick that runs either the repeated stage or the
  // one Fail chose.
  StartStageTimer();
  return retry;
}

bool CDuiHandlerPatch::AskToKeepOlderTrees(const CString& errorText) {
  const CString stamp = ReadAATreeTimestamp();
  // Older trees count as present only if a usable stamp is recorded: empty or non-numeric text
  // converts to 0 and leads to the plain error box.
  if (stamp != kNoVersion && _wtoi64(stamp.GetString()) != 0) {
    const int answer = ShowBox(u"取得新商品檔失敗，將影響新上市櫃商品分類查詢\n原有服務不受影響，是否仍要登入使用?",
                               MB_YESNO, 380, kQuestionPos, kQuestionAlign);
    if (answer == IDYES) failureKind_ = 0;
    // Tells that the question was asked, not how it was answered; the answer shows only in
    // failureKind_.
    return true;
  }
  WritePatchLog(errorText, u'E');
  ShowBox(errorText, MB_ICONERROR, 340);
  return false;
}

// ---- stage 6: the program version -------------------------------------------

void CDuiHandlerPatch::StageProgramVersion() {
  const VRF::_VRF& record = PlatformRecord();
  const CString fileName = ProgramFileNameFromUrl(record.appUrl);
  const CString home = HomeFolder();
  CString error;
  bool stored = false;
  if (!download_) {
    // The first tick of the stage decides; later ticks wait for the
    // download it started.
    if (record.updateEnforced == 0) {
      stage_ = 9;
      return;
    }
    // When an update cannot be done now, the user may put it off, and the old program goes on to
    // stage 9. Declining to wait falls through to the download.
    if (!CanUpdateNow()) {
      CString versions;
      versions.Format(u"最新版本:%s\n您的版本:%s\n", record.appVersion.GetString(), ownVersion_.GetString());
      WritePatchLog(versions, u'M');
      if (AskLater(versions)) {
        stage_ = 9;
        return;
      }
    }
    if (fileName.IsEmpty()) {
      error = CString(u"程式檔名不合法: ") + Printable(LastPathPart(record.appUrl));
    } else if (record.cdnHosts.IsEmpty()) {
      error = u"CDN列表為空";
    } else {
      const CString old = home + u"\\" + fileName + u".old";
      if (FileExists(old)) DeleteFileW(old.GetString());
      // The first call only starts the download and answers false, so its result is not looked at.
      // Later ticks pass empty arguments, because a running download already has its own.
      DownloadStep(record.cdnHosts[0] + record.appUrl, home, fileName, stored, error);
      return;
    }
  } else if (!DownloadStep(CString(), CString(), CString(), stored, error)) {
    return;
  }
  if (stored) {
    // The order matters: the file must be executable before stage 15 starts it, and the version is
    // recorded only once the file is stored, so a failed download is not noted as installed.
    MakeExecutable(home + u"\\" + fileName);
    WriteUpdateNote(u"VerInfo", u"ver", record.appVersion);
    AddNote(fileName);
    AddNote(u"版本成功 重新啟動程式!!!");
    stage_ = 15;
    return;
  }
  // The program comes from the first CDN address, whatever hostIndex_ says, so that one is logged.
  LogDownloadFailure(error, record.cdnHosts.IsEmpty() ? CString() : record.cdnHosts[0]);
  const CString note = (fileName.IsEmpty() ? CString(kDefaultProgramFileName) : fileName) + u"失敗";
  AddNote(note);
  Fail(6);
  StopStageTimer();
  CString text;
  // Reads failureKind_, so it has to follow Fail. No retry is offered for the program file.
  text.Format(u"%s\r\n檔案更新伺服器 %s 錯誤類型(%d)", PatchTimeStamp().GetString(), note.GetString(),
              failureKind_);
  WritePatchLog(text, u'E');
  ShowBox(text, MB_ICONERROR, 360);
  StartStageTimer();
}

bool CDuiHandlerPatch::AskLater(const CString& versions) {
  StopStageTimer();
  bool later = false;
  DuiSystem* dui = DuiSystem::Instance();
  CDlgBase* owner = dialog_;
  IDuiSystemDialog* created =
      dui->CreateDuiDialog(u"dlg_msgbox_update_exe", owner, CString(), TRUE, 0, TRUE, TRUE, 0, CString());
  // Stays -1 also when the dialog was created but has no window object, so both cases lead to the
  // plain box below.
  INT_PTR answer = -1;  // the dialog could not be made
  if (CDlgBase* box = created ? created->GetSystemDlgBase() : nullptr) {
    box->SetControlValue(u"msgbox.text", u"title", versions);
    box->SetControlValue(u"msgbox.title", u"title", u"訊息通知");
    answer = created->RunSystemModal();
  }
  // Deleted here only if the dialog system did not accept the removal.
  if (created != nullptr && !dui->RemoveDuiDialog(created)) delete created;
  if (answer < 0) {
    // Yes means "later" here too, so the fallback and the custom dialog agree.
    later = ShowBox(versions + u"\n是否要稍後更版?", MB_YESNO, 0, kQuestionPos, kQuestionAlign) == IDYES;
  } else {
    later = answer == kUpdateExeLater;
  }
  StartStageTimer();
  return later;
}

void CDuiHandlerPatch::StageRestart() {
  // Not started again: if a replaced exit function returns, no further tick may start the program
  // a second time.
  StopStageTimer();
  const CString fileName = ProgramFileNameFromUrl(PlatformRecord().appUrl);
  const PatchRestartSeam seam = GetPatchRestartSeam();
  const CString path = HomeFolder() + u"\\" + fileName;
  // A failed start is only logged; the process is asked to end all the same.
  if (!seam.startProgram(path)) WritePatchLog(CString(u"無法啟動新版程式: ") + path, u'E');
  seam.exitProcess(0);
}

// ---- stage 10: the patch files ----------------------------------------------

void CDuiHandlerPatch::StagePatchFiles() {
  const VRF::PatchFileList& list = GetPatchFileList();
  if (itemIndex_ >= list.list.GetSize()) {
    // Reached only when each entry was stored, current or refused, because a failure the user does
    // not retry leaves stage 10 through Fail. The list version is thus not recorded after such a
    // failure.
    if (!list.list.IsEmpty()) WriteVerTimestamp(list.ver);
    // Set before the check of the core files, since that check may call Fail, whose stage must not
    // be overwritten.
    stage_ = 11;
    itemIndex_ = 0;
    CheckCoreFilesPresent();
    return;
  }
  const VRF::PatchFileList::FileInfo item = list.list[itemIndex_];
  if (!IsSafeUpdateName(item.name)) {
    LogRefusedName(item.name);
  } else if (ReadFileListInfo(item.name) != item.ver) {
    // "SYS/SET/TQ.ui" goes to "<home>\SYS\SET" as "TQ.ui".
    const int slash = item.name.ReverseFind(u'/');
    CString folder = HomeFolder();
    // A name without a slash gives -1 and goes into the home folder itself. Index 0 cannot occur,
    // as the name check refuses an empty first part.
    if (slash > 0) {
      CString part = item.name.Left(slash);
      part.Replace(u'/', u'\\');
      folder += u"\\" + part;
    }
    CString error;
    bool stored = false;
    // The same item again on the next tick while its download runs.
    if (!DownloadFromCdn(list.path + item.name, folder, LastPathPart(item.name), stored, error)) return;
    if (stored) {
      AddNote(CString(u"更新 ") + item.name);
      // Recorded per file, so a run that breaks off later does not download this one again while
      // its listed version stays the same.
      WriteUpdateNote(u"FileListInfo", item.name.GetString(), item.ver);
      // Gives the next file a retry of its own.
      retryCount_ = 0;
    } else {
      // Taken before NextCdnHost moves the index, so the log names the address that failed.
      const CString host = CurrentCdnHost();
      LogDownloadFailure(error, host);
      const CString note = CString(u"更新 ") + item.name + u"失敗";
      AddNote(note);
      Fail(8);
      CString text;
      text.Format(u"%s\r\n檔案更新伺服器 %s 錯誤類型(%d)", PatchTimeStamp().GetString(), note.GetString(),
                  failureKind_);
      WritePatchLog(text, u'E');
      // Yes tries the same file again, from the next CDN address.
      if (RetryBox(10, text, u"\n是否重新下載更新?", 410)) --itemIndex_;
      NextCdnHost();
    }
  }
  // After a retry the index was lowered first, so it ends where it was: 4 goes to 3 and back to 4,
  // and the next tick downloads the same file.
  ++itemIndex_;
}

void CDuiHandlerPatch::CheckCoreFilesPresent() {
  const CString home = HomeFolder();
  const bool skin = PathExists(home + u"\\SYS\\SET\\TQ.ui");
  const bool module = ModuleFileExists(home, u"SYS\\DLL\\RIDuzaz.dll");
  // Replaces the recorded version of a missing file. Otherwise stage 10 could find it equal to the
  // listed version and pass the file over although it is gone.
  if (!skin) WriteUpdateNote(u"FileListInfo", u"SYS/SET/TQ.ui", kNoVersion);
  if (!module) WriteUpdateNote(u"FileListInfo", u"SYS/DLL/RIDuzaz.dll", kNoVersion);
  if (skin && module) return;
  Fail(13);
  // The next start asks for the whole list.
  WriteVerTimestamp(CString());
  WritePatchLog(u"檔案不存在，請重新啟動", u'E');
  StopStageTimer();
  ShowBox(u"檔案不存在，請重新啟動", MB_ICONERROR, 410);
  StartStageTimer();
}

// ---- stage 11 failure: the saved alert conditions ---------------------------

void CDuiHandlerPatch::LoadCachedAlert() {
  rapidjson::Document doc;
  // If the file cannot be read, the conditions in memory stay as they are. The parser's code is
  // not looked at.
  if (ReadTextFile(doc, HomeFolder() + u"\\DAT\\AlertCondition\\AlertCondition.json")) {
    CString code;
    ParseAlertCondition(GetAlertCondition(), doc, code);
  }
  // The next start asks for the full set.
  WritePrivateProfileStringW(u"AlertSetting", u"Condition_Version", nullptr, UpdateNotePath().GetString());
}

// ---- stages 12 and 13: the product trees ------------------------------------

void CDuiHandlerPatch::CheckLocalTrees() {
  std::vector<std::pair<CString, CString>> lines;
  ReadAATreeVerSection(lines);
  bool missing = false;
  for (const auto& [name, version] : lines) {
    // Lines with an empty version are passed over, which includes those cleared below on an
    // earlier start, so a missing tree is not reported again until a version is recorded for it.
    if (name.Find(u".tree") < 0 || version.IsEmpty()) continue;
    if (PathExists(HomeFolder() + u"\\DAT\\TREE\\" + name)) continue;
    // The emptied version no longer matches the listed one, so stage 13 downloads the tree if the
    // server lists it.
    WriteUpdateNote(u"AATreeVerInfo", name.GetString(), CString());
    CString line;
    line.Format(u"商品檔%s異常不存在", Printable(name).GetString());
    WritePatchLog(line, u'M');
    missing = true;
  }
  if (!missing) return;
  // This is also the value AskToKeepOlderTrees takes as "no older trees": if the trees cannot be
  // fetched after this, the user gets an error box and not the question whether to go on.
  WriteAATreeTimestamp(kNoVersion);
  WritePatchLog(u"重新下載商品檔", u'M');
}

// Works like the patch files, one entry per tick, but offers no repeat of a failed file. Instead
// the user is asked whether to go on with the older trees, and on either answer the remaining
// entries are left, because Fail has moved the stage on.
void CDuiHandlerPatch::StageTreeFiles() {
  const VRF::AATreeList& list = GetAATreeList();
  if (itemIndex_ >= list.list.GetSize()) {
    if (!list.list.IsEmpty()) {
      WriteAATreeTimestamp(list.ver);
      ClearTreeFiles();
    }
    stage_ = 16;
    itemIndex_ = 0;
    return;
  }
  const VRF::AATreeList::AATreeInfo item = list.list[itemIndex_];
  if (!IsSafeUpdateName(item.fileName)) {
    LogRefusedName(item.fileName);
  } else if (ReadUpdateNote(u"AATreeVerInfo", item.fileName.GetString()) != item.ver) {
    CString error;
    bool stored = false;
    // The file is stored under the name TreeStoredName gives, while its version is kept under the
    // listed name.
    if (!DownloadFromCdn(list.path + item.fileName, HomeFolder() + u"\\DAT\\TREE", TreeStoredName(item.fileName),
                         stored, error))
      return;
    if (stored) {
      AddNote(CString(u"更新 ") + item.fileName);
      WriteUpdateNote(u"AATreeVerInfo", item.fileName.GetString(), item.ver);
    } else {
      LogDownloadFailure(error, CurrentCdnHost());
      const CString note = CString(u"更新 ") + item.fileName + u"失敗";
      AddNote(note);
      Fail(9);
      StopStageTimer();
      CString text;
      text.Format(u"%s\r\n檔案更新伺服器 %s 錯誤類型(%d)", PatchTimeStamp().GetString(), note.GetString(),
                  failureKind_);
      AskToKeepOlderTrees(text);
      WritePatchLog(note, u'E');
      StartStageTimer();
      // Moves the index for later downloads only; this tree is not tried again in this run.
      NextCdnHost();
    }
  }
  ++itemIndex_;
}

// ---- CDN downloads ----------------------------------------------------------

CString CDuiHandlerPatch::CurrentCdnHost() const {
  const auto& hosts = PlatformRecord().cdnHosts;
  if (hosts.IsEmpty()) return CString();
  // Falls back to the first address when the index lies beyond the list.
  return hosts[hostIndex_ < hosts.GetSize() ? hostIndex_ : 0];
}

bool CDuiHandlerPatch::DownloadFromCdn(const CString& relativeUrl, const CString& folder,
                                       const CString& fileName, bool& stored, CString& error) {
  // Checked only before a start: a download under way is followed to its end even if the address
  // list is empty by then.
  if (!download_ && PlatformRecord().cdnHosts.IsEmpty()) {
    stored = false;
    error = u"CDN列表為空";
    return true;
  }
  return DownloadStep(CurrentCdnHost() + relativeUrl, folder, fileName, stored, error);
}

// False means "call again on the next tick", and stored and error are then untouched. The call
// that starts a download answers false even if it ends at once. The URL, folder and file name
// matter only on that first call.
bool CDuiHandlerPatch::DownloadStep(const CString& url, const CString& folder, const CString& fileName,
                                    bool& stored, CString& error) {
  if (!download_) {
    // The callback keeps a plain pointer to the handler, so the download must not outlive it.
    download_ = std::make_unique<PatchDownload>(
        [this](long long received, long long expected) { ShowProgress(received, expected); });
    ShowProgress(0, 0);
    download_->Start(url, folder, fileName);
    return false;
  }
  if (!download_->HasEnded()) return false;
  stored = download_->Outcome(error);
  // Dropped once the outcome has been copied out, because an empty pointer is what makes the next
  // call start a new download.
  download_.reset();
  return true;
}

void CDuiHandlerPatch::ShowProgress(long long received, long long expected) {
  auto* bar = dynamic_cast<CDuiProgress*>(GetControl(u"Patch.progress"));
  if (bar == nullptr) return;
  // 512 of 2048 bytes gives 25. An unknown size shows 0, and more bytes than expected stop at 100.
  const long long percent = expected > 0 ? std::clamp(received * 100 / expected, 0LL, 100LL) : 0;
  CString value;
  value.Format(u"%d", static_cast<int>(percent));
  bar->SetAttribute(u"value", value, FALSE);
  bar->UpdateControl(TRUE);
}

void CDuiHandlerPatch::EndDownload() { download_.reset(); }

void CDuiHandlerPatch::LogDownloadFailure(const CString& error, const CString& host) {
  CString masked = MaskAddressForLog(host);
  masked.Replace(u"veru", u"****");
  CString line;
  line.Format(u"%s(%s)", error.GetString(), masked.GetString());
  WritePatchLog(line, u'E');
}

void CDuiHandlerPatch::NextCdnHost() {
  const INT_PTR count = PlatformRecord().cdnHosts.GetSize();
  // With 3 addresses the index runs 0, 1, 2, 0. An empty list gives 0 and avoids a division by
  // zero.
  hostIndex_ = count > 0 ? static_cast<int>((hostIndex_ + 1) % count) : 0;
}
