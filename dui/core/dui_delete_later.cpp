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

struct TurnState {
  int depth = 0;
  std::vector<Waiting> waiting;
  HWND relay = nullptr;  // the thread's message-only window that frees them
  bool flushPosted = false;
};

// Initial-exec: every timer tick and window message opens and closes a turn.
[[gnu::tls_model("initial-exec")]] thread_local TurnState t_turn;

constexpr char16_t kRelayClass[] = u"DuiFreeAfterTurn";
constexpr UINT kMsgFreeWaiting = WM_USER + 1;

void FreeWaiting() {
  // A destructor may wait something more (a panel drops its handler): free
  // until nothing is left.
  while (!t_turn.waiting.empty()) {
    std::vector<Waiting> batch;
    batch.swap(t_turn.waiting);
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
  if (t_turn.flushPosted || t_turn.waiting.empty()) return;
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
  t_turn.waiting.push_back({target, std::move(free)});
}

void DuiFreeOnNextPass(DuiWeakTarget* target, std::function<void()> free) {
  if (!free) return;
  if (target) DuiWeakRevoker::Revoke(*target);
  t_turn.waiting.push_back({target, std::move(free)});
  if (t_turn.depth == 0) ScheduleFlush();
}

bool DuiIsWaitingToBeFreed(const DuiWeakTarget* target) {
  if (!target) return false;
  for (const Waiting& entry : t_turn.waiting)
    if (entry.target == target) return true;
  return false;
}

void DuiFreeWaitingObjects() {
  FreeWaiting();
  if (t_turn.relay) ::DestroyWindow(t_turn.relay);
  t_turn.relay = nullptr;
  t_turn.flushPosted = false;
}

size_t DuiWaitingObjectCount() { return t_turn.waiting.size(); }
