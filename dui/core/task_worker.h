// The framework's task worker: one thread with a priority-ordered queue of
// reference-counted tasks. A task marked to run on the UI thread is not run
// by the worker: it is posted back to the main dialog as WM_USER+3 and runs
// in a later turn of the UI message loop (DuiRunUITask).
#pragma once

#include <atomic>
#include <list>

#include "platform/base/sync.h"
#include "platform/base/wintypes.h"
#include "platform/user/messages.h"

namespace DuiFrame {

class DuiTaskMgr;

// Status given to OnTaskDone.
enum DuiTaskStatus : int {
  kTaskDoneOk = 1,       // Run returned 0
  kTaskDropped = 2,      // still queued when the worker stopped
  kTaskDoneResult = 3,   // Run returned non-zero
};

class IBaseTask {
 public:
  IBaseTask() = default;
  IBaseTask(const IBaseTask&) = delete;
  IBaseTask& operator=(const IBaseTask&) = delete;

  virtual ~IBaseTask() = default;
  virtual int Run(DuiTaskMgr* manager);
  virtual void OnTaskDone(DuiTaskMgr* manager, int status);

  // Interlocked; Release deletes the task when the count drops to 0 or below.
  LONG AddRef();
  LONG Release();
  LONG GetRefCount() const { return m_lRef; }

  UINT GetSequence() const { return m_uSequence; }
  UINT GetPriority() const { return m_uPriority; }
  void SetPriority(UINT priority) { m_uPriority = priority; }
  BOOL IsUITask() const { return m_bUIThread != 0; }
  void SetUITask(BOOL ui) { m_bUIThread = ui ? 1 : 0; }

 private:
  friend class DuiTaskMgr;
  UINT m_uSequence = 0;
  UINT m_uSecond = 1;
  UINT m_uPriority = 0;  // smaller runs earlier
  int m_bUIThread = 0;
  LONG volatile m_lRef = 0;
};

class DuiTaskMgr {
 public:
  DuiTaskMgr();
  ~DuiTaskMgr();  // stops the worker without a time limit
  DuiTaskMgr(const DuiTaskMgr&) = delete;
  DuiTaskMgr& operator=(const DuiTaskMgr&) = delete;

  // Queues a task (takes a reference) and wakes the worker; the sequence
  // number given to it, 0 for a null task.
  UINT AddTask(IBaseTask* task);
  // Fails when a worker already runs.
  BOOL Start(int threadPriority);
  // No worker: FALSE. Otherwise the worker is told to stop and joined (for
  // `timeout` ms, then stopped by force); every task still queued gets
  // OnTaskDone(this, 2) and is released without running.
  BOOL Stop(DWORD timeout);
  BOOL IsRunning() const { return m_hThread != nullptr; }
  // Stop has been called and has not finished yet.
  BOOL IsStopRequested() const { return m_bStop != 0; }
  size_t GetQueuedCount();

  // Where UI-thread tasks go; by default the runtime's main dialog, by way
  // of the UI thread (DuiSystem::QueueTaskForUIThread). Returns the post's
  // result.
  using UIPoster = BOOL (*)(IBaseTask* task, DuiTaskMgr* manager);
  void SetUIPoster(UIPoster poster) { m_pfnPoster = poster; }

 private:
  static unsigned __stdcall ThreadProc(void* parameter);
  void WorkerLoop();

  std::atomic<LONG> m_bStop{0};  // written by Stop, read by the worker
  UINT m_uCounter = 1;
  HANDLE m_hThread = nullptr;
  HANDLE m_hEvent = nullptr;
  std::list<IBaseTask*> m_listTask;
  CRITICAL_SECTION m_cs;
  UIPoster m_pfnPoster = nullptr;
};

}  // namespace DuiFrame

// The message that carries a UI-thread task to the main dialog: wParam the
// task (one reference is the message's), lParam its manager. The dialog runs
// it (Run, then OnTaskDone 3 or 1) and releases that reference.
inline constexpr UINT kDuiTaskMessage = WM_USER + 3;
