/*
 * Runs a window on its own thread and makes it the application's main window, with a time the test
 * chooses. Proc and the installed time source both read seconds_ and count into queries_. Hold and
 * Release stop and free the window's thread through one mutex, one condition variable and two
 * flags.
 */
#include "tests/foundation/support/stand_in_main_window.h"

#include <future>

#include "foundation/behavior_analysis.h"
#include "platform/base/threads.h"
#include "platform/mfc/winapp.h"
#include "platform/user/user.h"

namespace testsupport {

namespace {

constexpr const char16_t* kClassName = u"StandInMainWindow";
constexpr UINT kHoldMessage = WM_USER + 77;

void RegisterClassOnce() {
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = kClassName;
    return RegisterClassExW(&wc) != 0;
  }();
  (void)registered;
}

}  // namespace

LRESULT CALLBACK StandInMainWindow::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<StandInMainWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // wParam carries the address of the 64-bit variable that receives the time.
  if (msg == kMainWindowTimeMessage && self != nullptr && wParam != 0) {
    *reinterpret_cast<std::int64_t*>(wParam) = self->seconds_.load();
    ++self->queries_;
    return 1;
  }
  if (msg == kHoldMessage && self != nullptr) {
    std::unique_lock lock(self->holdMutex_);
    self->holding_ = true;
    self->holdChanged_.notify_all();
    // Waiting gives up holdMutex_, so Hold can see holding_ and Release can clear held_ while this
    // thread stays inside the message.
    self->holdChanged_.wait(lock, [self] { return !self->held_; });
    self->holding_ = false;
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

StandInMainWindow::StandInMainWindow(std::int64_t seconds)
    : seconds_(seconds), app_(std::make_unique<CWinApp>(u"StandIn")), wnd_(std::make_unique<CWnd>()) {
  RegisterClassOnce();
  std::promise<void> ready;
  auto started = ready.get_future();
  // Capturing ready by reference works because the constructor waits for it before returning.
  thread_ = std::thread([this, &ready] {
    hwnd_ = CreateWindowExW(0, kClassName, u"main", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                            nullptr, nullptr);
    // Stored before Proc is installed, so Proc finds the object from its first message on.
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Proc));
    threadId_ = GetCurrentThreadId();
    ready.set_value();
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
    DestroyWindow(hwnd_);
  });
  started.wait();
  wnd_->Attach(hwnd_);
  app_->m_pMainWnd = wnd_.get();
  SetMainWindowTimeSource([this](std::int64_t& seconds) {
    seconds = seconds_.load();
    ++queries_;
    return true;
  });
}

void StandInMainWindow::Hold() {
  std::unique_lock lock(holdMutex_);
  held_ = true;
  PostMessageW(hwnd_, kHoldMessage, 0, 0);
  // Returns once the window's thread is inside the message. Called on that thread itself it would
  // wait for ever.
  holdChanged_.wait(lock, [this] { return holding_; });
}

void StandInMainWindow::Release() {
  std::lock_guard lock(holdMutex_);
  held_ = false;
  holdChanged_.notify_all();
}

StandInMainWindow::~StandInMainWindow() {
  // A held thread would not get back to its message loop to see WM_QUIT, and the join below would
  // hang.
  Release();
  SetMainWindowTimeSource(nullptr);
  app_->m_pMainWnd = nullptr;
  wnd_->Detach();
  // WM_QUIT makes GetMessageW return 0; the thread then destroys its window itself, as only the
  // creating thread may.
  PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
  thread_.join();
}

}  // namespace testsupport
