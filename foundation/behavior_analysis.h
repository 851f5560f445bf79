// The analytics event log: what the user opens and does in the user
// interface, one small JSON event per action, kept in memory until the
// telemetry session takes them as one batch and appended at once to the
// day's event file (CBehaviorEventFile). Nothing is recorded unless the
// switch "behavioranalysis" is on.
//
// The list holds at most kMaxQueuedEvents: once the telemetry session no
// longer takes them (it ended, or never connects), a new event finds the
// list full and is not kept for sending (it still reaches the day's file);
// the log says when the list filled up and, once the session takes events
// again, how many were dropped. A batch holds at most kMaxBatchEvents events
// and kMaxBatchChars characters; the rest wait for the next one.
//
// Event forms ("time" is the main window's time in seconds, unquoted):
//   window event          {"wnd":"1","key":"pc_v1203","time":T}
//                         {"wnd":"1","key":"pc_v1205","time":T,"extra":"2330"}
//   panel event           {"wnd":W,"key":K,"time":T[,"ge":G][,"extra":CONTEXT]}
//   other panel names     {"key":NAME,"time":T[,"extra":CONTEXT]}
// where W is the first character of a page code ("0" view, "1" window) and
// K the rest. Texts are escaped; CONTEXT is the object of GetPanelContext.
// An event is dropped when the main window gives no time (no main window,
// no answer, or 0), so that no event without a valid time reaches the
// batch or the file.
//
// Threads: events are recorded on the user-interface thread and taken by
// the telemetry session's threads. The events list and the pending panels
// each have their own lock; a recorder appends to the file while it holds
// the events lock, and the file has one lock of its own for every append.
// The main window's time is taken before any lock, from a source that never
// waits for the main window's thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "foundation/behavior_analysis_file.h"
#include "foundation/switch_set.h"
#include "platform/base/wintypes.h"
#include "platform/mfc/cstring.h"

// A panel event as the layout code hands it over.
struct BAPanelEvent {
  CString name;        // a page code ("0pc_v1201_c01"), or a name containing "panel"
  CString group;       // "ge"
  CString stockId;     // "stk_id"
  CString categoryId;  // "catid"
  CString trigger;     // "trigger"
  CString layout;      // "layout"
  CString panel;       // "panel": JSON text, inserted as it is
};

// The main window's answer to this message: wParam points at a 64-bit
// number it fills with its time in seconds since 1970.
inline constexpr UINT kMainWindowTimeMessage = 1325;

// What the main window answers to kMainWindowTimeMessage, read without
// sending it: the application installs the function (false while it has no
// main window). It runs on the thread that records or sends events, which
// therefore never waits for a busy or hung user-interface thread (a
// cross-thread send could take up to 5 s per event). It must not block.
using MainWindowTimeSource = std::function<bool(std::int64_t& seconds)>;
void SetMainWindowTimeSource(MainWindowTimeSource source);  // empty: none

// The main window's time from the installed source. False without a source
// or a main window.
bool QueryMainWindowTime(std::int64_t& seconds);

class CBehaviorAnalysis {
 public:
  // About 30 s of a user at the keyboard many times over; a few hundred KB.
  static constexpr std::size_t kMaxQueuedEvents = 2000;
  static constexpr std::size_t kMaxBatchEvents = 500;
  static constexpr std::size_t kMaxBatchChars = 64 * 1024;

  CBehaviorAnalysis() = default;
  virtual ~CBehaviorAnalysis() = default;
  CBehaviorAnalysis(const CBehaviorAnalysis&) = delete;
  CBehaviorAnalysis& operator=(const CBehaviorAnalysis&) = delete;

  // The application's enabled switches (it outlives this object); null:
  // no switch is on.
  void SetSwitchSet(const SwitchSet* switches);
  bool IsRecording() const;

  // "page code[,extra]": wnd = first character, key = up to the first
  // comma, extra = everything after it (further commas included).
  void RecordWindowEvent(const CString& text);
  // A name containing "panel" only keeps its context as the pending value
  // of that name (a later one replaces it) for the session start; any other
  // name records an event. Null records nothing.
  void RecordPanelEvent(const BAPanelEvent* record);
  // The panel's split-page loader: a page opened with title and file.
  // Code 5 (opened by "dosplitpage") records a panel event named by the
  // title, code 4 (opened otherwise) one named by the panel; the code is
  // its trigger and the file its layout. Code 0 or an empty title records
  // nothing.
  void RecordSplitPageEvent(const CString& title, const CString& file, int code,
                            const CString& panelName);
  // {"stk_id":..,"catid":..,"trigger":..,"layout":..,"panel":..} with the
  // non-empty members in that order; empty when all are empty. A "panel"
  // text that is not JSON goes in as a string.
  static CString GetPanelContext(const BAPanelEvent& record);

  // ,"log":{"events":[e1,e2,...]}} with the oldest events, as many as the
  // batch bounds allow (always at least one), taken off the list; empty
  // when no event waits. Appended to a message whose closing brace was
  // removed.
  CString TakeEventBatch();
  // With exactly one pending panel: ,"log":{"events":[{"key":NAME,
  // "time":TIME[,"extra":CONTEXT]}]}} and the pending panels emptied. With
  // none, or two and more (they stay), or an empty or "0" time: empty.
  CString TakePendingPanelBatch(const CString& timeText);
  std::map<CString, CString> GetPendingPanels() const;
  std::size_t EventCount() const;
  // Events not kept for sending because the list was full, since the start.
  std::uint64_t DroppedEventCount() const;

  // The day's event file, opened by the telemetry session.
  bool OpenEventFile(const CString& windowsPath);
  void CloseEventFile();
  bool IsEventFileOpen() const;
  void FlushEventFile();
  // Appends one entry (ANSI bytes) when the file is open.
  void AppendEventToFile(const std::string& ansiBytes);

  // The main window's time as decimal text; empty without an answer.
  CString GetCurrentTimeText() const;

  // Wide text in the ANSI code page, as the event file holds it.
  static std::string ToAnsi(const CString& text);

 private:
  void AddEvent(const CString& event);

  std::atomic<const SwitchSet*> switches_{nullptr};

  mutable std::mutex eventsMutex_;
  std::deque<CString> m_listEvents;
  std::uint64_t droppedSinceTaken_ = 0;  // not yet reported
  std::uint64_t droppedTotal_ = 0;

  mutable std::mutex panelMutex_;
  std::map<CString, CString> m_mapPageEvents;

  CBehaviorEventFile eventFile_;
};
