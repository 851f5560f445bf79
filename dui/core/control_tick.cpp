#include "dui/core/control_tick.h"

#include "dui/core/control_base.h"
#include "dui/core/dui_timer.h"

// Changed on the UI thread only, like the trees it counts.
std::uint64_t g_duiControlTreeEpoch = 0;

namespace {

struct RestingTick {
  DuiWeakRef<CDuiObject> alive;
  CTimer* owner;
  UINT timer;
};
// The ticks of this thread that rest until its trees change.
thread_local std::vector<RestingTick> t_restingTicks;

}  // namespace

void DuiNoteControlTreeChanged() {
  ++g_duiControlTreeEpoch;
  if (t_restingTicks.empty()) return;
  std::vector<RestingTick> waking;
  waking.swap(t_restingTicks);
  for (const RestingTick& tick : waking)
    if (tick.alive) tick.owner->WakeDuiTimer(tick.timer);
}

void DuiRestTickUntilTreeChange(const DuiWeakRef<CDuiObject>& alive, CTimer& owner, UINT timer) {
  for (const RestingTick& tick : t_restingTicks)
    if (tick.owner == &owner && tick.timer == timer && tick.alive) return;
  if (!owner.RestDuiTimer(timer)) return;
  std::erase_if(t_restingTicks, [](const RestingTick& tick) { return !tick.alive; });
  t_restingTicks.push_back(RestingTick{alive, &owner, timer});
}

DuiTickCodes DuiTickCodesOf(CControlBase& control) {
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
  // GCC reads a bound pointer to a virtual member function out of the
  // object's virtual table: the code its class runs for the call.
  using Hook = BOOL (*)(CControlBase*);
  return DuiTickCodes{reinterpret_cast<DuiTickCode>((Hook)(control.*(&CControlBase::OnControlTimer))),
                      reinterpret_cast<DuiTickCode>((Hook)(control.*(&CControlBase::OnTimer)))};
#pragma GCC diagnostic pop
#else
  (void)control;
  return DuiTickCodes{};
#endif
}

const DuiTickCodes& DuiBaseTickCodes(CControlBase* constructing) {
  static const DuiTickCodes codes = DuiTickCodesOf(*constructing);
  return codes;
}

bool DuiTickPlan::HasNothingToTick() const {
  if (m_bRunning || m_nEpoch != DuiControlTreeEpoch()) return false;
  for (const std::uint32_t at : m_calls) {
    const Entry& entry = m_entries[at];
    if (entry.call != Call::ControlTimer) return false;
    if (!entry.control->IsTickResting(DuiTickCodesOf(*entry.control).controlTimer)) return false;
  }
  return true;
}

void DuiTickPlan::Build(const std::vector<CControlBase*>* const* lists, int count) {
  m_entries.clear();
  m_calls.clear();
  m_listEnds.clear();
  for (int list = 0; list < count; ++list) {
    for (CControlBase* control : *lists[list])
      if (control) Add(control, -1, list);
    m_listEnds.push_back(static_cast<std::uint32_t>(m_entries.size()));
  }
  m_nEpoch = DuiControlTreeEpoch();
}

void DuiTickPlan::Add(CControlBase* control, int parent, int list) {
  const auto index = static_cast<std::uint32_t>(m_entries.size());
  const DuiTickCodes codes = DuiTickCodesOf(*control);
  const DuiTickCodes& base = DuiBaseTickCodes();
  Call call = Call::None;
  // A class with its own OnTimer walks its children itself, and so does
  // every control when the compiler cannot tell the classes' hooks apart.
  if (!codes.timer || codes.timer != base.timer) call = Call::Timer;
  else if (codes.controlTimer != base.controlTimer && !control->IsTickResting(codes.controlTimer))
    call = Call::ControlTimer;
  Entry entry;
  entry.control = control;
  entry.ref = control;
  entry.parent = parent;
  entry.list = list;
  entry.call = call;
  m_entries.push_back(std::move(entry));
  if (call != Call::None) m_calls.push_back(index);
  if (call != Call::Timer)
    for (CControlBase* child : control->GetControls())
      if (child) Add(child, static_cast<int>(index), list);
  m_entries[index].end = static_cast<std::uint32_t>(m_entries.size());
}

void DuiTickPlan::Run(const std::vector<CControlBase*>* const* lists, int count, const DuiWeakRef<CDuiObject>& owner) {
  // A tick inside a tick (a handler's modal loop) walks plainly and leaves
  // the plan that the outer tick is running alone.
  if (m_bRunning) {
    for (int list = 0; list < count; ++list)
      for (CControlBase* control : DuiWeakSnapshot(*lists[list])) {
        if (control) control->OnTimer();
        if (!owner) return;
      }
    return;
  }
  if (m_nEpoch != DuiControlTreeEpoch()) Build(lists, count);
  m_bRunning = true;
  RunCalls(lists, count, owner);
  // A plan whose owner went away during the tick went with it.
  if (owner) m_bRunning = false;
}

void DuiTickPlan::RunCalls(const std::vector<CControlBase*>* const* lists, int count,
                           const DuiWeakRef<CDuiObject>& owner) {
  const std::uint64_t epoch = m_nEpoch;
  for (const std::uint32_t at : m_calls) {
    const Entry& entry = m_entries[at];
    if (entry.call == Call::Timer) entry.control->OnTimer();
    else entry.control->OnControlTimer();
    // The owner went with its controls: nothing of it is touched again.
    if (!owner) return;
    if (DuiControlTreeEpoch() != epoch) {
      FinishPlainly(at, lists, count, owner);
      return;
    }
  }
}

void DuiTickPlan::FinishPlainly(std::uint32_t at, const std::vector<CControlBase*>* const* lists, int count,
                                const DuiWeakRef<CDuiObject>& owner) {
  // The entry's own walk goes on with its children as they are now, read
  // after its tick as CControlBase::OnTimer reads them.
  if (m_entries[at].call == Call::ControlTimer) {
    if (CControlBase* control = m_entries[at].ref) {
      for (CControlBase* child : DuiWeakSnapshot(control->GetControls())) {
        if (child) child->OnTimer();
        if (!owner) return;
      }
    }
  }
  // Each enclosing walk had read its children before the change: the
  // siblings after the entry, at every level up, get their whole walk.
  std::uint32_t node = at;
  for (;;) {
    const int parent = m_entries[node].parent;
    const std::uint32_t stop = parent >= 0 ? m_entries[static_cast<std::uint32_t>(parent)].end
                                           : m_listEnds[static_cast<std::size_t>(m_entries[node].list)];
    for (std::uint32_t next = m_entries[node].end; next < stop; next = m_entries[next].end) {
      if (CControlBase* control = m_entries[next].ref) control->OnTimer();
      if (!owner) return;
    }
    if (parent < 0) break;
    node = static_cast<std::uint32_t>(parent);
  }
  // The lists after this one are read when the walk reaches them.
  for (int list = m_entries[at].list + 1; list < count; ++list)
    for (CControlBase* control : DuiWeakSnapshot(*lists[list])) {
      if (control) control->OnTimer();
      if (!owner) return;
    }
}
