#include "app/update/patch_download.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>

#include "app/update/patch_download_testing.h"
#include "net/update_http.h"
#include "platform/user/user.h"

namespace {

constexpr const char16_t* kReportClass = u"TQPatchDownloadReport";
// Worker to UI thread. Progress carries nothing: the UI reads the latest
// counts, so that one message stands for any number of progress calls.
constexpr UINT kProgressMessage = WM_APP + 1;
constexpr UINT kEndedMessage = WM_APP + 2;

std::atomic<int> g_workersLeftRunning{0};

}  // namespace

struct PatchDownload::Shared {
  HWND window = nullptr;  // the report window; posting to it after it went fails harmlessly
  std::atomic<bool> cancel{false};
  std::atomic<long long> received{0};
  std::atomic<long long> expected{0};
  // Set by the worker when it posts a progress report, cleared by the UI
  // when it reads the counts: at most one report waits in the queue.
  std::atomic<bool> progressPosted{false};

  std::mutex lock;
  std::condition_variable endedSignal;
  bool finished = false;  // under lock
  bool stored = false;    // under lock
  CString error;          // under lock

  // The transfer's progress call (worker thread). Non-zero stops the
  // transfer.
  static int Observe(void* user, double dlTotal, double dlNow, double, double) {
    auto* self = static_cast<Shared*>(user);
    if (self->cancel.load()) return 1;
    const auto now = static_cast<long long>(dlNow);
    const auto total = static_cast<long long>(dlTotal);
    if (now != self->received.load() || total != self->expected.load()) {
      self->received.store(now);
      self->expected.store(total);
      if (!self->progressPosted.exchange(true) && !::PostMessageW(self->window, kProgressMessage, 0, 0))
        self->progressPosted.store(false);
    }
    return 0;
  }

  static void Work(std::shared_ptr<Shared> self, CString url, CString folder, CString fileName) {
    CString error;
    bool stored = false;
    if (self->cancel.load()) {
      error = u"PatchDownload => 已取消";
    } else {
      stored = DownloadUpdateFile(url, folder, fileName, error, &Shared::Observe, self.get());
    }
    {
      std::lock_guard<std::mutex> guard(self->lock);
      self->stored = stored;
      self->error = error;
      self->finished = true;
    }
    self->endedSignal.notify_all();
    ::PostMessageW(self->window, kEndedMessage, 0, 0);
  }
};

PatchDownload::PatchDownload(ProgressFn onProgress)
    : onProgress_(std::move(onProgress)), shared_(std::make_shared<Shared>()) {
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &PatchDownload::ReportProc;
    wc.lpszClassName = kReportClass;
    return ::RegisterClassW(&wc) != 0;
  }();
  (void)registered;
  window_ = ::CreateWindowExW(0, kReportClass, u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  if (window_ != nullptr) ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  shared_->window = window_;
}

PatchDownload::~PatchDownload() {
  Cancel();
  if (worker_.joinable()) {
    std::unique_lock<std::mutex> guard(shared_->lock);
    const bool finished = shared_->endedSignal.wait_for(guard, std::chrono::milliseconds(kJoinLimitMs),
                                                        [this] { return shared_->finished; });
    guard.unlock();
    if (finished) {
      worker_.join();
    } else {
      // It keeps only the shared state alive; its reports go nowhere.
      worker_.detach();
      ++g_workersLeftRunning;
    }
  }
  if (window_ != nullptr) {
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    ::DestroyWindow(window_);
  }
}

void PatchDownload::Start(const CString& url, const CString& folder, const CString& fileName) {
  if (started_) return;
  started_ = true;
  if (window_ == nullptr) {
    // Nothing could report the end: the download fails here and now.
    std::lock_guard<std::mutex> guard(shared_->lock);
    shared_->finished = true;
    shared_->error = u"PatchDownload => 無法建立回報視窗";
    ended_ = true;
    return;
  }
  try {
    worker_ = std::thread(&Shared::Work, shared_, url, folder, fileName);
  } catch (const std::system_error&) {
    {
      std::lock_guard<std::mutex> guard(shared_->lock);
      shared_->finished = true;
      shared_->error = u"PatchDownload => 無法啟動下載執行緒";
    }
    ::PostMessageW(window_, kEndedMessage, 0, 0);
  }
}

bool PatchDownload::Outcome(CString& error) const {
  std::lock_guard<std::mutex> guard(shared_->lock);
  error = shared_->error;
  return shared_->stored;
}

void PatchDownload::Cancel() { shared_->cancel.store(true); }

LRESULT CALLBACK PatchDownload::ReportProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<PatchDownload*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self == nullptr || (msg != kProgressMessage && msg != kEndedMessage))
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
  Shared& shared = *self->shared_;
  if (msg == kEndedMessage) {
    self->ended_ = true;
    return 0;
  }
  shared.progressPosted.store(false);
  if (self->onProgress_) self->onProgress_(shared.received.load(), shared.expected.load());
  return 0;
}

namespace patch_download_testing {

int WorkersLeftRunning() { return g_workersLeftRunning.load(); }

}  // namespace patch_download_testing
