// The dialog's 30 ms control tick, walked without touching the controls it
// has nothing for.
//
// A dialog gives every control of its base list and then of its body list
// its OnTimer, and CControlBase::OnTimer gives the control its OnControlTimer
// and then each child its OnTimer, the children read after the control's
// own tick (a weak snapshot: a child deleted meanwhile is passed by). Most
// controls keep CControlBase's OnControlTimer, which does nothing, and an
// idle button's fade does nothing either; a main window holds more than a
// hundred of them, and visiting each one every tick costs more than the
// wake-up itself (each is a cache miss or two after 30 ms of sleep).
//
// DuiTickPlan keeps, per dialog, the walk's order once: the controls in the
// order the walk meets them, with the ones whose tick does something marked
// (their class overrides OnControlTimer or OnTimer, and a control that
// ticks on demand has asked). A tick calls the marked ones only. The plan is
// rebuilt after the control trees changed (DuiNoteControlTreeChanged, which
// every change of a control list and every demand for ticks calls). When a
// call changes the trees while the plan runs, the rest of the tick is walked
// the way CControlBase::OnTimer walks it, from the lists as they were read,
// so a handler that adds, removes, hides or deletes controls sees the same
// ticks as with the plain walk.
//
// A dialog whose plan calls nobody, or only controls that rest between
// requests and have not asked, has nothing to tick: its timer rests
// (DuiRestTickUntilTreeChange) until the control trees of its thread change
// next, which every control added, removed or asking for ticks does. An
// idle window is then not woken about 33 times a second for ticks that
// call nobody, and a control that comes or asks still has its first tick
// within a period.
//
// UI thread only, like the controls.
#pragma once

#include <cstdint>
#include <vector>

#include "dui/core/dui_weak_ref.h"
#include "platform/base/wintypes.h"

class CControlBase;
class CDuiObject;
class CTimer;

// The count of changes to the control trees of this process: a control
// added to or taken out of a list, a control deleted, a control asking for
// ticks. Plans built before a change are rebuilt.
// Read by every dialog's tick (inline: an idle dialog's tick is little
// more than this look).
extern std::uint64_t g_duiControlTreeEpoch;
inline std::uint64_t DuiControlTreeEpoch() { return g_duiControlTreeEpoch; }
void DuiNoteControlTreeChanged();

// The code of a control's tick hooks, to tell whether its class overrides
// them. Compared only, never called.
using DuiTickCode = const void*;

// What a control's class does with a tick.
struct DuiTickCodes {
  DuiTickCode controlTimer = nullptr;  // its OnControlTimer
  DuiTickCode timer = nullptr;         // its OnTimer
};
// The hooks `control`'s class runs; null codes when the compiler cannot
// tell them (then every control counts as one with a tick). Inside a
// constructor, the hooks of the class being constructed.
DuiTickCodes DuiTickCodesOf(CControlBase& control);
// CControlBase's own hooks, taken from the first control while its
// CControlBase part is constructed.
const DuiTickCodes& DuiBaseTickCodes(CControlBase* constructing = nullptr);

class DuiTickPlan {
 public:
  // Gives the controls of `lists`, one list after the other, their ticks,
  // as `for (control : snapshot(list)) control->OnTimer()` would. `owner`
  // holds the lists and the plan: once it is going away the tick ends.
  void Run(const std::vector<CControlBase*>* const* lists, int count, const DuiWeakRef<CDuiObject>& owner);
  // The plan is current and calls nobody: a tick would do nothing, and the
  // caller may skip it (and the weak reference to itself it would take).
  bool IsIdle() const { return !m_bRunning && m_nEpoch == DuiControlTreeEpoch() && m_calls.empty(); }
  // The plan is current and every control it calls rests between requests
  // and has not asked for ticks: a tick would do nothing, nor would any
  // before the trees change.
  bool HasNothingToTick() const;

 private:
  enum class Call : std::uint8_t { None, ControlTimer, Timer };
  struct Entry {
    CControlBase* control = nullptr;  // valid while the epoch is unchanged
    DuiWeakRef<CControlBase> ref;     // for the walk after a change
    int parent = -1;                  // entry index; -1 for a list's member
    int list = 0;                     // which of the lists it is in
    std::uint32_t end = 0;            // one past its subtree's entries
    Call call = Call::None;
  };

  void Build(const std::vector<CControlBase*>* const* lists, int count);
  void Add(CControlBase* control, int parent, int list);
  void RunCalls(const std::vector<CControlBase*>* const* lists, int count, const DuiWeakRef<CDuiObject>& owner);
  // The rest of a tick after the call at entry `at` changed the trees.
  void FinishPlainly(std::uint32_t at, const std::vector<CControlBase*>* const* lists, int count,
                     const DuiWeakRef<CDuiObject>& owner);

  std::vector<Entry> m_entries;        // in the walk's order
  std::vector<std::uint32_t> m_calls;  // the entries that get a call
  std::vector<std::uint32_t> m_listEnds;
  std::uint64_t m_nEpoch = ~std::uint64_t{0};
  bool m_bRunning = false;
};

// Lets `owner`'s timer `timer` rest (CTimer::RestDuiTimer) until the next
// change of the control trees on this thread, which wakes it
// (CTimer::WakeDuiTimer). `alive` is the owner's weak reference: an owner
// going away before then is not woken.
void DuiRestTickUntilTreeChange(const DuiWeakRef<CDuiObject>& alive, CTimer& owner, UINT timer);
