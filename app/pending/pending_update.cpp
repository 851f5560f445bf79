/*
 * Downloads a pending program file and then the changed patch files, one after the other, through
 * DownloadUpdateFile. FinishPendingUpdates drives the run: once the program file is stored, the
 * file list is refilled into the shared GetPatchFileList object, and the loop reads it from there.
 * A failed program file or list ends the run, while a failed patch file only marks it and the rest
 * still get their turn.
 */
#include "app/pending/pending_update.h"

#include "api/local_environment.h"
#include "api/patch_file_list.h"
#include "api/patch_log.h"
#include "api/request_conventions.h"
#include "api/server_lists.h"
#include "api/update_note.h"
#include "app/update/patch_names.h"
#include "net/update_http.h"
#include "platform/base/paths.h"
#include "platform/base/stdio_files.h"

namespace {

CString ProgramFolder() { return CString(platform::ProgramFolder().c_str()); }

void LogFailure(const CString& what, const CString& error) {
  WritePatchLog(what + u" " + error, u'E');
}

// The name is what follows the last slash: "/bin/app.exe" has it at index 4, so Mid(5) gives
// "app.exe". The URL simply joins cdn and path, so the slash between them must come from one of
// the two.
bool FetchProgram(const CString& cdn, const CString& path) {
  const int slash = path.ReverseFind(u'/');
  if (slash < 0) {
    WritePatchLog(CString(u"pending program path without a file name: ") + path, u'E');
    return false;
  }
  const CString name = path.Mid(slash + 1);
  if (!IsPlainFileName(name)) {
    WritePatchLog(CString(u"pending program name refused: ") + name, u'E');
    return false;
  }
  const CString old = ProgramFolder() + u"\\" + name + u".old";
  if (FileExists(old)) DeleteFileW(old.GetString());
  CString error;
  if (!DownloadUpdateFile(cdn + path, ProgramFolder(), name, error)) {
    LogFailure(CString(u"download ") + name + u" failed:", error);
    return false;
  }
  return true;
}

bool FetchFileList() {
  VRF::PatchFileList& list = GetPatchFileList();
  // Emptied first so that entries of an earlier fetch cannot be taken for this one's.
  list.list.RemoveAll();
  CString code;
  if (api::HttpRequestMode()) return HTTPGetFileList(code) == 1;
  CString errorText;
  return TCPGetFileList(code, errorText) == kStageDone;
}

}  // namespace

void FinishPendingUpdates() {
  VRF::_VRF& record = PlatformRecord();
  if (!record.updatePending || !CanUpdateNow()) return;
  if (record.cdnHosts.IsEmpty()) {
    WritePatchLog(u"pending update: no CDN host", u'E');
    return;
  }
  const CString cdn = record.cdnHosts[0];
  if (!FetchProgram(cdn, record.pendingProgramPath)) return;
  if (!FetchFileList()) {
    WritePatchLog(u"pending update: the patch file list could not be had", u'E');
    return;
  }

  const VRF::PatchFileList& list = GetPatchFileList();
  bool failed = false;
  for (INT_PTR i = 0; i < list.list.GetSize(); ++i) {
    const VRF::PatchFileList::FileInfo& file = list.list[i];
    // The update dialog's check: a name that could not be a key of
    // [FileListInfo] would be fetched again at every shutdown.
    if (!IsSafeUpdateName(file.name)) {
      LogRefusedName(file.name);
      failed = true;
      continue;
    }
    // Only equality counts, so a list naming an older version is fetched too.
    if (ReadFileListInfo(file.name) == file.ver) continue;
    CString local = file.name;
    local.Replace(u"/", u"\\");
    CString error;
    // The whole relative name goes to the writer, which also refuses one
    // that would leave the program folder.
    if (DownloadUpdateFile(cdn + list.path + file.name, ProgramFolder(), local, error)) {
      WriteUpdateNote(u"FileListInfo", file.name.GetString(), file.ver);
    } else {
      LogFailure(CString(u"download ") + file.name + u" failed:", error);
      failed = true;
    }
  }
  // With three files and one failure, two keys are written but no stamp.
  if (!list.list.IsEmpty() && !failed) WriteVerTimestamp(list.ver);
}
