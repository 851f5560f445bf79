#include "dui/core/dui_delete_later.h"

#include <utility>
#include <vector>

#include "dui/core/dui_delete_later_testing.h"
#include "dui/core/dui_weak_ref.h"
#include "platform/user/user.h"

class DuiWeakRevoker {
 public:
  static void Revoke(DuiWeakTarget& target) { target.RevokeWeakRefs(); }
};

namespace {

struct Waiting {
  const DuiWeakTarget* target;
  std::function<void()> free;
};

struct WaitingList {
  std::vector<Waiting> entries;
  ~WaitingList();
};

// Plain values only: every timer tick and window message opens and closes a
// turn, and a thread_local with a destructor is reached through a guard that
// the compiler looks up through the dynamic loader, whatever model the
// variable asks for. The list, which has a destructor, is reached through
// `waiting` once something waits.
struct TurnState {
  int depth = 0;
  std::vector<Waiting>* waiting = nullptr;  // t_waiting's entries, once used
  HWND relay = nullptr;  // the thread's message-only window that frees them
  bool flushPosted = false;
};

// Initial-exec: an offset from the thread pointer, no call.
[[gnu::tls_model("initial-exec")]] thread_local TurnState t_turn;
[[gnu::tls_model("initial-exec")]] thread_local WaitingList t_waiting;

WaitingList::~WaitingList() { t_turn.waiting = nullptr; }

std::vector<Waiting>& WaitingEntries() {
  if (!t_turn.waiting) t_turn.waiting = &t_waiting.entries;
  return *t_turn.waiting;
}

bool AnyWaiting() { return t_turn.waiting && !t_turn.waiting->empty(); }

constexpr char16_t kRelayClass[] = u"DuiFreeAfterTurn";
constexpr UINT kMsgFreeWaiting = WM_USER + 1;

void FreeWaiting() {
  // A destructor may wait something more (a panel drops its handler): free
  // until nothing is left.
  while (AnyWaiting()) {
    std::vector<Waiting> batch;
    batch.swap(*t_turn.waiting);
    for (Waiting& entry : batch) entry.free();
  }
}

LRESULT CALLBACK RelayProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != kMsgFreeWaiting) return ::DefWindowProcW(hwnd, msg, wParam, lParam);
  t_turn.flushPosted = false;
  // A modal loop inside a handler dispatched this: that handler's turn
  // still runs, and its end posts again.
  if (t_turn.depth == 0) FreeWaiting();
  return 0;
}

// After the outermost turn: the loop that dispatched it frees the waiting
// objects on its next pass, when no frame of the turn is left on the stack
// (a dialog class may still be running code around the dialog base's
// window procedure at the moment the turn itself ends). A posted message,
// so that the next pass really is the next one.
void ScheduleFlush() {
  if (t_turn.flushPosted || !AnyWaiting()) return;
  if (!t_turn.relay) {
    static const bool registered = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = &RelayProc;
      wc.lpszClassName = kRelayClass;
      return ::RegisterClassW(&wc) != 0;
    }();
    (void)registered;
    t_turn.relay = ::CreateWindowExW(0, kRelayClass, u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  }
  // Without the window the objects wait for the runtime's teardown.
  if (t_turn.relay) t_turn.flushPosted = ::PostMessageW(t_turn.relay, kMsgFreeWaiting, 0, 0) != FALSE;
}

}  // namespace

DuiMessageTurn::DuiMessageTurn() { ++t_turn.depth; }

DuiMessageTurn::~DuiMessageTurn() {
  if (--t_turn.depth == 0) ScheduleFlush();
}

bool DuiMessageTurn::IsRunning() { return t_turn.depth > 0; }

void DuiFreeAfterTurn(DuiWeakTarget* target, std::function<void()> free) {
  if (!free) return;
  if (target) DuiWeakRevoker::Revoke(*target);
  if (t_turn.depth == 0) {
    free();
    return;
  }
  WaitingEntries().push_back({target, std::move(free)});
}

void DuiFreeOnNextPass(DuiWeakTarget* target, std::function<void()> free) {
  if (!free) return;
  if (target) DuiWeakRevoker::Revoke(*target);
  WaitingEntries().push_back({target, std::move(free)});
  if (t_turn.depth == 0) ScheduleFlush();
}

bool DuiIsWaitingToBeFreed(const DuiWeakTarget* target) {
  if (!target) return false;
  if (!t_turn.waiting) return false;
  for (const Waiting& entry : *t_turn.waiting)
    if (entry.target == target) return true;
  return false;
}

void DuiFreeWaitingObjects() {
  FreeWaiting();
  if (t_turn.relay) ::DestroyWindow(t_turn.relay);
  t_turn.relay = nullptr;
  t_turn.flushPosted = false;
}

size_t DuiWaitingObjectCount() { return t_turn.waiting ? t_turn.waiting->size() : 0; }
