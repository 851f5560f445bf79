// The product trees (DAT\TREE\*.tree) outside the start-up update: the
// main window's reload on request and once a day, the download of every
// tree of the list, and the check after a reload.
//
// Runs on the UI thread. What it needs of the application comes through
// ProductReloadHost, which the start-up chain sets once the main window
// exists: the window, the quote module's log export (TQDlg_WriteLog) and
// the application's message box. Unset parts fall back to: no window, the
// application log, no box.
#pragma once

#include <functional>
#include <memory>

#include "platform/base/wintypes.h"
#include "platform/mfc/cstring.h"

// Told whether the reload succeeded. Carried as lParam of kMsgReloadProductTreesByTcp
// as a heap ProductReloadCallback*, which the receiver frees.
using ProductReloadCallback = std::function<void(bool)>;

// Messages of the main window (its handlers are the main dialog's).
inline constexpr UINT kMsgProductTreesReloaded = 0x50E;  // sent after an HTTP reload
inline constexpr UINT kMsgProductTablesChanged = 0x498;  // posted after it
inline constexpr UINT kMsgProductTreesRefresh = 0x517;   // posted after it
inline constexpr UINT kMsgReloadProductTreesByTcp = 0x4A4;  // lParam ProductReloadCallback* or 0

struct ProductReloadHost {
  std::function<HWND()> mainWindow;
  std::function<void(const CString& text, WCHAR letter)> writeLog;  // 'M' or 'E'
  std::function<void(const CString& text, const CString& title)> messageBox;
};
void SetProductReloadHost(ProductReloadHost host);

// Empties the tree list, then with the "http" switch: asks for the tree
// list and downloads it, tells the main window (0x50E sent, 0x498 and
// 0x517 posted), logs "更新多筆下單商品成功/失敗" and calls `done` with
// the download's result. Without the switch the main window does the TCP
// variant: 0x4A4 is posted with `done` (without a window `done` is told
// false at once).
void ReloadProducts(std::unique_ptr<ProductReloadCallback> done = nullptr);

// Downloads every tree of the list from the first CDN host into DAT\TREE
// (the file part of its name), writing [AATreeVerInfo] per tree. True
// when there were trees and all arrived; then the list's stamp is stored
// and the trees the list no longer names are deleted.
bool DownloadProductTrees();

// After a reload: on success, tells the user when a tree of [AATreeVerInfo]
// is missing on disk; on failure, tells the user, resets the tree stamp to
// fourteen zeros (the next reload fetches everything) and clears
// `reloadState` when given.
void CheckProductTrees(bool succeeded, bool* reloadState = nullptr);
