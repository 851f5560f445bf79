// Where a framework object may go away: never under its own call stack.
//
// A handler may delete the control that sent it a message, the control's
// panel, its tab page, another handler (its own among them) or its dialog.
// The code that called the handler is still running on that object, so the
// framework does not free it there: it detaches it at once and frees it when
// the message turn is over.
//
//   - A message turn is one window message of a skinned dialog, one
//     framework timer tick, or one control message on its way up to the
//     handlers (DuiMessageTurn below marks each). Turns nest: a handler that
//     runs a modal dialog runs that dialog's messages inside its own turn.
//   - Deleting inside a turn (CControlBase::DeleteLater, RemoveControl, a
//     tab control dropping a page, a panel dropping its content or handler,
//     DuiSystem::RemoveDuiHandler, DuiSystem::RemoveDuiDialog, a popup or
//     menu whose window is destroyed): the object leaves its owner's lists
//     now, is hidden and hit by nothing, and every weak reference to it (for
//     a control or a popup, also to any control inside it) reads null from
//     that moment. It is freed after the outermost turn has
//     returned to the message loop: the turn's end posts a message to a
//     message-only window of the thread, which does nothing when a modal
//     loop inside another turn dispatches it (that turn's end posts again).
//   - Deleting outside any turn (start-up code, a test, the runtime's
//     teardown) frees at once.
//   - DuiSystem::RemoveAllDuiObjects (teardown: the plug-in modules are
//     unloaded right after it) and the runtime's destruction free whatever
//     still waits, so nothing outlives the runtime.
//
// So code that calls out to a handler (SendMessage, CallDuiHandler, a
// plug-in object, an engine callback) and then touches itself holds a
// DuiWeakRef to itself across the call and returns when it reads null: the
// memory is still there, but the object is no longer part of anything.
// A plain `delete` of a control from a handler is still survived by those
// checks; DeleteLater is the way that also keeps the memory.
//
// UI thread only: the turn count and the waiting objects are per thread.
#pragma once

#include <functional>

class DuiWeakTarget;

// Marks a message turn for its lifetime (a local at the top of a window
// procedure, a timer procedure or a handler call).
class DuiMessageTurn {
 public:
  DuiMessageTurn();
  ~DuiMessageTurn();
  DuiMessageTurn(const DuiMessageTurn&) = delete;
  DuiMessageTurn& operator=(const DuiMessageTurn&) = delete;

  // A turn is running on this thread.
  static bool IsRunning();
};

// The one deferred-free queue. `target` is the object's weak-reference part:
// its references read null from this call on. `free` frees it: at once when
// no turn runs, else after the turn. Callers take the object out of their
// lists first (the object-specific entry points named above do).
void DuiFreeAfterTurn(DuiWeakTarget* target, std::function<void()> free);

// The same, but never at once: freed on the message loop's next pass after
// any running turn. For code that may run under the object's own call also
// outside a turn (a panel dropping the handler that may be reloading it,
// called straight from application code).
void DuiFreeOnNextPass(DuiWeakTarget* target, std::function<void()> free);

// `target` waits in the queue (it was detached and is not freed yet).
bool DuiIsWaitingToBeFreed(const DuiWeakTarget* target);

// Frees everything that waits, now, and drops the thread's message-only
// window. Teardown only (DuiSystem::RemoveAllDuiObjects): anything a running
// turn still uses must not be in the queue.
void DuiFreeWaitingObjects();
