/*
 * Runs queued tasks on one worker thread, smallest priority value first, and reports how they
 * ended. AddTask inserts under m_cs and signals m_hEvent; WorkerLoop wakes, takes tasks from the
 * front and either runs them or hands them to the poster. The queue holds one reference per task,
 * released once the task was handled or dropped.
 */
#include "dui/core/task_worker.h"

#include "dui/core/dui_system.h"
#include "platform/base/handles.h"
#include "platform/base/interlocked.h"
#include "platform/base/threads.h"

namespace DuiFrame {

int IBaseTask::Run(DuiTaskMgr*) { return 0; }
void IBaseTask::OnTaskDone(DuiTaskMgr*, int) {}

LONG IBaseTask::AddRef() { return InterlockedIncrement(&m_lRef); }

LONG IBaseTask::Release() {
  const LONG count = InterlockedDecrement(&m_lRef);
  if (count <= 0) delete this;
  return count;
}

namespace {

BOOL PostToMainDialog(IBaseTask* task, DuiTaskMgr* manager) {
  DuiSystem* dui = DuiSystem::GetInstancePtr();
  return dui ? dui->QueueTaskForUIThread(task, manager) : FALSE;
}

}  // namespace

DuiTaskMgr::DuiTaskMgr() : m_pfnPoster(&PostToMainDialog) {
  InitializeCriticalSection(&m_cs);
  // Auto-reset, initially unsignalled. Several signals can merge into one wake-up, which is why
  // WorkerLoop drains the list instead of taking one task per wait.
  m_hEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
}

DuiTaskMgr::~DuiTaskMgr() {
  Stop(INFINITE);
  // Tasks queued while no worker ran were never handed on.
  std::list<IBaseTask*> rest;
  EnterCriticalSection(&m_cs);
  rest.swap(m_listTask);
  LeaveCriticalSection(&m_cs);
  for (IBaseTask* task : rest) {
    task->OnTaskDone(this, kTaskDropped);
    task->Release();
  }
  if (m_hEvent) CloseHandle(m_hEvent);
  DeleteCriticalSection(&m_cs);
}

UINT DuiTaskMgr::AddTask(IBaseTask* task) {
  if (!task) return 0;
  task->AddRef();
  EnterCriticalSection(&m_cs);
  const UINT sequence = m_uCounter++;
  task->m_uSequence = sequence;
  // After every queued task whose priority is smaller or equal: equal
  // priorities keep the order they were added in.
  auto it = m_listTask.end();
  // Searches from the back. With priorities 0, 2, 2, 5 queued, a new 2 passes the 5 and stops
  // behind the second 2.
  while (it != m_listTask.begin()) {
    auto before = std::prev(it);
    if ((*before)->m_uPriority <= task->m_uPriority) break;
    it = before;
  }
  m_listTask.insert(it, task);
  const bool running = m_hThread != nullptr;
  LeaveCriticalSection(&m_cs);
  if (running) SetEvent(m_hEvent);
  return sequence;
}

size_t DuiTaskMgr::GetQueuedCount() {
  EnterCriticalSection(&m_cs);
  const size_t count = m_listTask.size();
  LeaveCriticalSection(&m_cs);
  return count;
}

BOOL DuiTaskMgr::Start(int threadPriority) {
  if (m_hThread) return FALSE;
  m_bStop.store(0);
  unsigned id = 0;
  // Created suspended so that m_hThread and the priority are set before the worker executes
  // anything.
  const std::uintptr_t handle = _beginthreadex(nullptr, 0, &DuiTaskMgr::ThreadProc, this, CREATE_SUSPENDED, &id);
  if (handle == 0) return FALSE;
  // AddTask reads m_hThread under the same lock: a task queued around this moment is either
  // counted as pending here or signalled by AddTask itself.
  EnterCriticalSection(&m_cs);
  m_hThread = reinterpret_cast<HANDLE>(handle);
  const bool pending = !m_listTask.empty();
  LeaveCriticalSection(&m_cs);
  SetThreadPriority(m_hThread, threadPriority);
  ResumeThread(m_hThread);
  // Tasks queued before the worker existed.
  if (pending) SetEvent(m_hEvent);
  return TRUE;
}

BOOL DuiTaskMgr::Stop(DWORD timeout) {
  if (!m_hThread) return FALSE;
  m_bStop.store(1);
  // Wakes an idle worker; a busy one sees m_bStop after its current task.
  SetEvent(m_hEvent);
  if (WaitForSingleObject(m_hThread, timeout) == WAIT_TIMEOUT) {
    TerminateThread(m_hThread, 0);
    WaitForSingleObject(m_hThread, INFINITE);
  }
  CloseHandle(m_hThread);

  std::list<IBaseTask*> rest;
  EnterCriticalSection(&m_cs);
  // Cleared together with the list: a task added after this section stays queued for the next
  // Start. Sequence numbers begin at 1 again.
  m_hThread = nullptr;
  rest.swap(m_listTask);
  m_uCounter = 1;
  LeaveCriticalSection(&m_cs);
  for (IBaseTask* task : rest) {
    task->OnTaskDone(this, kTaskDropped);
    task->Release();
  }
  m_bStop.store(0);
  return TRUE;
}

unsigned __stdcall DuiTaskMgr::ThreadProc(void* parameter) {
  static_cast<DuiTaskMgr*>(parameter)->WorkerLoop();
  return 0;
}

void DuiTaskMgr::WorkerLoop() {
  for (;;) {
    WaitForSingleObject(m_hEvent, INFINITE);
    if (m_bStop) return;
    for (;;) {
      EnterCriticalSection(&m_cs);
      if (m_listTask.empty()) {
        LeaveCriticalSection(&m_cs);
        break;
      }
      IBaseTask* task = m_listTask.front();
      m_listTask.pop_front();
      LeaveCriticalSection(&m_cs);
      if (!task) break;
      if (task->IsUITask()) {
        // The queue's reference is released right below, so the poster needs one of its own while
        // the post is pending.
        if (m_pfnPoster) m_pfnPoster(task, this);
      } else {
        const int result = task->Run(this);
        task->OnTaskDone(this, result ? kTaskDoneResult : kTaskDoneOk);
      }
      task->Release();
      if (m_bStop) return;
    }
  }
}

}  // namespace DuiFrame
