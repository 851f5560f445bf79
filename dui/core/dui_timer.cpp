#include "dui/core/dui_timer.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <shared_mutex>

#include "dui/core/dui_delete_later.h"
#include "foundation/app_log.h"
#include "platform/base/lasterror.h"
#include "platform/user/timers.h"

namespace {

constexpr WORD kLogError = 1;  // letter E

// Which owner gets each id's ticks, as the walk in DuiTimer finds them (the
// last listed owner that holds the id), kept so that a tick does not visit
// every owner's table. Emptied by every change of the owner list or a table
// (under the exclusive lock) and filled again by the next tick.
struct TickTarget {
  UINT id;
  CTimer* owner;
  int userData;  // of the owner's first entry with the id
};
struct TickTargets {
  bool filled = false;
  std::vector<TickTarget> byId;
};

// The lock and what it guards, side by side: a tick reads the lock and the
// targets after its thread slept, and finds them on the same lines.
struct TimerState {
  std::shared_mutex lock;
  TickTargets targets;
  // Counts the changes of the owner list and the tables: a tick that sees
  // the same count after its owner's call knows the entry it ticked is as
  // it was.
  std::atomic<std::uint64_t> changes{0};
  std::vector<CTimer*> owners;  // in registration order
};
TimerState& State() {
  static TimerState state;
  return state;
}

std::shared_mutex& TimerLock() { return State().lock; }
std::vector<CTimer*>& Owners() { return State().owners; }
TickTargets& Targets() { return State().targets; }
std::atomic<std::uint64_t>& Changes() { return State().changes; }

void ForgetTargetsLocked() {
  Targets().filled = false;
  Targets().byId.clear();
  Changes().fetch_add(1, std::memory_order_relaxed);
}

// The names handed to ticks by name, one per depth of ticks inside ticks:
// a handler that runs a loop of its own (a modal dialog) still reads its
// name while the ticks of that loop, one level deeper, get theirs. Each keeps
// its room, so a tick copies its name without allocating once that name, or
// a longer one, was seen at its depth. The entry's own string cannot be
// handed over: the handler may remove the timer.
struct TickNames {
  std::deque<CString> byDepth;  // stays where it is as the deque grows
  std::size_t depth = 0;
};
thread_local TickNames t_tickNames;

// Holds a depth's name for one call by name.
class TickNameSlot {
 public:
  TickNameSlot() : names_(t_tickNames) {
    if (names_.byDepth.size() <= names_.depth) names_.byDepth.emplace_back();
    name_ = &names_.byDepth[names_.depth++];
  }
  ~TickNameSlot() { --names_.depth; }
  TickNameSlot(const TickNameSlot&) = delete;
  TickNameSlot& operator=(const TickNameSlot&) = delete;
  CString& name() { return *name_; }

 private:
  TickNames& names_;
  CString* name_;
};

bool IsOwnerLocked(const CTimer* owner) {
  const auto& owners = Owners();
  return std::find(owners.begin(), owners.end(), owner) != owners.end();
}

}  // namespace

CTimer::CTimer() {
  std::unique_lock lock(TimerLock());
  Owners().push_back(this);
  ForgetTargetsLocked();
}

CTimer::~CTimer() {
  std::unique_lock lock(TimerLock());
  ForgetTargetsLocked();
  for (const DuiTimerEntry& entry : m_vecTimer) ::KillTimer(nullptr, entry.uTimerID);
  m_vecTimer.clear();
  auto& owners = Owners();
  const auto it = std::find(owners.begin(), owners.end(), this);
  if (it != owners.end()) owners.erase(it);
}

void CTimer::OnTimer(UINT, const CString&) {}

UINT CTimer::AddDuiTimer(UINT uElapse, const CString& strTimerName, int nUserData) {
  const UINT id = static_cast<UINT>(::SetTimer(nullptr, 0, uElapse, &CTimer::DuiTimer));
  if (id == 0) {
    const DWORD error = ::GetLastError();
    if (error != 0)
      Log_format(kLogError, u"AddDuiTimer SetTimer Failed!! Last Error : %lu", static_cast<unsigned long>(error));
    else
      Log_write(u"AddDuiTimer SetTimer Failed!! No error code available.", kLogError);
  }
  std::unique_lock lock(TimerLock());
  ForgetTargetsLocked();
  m_vecTimer.push_back(DuiTimerEntry{id, strTimerName, nUserData, uElapse});
  if (!IsOwnerLocked(this)) Owners().push_back(this);
  return id;
}

int CTimer::KillDuiTimer(UINT uTimerID) {
  std::unique_lock lock(TimerLock());
  ForgetTargetsLocked();
  const auto it = std::find_if(m_vecTimer.begin(), m_vecTimer.end(),
                               [uTimerID](const DuiTimerEntry& e) { return e.uTimerID == uTimerID; });
  if (it != m_vecTimer.end()) {
    ::KillTimer(nullptr, it->uTimerID);
    m_vecTimer.erase(it);
  }
  return static_cast<int>(m_vecTimer.size());
}

int CTimer::RemoveDuiTimer(const CString& strTimerName) {
  std::unique_lock lock(TimerLock());
  ForgetTargetsLocked();
  const auto it = std::find_if(m_vecTimer.begin(), m_vecTimer.end(),
                               [&strTimerName](const DuiTimerEntry& e) { return e.strTimerName == strTimerName; });
  if (it != m_vecTimer.end()) {
    ::KillTimer(nullptr, it->uTimerID);
    m_vecTimer.erase(it);
  }
  return static_cast<int>(m_vecTimer.size());
}

void CTimer::RemoveAllDuiTimer() {
  std::unique_lock lock(TimerLock());
  ForgetTargetsLocked();
  for (const DuiTimerEntry& entry : m_vecTimer) ::KillTimer(nullptr, entry.uTimerID);
  m_vecTimer.clear();
}

BOOL CTimer::RestDuiTimer(UINT uTimerID) {
  std::shared_lock lock(TimerLock());
  const auto it = std::find_if(m_vecTimer.begin(), m_vecTimer.end(),
                               [uTimerID](const DuiTimerEntry& e) { return e.uTimerID == uTimerID; });
  if (uTimerID == 0 || it == m_vecTimer.end()) return FALSE;
  // Due again in the longest period the system has: about 25 days.
  ::SetTimer(nullptr, uTimerID, USER_TIMER_MAXIMUM, &CTimer::DuiTimer);
  return TRUE;
}

BOOL CTimer::WakeDuiTimer(UINT uTimerID) {
  std::shared_lock lock(TimerLock());
  const auto it = std::find_if(m_vecTimer.begin(), m_vecTimer.end(),
                               [uTimerID](const DuiTimerEntry& e) { return e.uTimerID == uTimerID; });
  // A timer the system no longer has would be made anew under another id.
  if (uTimerID == 0 || it == m_vecTimer.end()) return FALSE;
  ::SetTimer(nullptr, uTimerID, it->uElapse, &CTimer::DuiTimer);
  return TRUE;
}

std::vector<DuiTimerEntry> CTimer::GetDuiTimers() const {
  std::shared_lock lock(TimerLock());
  return m_vecTimer;
}

void CALLBACK CTimer::DuiTimer(HWND, UINT, UINT_PTR nIDEvent, DWORD) {
  // A tick is a message turn: what its handlers delete is freed after it.
  const DuiMessageTurn turn;
  const UINT id = static_cast<UINT>(nIDEvent);

  auto find = [](const TickTargets& targets, UINT timerId) -> const TickTarget* {
    for (const TickTarget& target : targets.byId)
      if (target.id == timerId) return &target;
    return nullptr;
  };
  TickTarget found{id, nullptr, 0};
  std::uint64_t changes = 0;
  bool filled;
  {
    std::shared_lock lock(TimerLock());
    filled = Targets().filled;
    if (filled)
      if (const TickTarget* target = find(Targets(), id)) found = *target;
    changes = Changes().load(std::memory_order_relaxed);
  }
  if (!filled) {
    std::unique_lock lock(TimerLock());
    TickTargets& targets = Targets();
    if (!targets.filled) {
      // From the last owner to the first: the first holder of an id wins.
      const auto& owners = Owners();
      for (auto it = owners.rbegin(); it != owners.rend(); ++it)
        for (const DuiTimerEntry& entry : (*it)->m_vecTimer)
          if (!find(targets, entry.uTimerID)) targets.byId.push_back(TickTarget{entry.uTimerID, *it, entry.nUserData});
      targets.filled = true;
    }
    if (const TickTarget* target = find(targets, id)) found = *target;
    changes = Changes().load(std::memory_order_relaxed);
  }
  CTimer* const target = found.owner;
  if (!target) {
    Log_write(u"DuiTimer GetCTimer got NULL!!", kLogError);
    return;
  }

  target->OnTimer(id);

  // Nothing changed during the tick and the entry asks for no call by name:
  // the look-up below would find just that.
  if (found.userData == 0 && Changes().load(std::memory_order_relaxed) == changes) return;

  // The tick may have removed the timer or destroyed its owner; an owner
  // that is no longer listed is not touched again.
  TickNameSlot slot;
  {
    std::shared_lock lock(TimerLock());
    if (!IsOwnerLocked(target)) return;
    const auto& timers = target->m_vecTimer;
    const auto it =
        std::find_if(timers.begin(), timers.end(), [id](const DuiTimerEntry& e) { return e.uTimerID == id; });
    if (it == timers.end() || it->nUserData == 0) return;
    slot.name() = it->strTimerName;
  }
  target->OnTimer(id, slot.name());
}
