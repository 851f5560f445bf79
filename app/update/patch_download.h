// PatchDownload: one update file fetched on a worker thread of its own, so
// that the update dialog keeps painting, answering clicks and closing while
// a server is slow or stalls (a stalled server can hold one download for
// three times the transfer time-out).
//
// The worker reports by message to a message-only window that the object
// makes on the UI thread: the bytes so far as they arrive, and once at the
// end. The progress callback runs on the UI thread, inside that window's
// message; the owner reads the outcome on the UI thread once the end has
// arrived (HasEnded, Outcome).
//
// Threads: construction, Start, Cancel, Outcome, the callback and the
// destructor on the UI thread; DownloadUpdateFile on the worker. Cancel
// asks the transfer to stop at its next progress call (the HTTP client
// makes one about once a second even while nothing arrives). The
// destructor cancels and joins the worker for at most the join limit; a
// worker that has not ended by then is detached and finishes on its own,
// touching only the state it shares with this object (never the object,
// whose window is gone, so its last reports are dropped).
#pragma once

#include <functional>
#include <memory>
#include <thread>

#include "platform/base/wintypes.h"
#include "platform/mfc/cstring.h"

class PatchDownload {
 public:
  // Bytes received and expected (0 while the size is unknown).
  using ProgressFn = std::function<void(long long received, long long expected)>;

  // How long the destructor waits for a cancelled worker.
  static constexpr unsigned kJoinLimitMs = 5000;

  explicit PatchDownload(ProgressFn onProgress);
  ~PatchDownload();
  PatchDownload(const PatchDownload&) = delete;
  PatchDownload& operator=(const PatchDownload&) = delete;

  // Starts fetching `url` into "<folder>\<fileName>" (DownloadUpdateFile).
  // A worker that cannot be started ends the download at once with a
  // failure (its end still comes by message).
  void Start(const CString& url, const CString& folder, const CString& fileName);
  bool IsStarted() const { return started_; }
  // The ended message has been handled.
  bool HasEnded() const { return ended_; }
  // After HasEnded: whether the file was stored, else why not.
  bool Outcome(CString& error) const;
  void Cancel();

 private:
  struct Shared;
  static LRESULT CALLBACK ReportProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

  ProgressFn onProgress_;
  std::shared_ptr<Shared> shared_;
  std::thread worker_;
  HWND window_ = nullptr;
  bool started_ = false;
  bool ended_ = false;
};
