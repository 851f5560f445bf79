/*
 * Fetches the product trees into DAT\TREE and reports the outcome. ReloadProducts either hands the
 * work to the main window by message or gets the list and runs DownloadProductTrees itself.
 * CheckProductTrees compares the version notes kept per tree with the files on disk. The tree list
 * is shared through GetAATreeList, and the window, log and message box come from g_host, which is
 * read and replaced under a mutex.
 */
#include "app/pending/product_trees.h"

#include <mutex>
#include <utility>
#include <vector>

#include "api/local_environment.h"
#include "api/patch_file_list.h"
#include "api/server_lists.h"
#include "api/update_note.h"
#include "app/update/patch_names.h"
#include "foundation/app_log.h"
#include "net/update_http.h"
#include "platform/base/paths.h"
#include "platform/base/systime.h"
#include "platform/user/user.h"

namespace {

std::mutex g_hostMutex;
ProductReloadHost g_host;

// Returns a copy, so the lock is released before a callback runs and a callback may itself call
// SetProductReloadHost without a deadlock.
ProductReloadHost Host() {
  std::lock_guard lock(g_hostMutex);
  return g_host;
}

void WriteLog(const CString& text, WCHAR letter) {
  const ProductReloadHost host = Host();
  if (host.writeLog) {
    host.writeLog(text, letter);
  } else if (Log_isInitialised()) {
    // The letter 'M' becomes 'I' only for the application log; the host's log gets it unchanged.
    Log_writeChar(text.GetString(), letter == u'M' ? u'I' : letter);
  }
}

CString TimeStamp() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  CString text;
  text.Format(u"[%04d/%02d/%02d] %02d:%02d:%02d", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
              now.wSecond);
  return text;
}

}  // namespace

void SetProductReloadHost(ProductReloadHost host) {
  std::lock_guard lock(g_hostMutex);
  g_host = std::move(host);
}

bool DownloadProductTrees() {
  VRF::AATreeList& trees = GetAATreeList();
  const VRF::_VRF& record = PlatformRecord();
  bool allArrived = true;
  for (INT_PTR i = 0; i < trees.list.GetSize(); ++i) {
    const VRF::AATreeList::AATreeInfo& tree = trees.list[i];
    const CString file = TreeStoredName(tree.fileName);
    CString error;
    bool arrived = false;
    // The list comes from the server; its names must not steer the download out of DAT\TREE.
    if (!IsSafeUpdateName(tree.fileName)) {
      error = CString(u"tree name refused: ") + tree.fileName;
    } else if (record.cdnHosts.IsEmpty()) {
      error = u"no CDN host";
    } else {
      arrived = DownloadUpdateFile(record.cdnHosts[0] + trees.path + tree.fileName,
                                   HomeFilePath(u"DAT\\TREE"), file, error);
    }
    CString line;
    if (arrived) {
      // Noted tree by tree: with three trees and one failure, two notes are written, but the stamp
      // and the clean-up below are skipped.
      WriteUpdateNote(u"AATreeVerInfo", tree.fileName.GetString(), tree.ver);
      line.Format(u"下載%s成功", tree.fileName.GetString());
      WriteLog(line, u'M');
    } else {
      WriteLog(error, u'E');
      line.Format(u"下載%s失敗", tree.fileName.GetString());
      WriteLog(line, u'M');
      allArrived = false;
    }
  }
  // An empty list counts as not done, so it neither stores a stamp nor clears tree files.
  const bool done = !trees.list.IsEmpty() && allArrived;
  if (done) {
    WriteAATreeTimestamp(trees.ver);
    ClearTreeFiles();
  }
  WriteLog(u"下載tree檔完成", u'M');
  return done;
}

void ReloadProducts(std::unique_ptr<ProductReloadCallback> done) {
  GetAATreeList().list.RemoveAll();
  const ProductReloadHost host = Host();
  const HWND window = host.mainWindow ? host.mainWindow() : nullptr;
  if (!api::HttpRequestMode()) {
    if (window != nullptr && IsWindow(window)) {
      // Ownership travels with the posted message, because its handler may run after this function
      // has returned.
      ProductReloadCallback* carried = done.release();
      if (!PostMessageW(window, kMsgReloadProductTreesByTcp, 0, reinterpret_cast<LPARAM>(carried))) {
        done.reset(carried);  // not delivered: still ours
        if (*done) (*done)(false);
      }
    } else if (done && *done) {
      (*done)(false);
    }
    return;
  }
  CString code;
  // A failed list request skips the download and makes the result false.
  const bool result = HTTPGetTree(code) == 1 && DownloadProductTrees();
  if (window != nullptr && IsWindow(window)) {
    // Sent rather than posted, so its handler has returned before the other two messages are
    // queued. All three go out on failure as well.
    SendMessageW(window, kMsgProductTreesReloaded, 0, 0);
    PostMessageW(window, kMsgProductTablesChanged, 0, 0);
    PostMessageW(window, kMsgProductTreesRefresh, 0, 0);
    // The reload's outcome: the tree list and every tree arrived.
    CString line;
    line.Format(u"更新多筆下單商品%s", result ? u"成功" : u"失敗");
    WriteLog(line, u'M');
  }
  if (done && *done) (*done)(result);
}

void CheckProductTrees(bool succeeded, bool* reloadState) {
  CString text;
  if (succeeded) {
    std::vector<std::pair<CString, CString>> lines;
    ReadAATreeVerSection(lines);
    bool missing = false;
    for (const auto& [name, version] : lines) {
      if (name.Find(u".tree") < 0 || version.IsEmpty()) continue;
      // A refused name is logged but does not count as a missing tree.
      if (!IsPlainFileName(name)) {
        WriteLog(CString(u"tree name refused: ") + name, u'E');
        continue;
      }
      if (!FileExists(HomeFilePath(u"DAT\\TREE\\" + name))) missing = true;
    }
    if (!missing) return;
    text.Format(u"%s\n\n商品資料尚不齊全!\n建議至「個人設定」點選\n重載商品資訊」。謝謝 !", TimeStamp().GetString());
  } else {
    text.Format(u"%s\n\n商品重載失敗\n建議您退出重登， 謝謝 !!", TimeStamp().GetString());
    WriteAATreeTimestamp(u"00000000000000");
    if (reloadState) *reloadState = false;
  }
  const ProductReloadHost host = Host();
  // Without a message box the text is dropped, but a stamp reset made above stands.
  if (host.messageBox) host.messageBox(text, u"訊息通知");
}
