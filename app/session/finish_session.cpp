/*
 * Ends a run in two halves that share one stored set of links. The first stops the session's
 * background work and posts a message as its last act; the dialog's handler for that message runs
 * the second, so objects are released only after both socket managers are gone. Handles reached
 * through the links are nulled in their owner's variable, so a repeated release skips them.
 */
#include "app/session/finish_session.h"

#include <utility>

#include "api/request_conventions.h"
#include "app/module/module_host.h"
#include "app/session/usage_record.h"
#include "dui/core/dui_system.h"
#include "net/ba_socket_manager.h"
#include "net/my_curl.h"
#include "platform/base/handles.h"
#include "platform/base/sync.h"
#include "platform/base/threads.h"
#include "platform/base/timer_queue.h"
#include "platform/mfc/wnd.h"
#include "platform/user/user.h"

namespace {

SessionShutdownLinks& StoredShutdownLinks() {
  // Allocated once and not deleted, so references handed out stay valid even during static
  // destruction.
  static auto* links = new SessionShutdownLinks;
  return *links;
}

// Stop, take out of its global, delete.
void EndManager(CVRFSocketManager* (*get)(), void (*set)(CVRFSocketManager*)) {
  CVRFSocketManager* manager = get();
  if (!manager) return;
  manager->Stop();
  set(nullptr);
  // The global is cleared by now, so a later get() does not return the freed manager.
  delete manager;
}

}  // namespace

void SetSessionShutdownLinks(SessionShutdownLinks links) { StoredShutdownLinks() = std::move(links); }
const SessionShutdownLinks& GetSessionShutdownLinks() { return StoredShutdownLinks(); }

void CALLBACK FinishSession(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  const SessionShutdownLinks& links = StoredShutdownLinks();
  if (!links.handedOver) {
    RecordEndTime();
    if (links.finishPendingUpdates) links.finishPendingUpdates();
  }
  StopBehaviorAnalysis();
  KillUsageTimers();
  EndManager(&GetKESTOTcpManager, &SetKESTOTcpManager);
  EndManager(&GetVRFTcpManager, &SetVRFTcpManager);
  if (auto* dialog = reinterpret_cast<CWnd*>(user)) {
    // Posted, not sent, so this thread does not wait for the UI thread to handle it.
    const HWND hwnd = dialog->GetSafeHwnd();
    if (hwnd) ::PostMessageW(hwnd, kMsgSessionFinished, 0, 0);
  }
}

void ReleaseSessionObjects() {
  const SessionShutdownLinks& links = StoredShutdownLinks();
  if (HANDLE* thread = links.crashListThread; thread && *thread) {
    DWORD code = 0;
    // The zero timeout only polls: a thread that has already ended just has its handle closed.
    if (WaitForSingleObject(*thread, 0) != WAIT_OBJECT_0 && GetExitCodeThread(*thread, &code) &&
        code == STILL_ACTIVE)
      TerminateThread(*thread, static_cast<DWORD>(-1));
    CloseHandle(*thread);
    *thread = nullptr;
  }
  // The timer goes before its queue, because deleting the queue deletes its timers too and would
  // leave this handle stale.
  if (HANDLE* timer = links.timerQueueTimer; timer && *timer) {
    DeleteTimerQueueTimer(links.timerQueue ? *links.timerQueue : nullptr, *timer, nullptr);
    *timer = nullptr;
  }
  if (HANDLE* queue = links.timerQueue; queue && *queue) {
    DeleteTimerQueue(*queue);
    *queue = nullptr;
  }
  if (DuiSystem* dui = DuiSystem::GetInstancePtr()) dui->RemoveAllDuiObjects();
  GetModuleHost().FreeModules();
  if (CMyCurl::HasSharedClient()) CMyCurl::DeleteSharedClient();
}
