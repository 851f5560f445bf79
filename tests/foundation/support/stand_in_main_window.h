// The application's main window as the analytics and the telemetry session
// meet it: a window on a thread of its own that answers the time message
// (1325) with a time the test chooses, and the main-window time source the
// application installs, which gives the same time without a message. While
// one lives it is the application's main window (AfxGetMainWnd).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <memory>
#include <thread>

#include "platform/base/wintypes.h"

class CWinApp;
class CWnd;

namespace testsupport {

class StandInMainWindow {
 public:
  explicit StandInMainWindow(std::int64_t seconds = 1700000000);
  ~StandInMainWindow();
  StandInMainWindow(const StandInMainWindow&) = delete;
  StandInMainWindow& operator=(const StandInMainWindow&) = delete;

  void SetTime(std::int64_t seconds) { seconds_ = seconds; }
  // Keeps the window's thread busy (inside a message) until Release, as a
  // user-interface thread in a long paint or a modal loop would be.
  void Hold();
  void Release();
  // Times given so far (messages and source).
  int Queries() const { return queries_.load(); }
  HWND hwnd() const { return hwnd_; }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

  std::atomic<std::int64_t> seconds_;
  std::mutex holdMutex_;
  std::condition_variable holdChanged_;
  bool held_ = false;
  bool holding_ = false;
  std::atomic<int> queries_{0};
  std::unique_ptr<CWinApp> app_;
  std::unique_ptr<CWnd> wnd_;
  std::thread thread_;
  HWND hwnd_ = nullptr;
  DWORD threadId_ = 0;
};

}  // namespace testsupport
