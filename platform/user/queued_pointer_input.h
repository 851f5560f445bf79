// Pointer events fed in by a thread other than their window's (a back end's)
// wait in the input queue of the window's thread, which routes each (hit
// test, cursor, activation on click) when it comes to it there, as the
// system routes real input: a press is taken and handled before the move
// after it is routed, so a press that starts moving or sizing a window
// finds the move that follows. The thread feeding them in does not wait for
// the window's thread at each event. Internal to platform/user.
#pragma once

#include <deque>
#include <memory>

#include "platform/user/user_internal.h"

namespace platform::user {

struct PointerEvent;

// Queues the event for the queue's thread and wakes it (under S().mu; call
// WakeWaitersIfNeeded after letting go).
void QueuePointerEventLocked(Queue& q, const PointerEvent& e);
// Routes a queued event on the queue's thread (without the lock): the
// messages it makes take its place in the queue, before what came after it.
void RouteQueuedPointerEvent(const std::shared_ptr<Queue>& q, const std::shared_ptr<const PointerEvent>& e);
// Whether events wait that the thread can route now (under S().mu): it must
// not sleep on them.
bool PointerRoutingDueLocked(const Queue& q);
// Where an input message posted now to the queue goes (under S().mu): at
// the end, or before the event its thread is routing when it posts it.
std::deque<QueuedMessage>::iterator InputInsertPointLocked(Queue& q);

}  // namespace platform::user
