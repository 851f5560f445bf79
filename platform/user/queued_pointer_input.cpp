/*
 * Keeps pointer events in the input queue until their thread routes them. An event is pushed and
 * counted, marked as current while RoutePointerEvent runs without the lock, then erased and
 * uncounted; while the mark stands, input posted by that same thread is inserted in front of it.
 * The mark, the count and the queue are all guarded by S().mu.
 */
#include "platform/user/queued_pointer_input.h"

#include <algorithm>

#include "platform/user/input_state.h"

namespace platform::user {

namespace {

std::deque<QueuedMessage>::iterator QueuedEventLocked(Queue& q, const PointerEvent* e) {
  // Compares addresses, not contents, so two equal moves stay distinct.
  return std::find_if(q.input.begin(), q.input.end(), [e](const QueuedMessage& m) { return m.pointer.get() == e; });
}

}  // namespace

void QueuePointerEventLocked(Queue& q, const PointerEvent& e) {
  const UINT kind = e.kind == PointerEvent::Kind::Move ? QS_MOUSEMOVE : QS_MOUSEBUTTON;
  QueuedMessage queued{MSG{}, kind};
  queued.pointer = std::make_shared<const PointerEvent>(e);
  q.input.push_back(std::move(queued));
  ++q.pointerEvents;
  WakeLocked(q, kind);
}

void RouteQueuedPointerEvent(const std::shared_ptr<Queue>& q, const std::shared_ptr<const PointerEvent>& e) {
  {
    std::lock_guard lock(S().mu);
    q->routingPointer = true;
    q->routingAt = e.get();
  }
  RoutePointerEvent(*e);
  std::lock_guard lock(S().mu);
  q->routingPointer = false;
  q->routingAt = nullptr;
  // Gone already when the thread's windows went with it.
  const auto it = QueuedEventLocked(*q, e.get());
  if (it == q->input.end()) return;
  q->input.erase(it);
  --q->pointerEvents;
}

// False during routing, so a message loop nested inside it does not start on the next event.
bool PointerRoutingDueLocked(const Queue& q) { return !q.routingPointer && q.pointerEvents > 0; }

std::deque<QueuedMessage>::iterator InputInsertPointLocked(Queue& q) {
  if (!q.routingAt || q.threadId != CurrentThreadId()) return q.input.end();
  return QueuedEventLocked(q, q.routingAt);
}

}  // namespace platform::user
