/*
 * Builds JSON events by string concatenation and hands them over as message tails. A recorder
 * checks the switch, asks the installed source for the time and passes the finished text to
 * AddEvent, which feeds both the send list and the event file. Panel names containing "panel" take
 * another path: their context waits in a map until TakePendingPanelBatch is given a time. The list
 * and the map have separate locks, and no function here holds both.
 */
#include "foundation/behavior_analysis.h"

#include <rapidjson/document.h>

#include <string>
#include <utility>

#include "foundation/app_log.h"
#include "foundation/json_text.h"
#include "platform/base/codepage.h"
#include "platform/base/paths.h"
#include "platform/base/utf.h"

namespace {

constexpr const char16_t* kRecordingSwitch = u"behavioranalysis";

CString Quoted(const CString& text) { return u"\"" + EscapeJsonText(text) + u"\""; }

// Tells whether the text can stand unquoted inside an event. The parsed document is thrown away;
// only the parse result counts.
bool IsJsonValue(const CString& text) {
  const std::string utf8 =
      platform::Utf16ToUtf8(std::u16string_view(text.GetString(), text.GetLength()));
  rapidjson::Document document;
  ParseJsonText(document, utf8);
  return !document.HasParseError();
}

// The time goes into the JSON unquoted, so an empty text would leave "time": without a value and
// break the whole batch.
bool IsUsableTime(const CString& time) { return !time.IsEmpty() && time != u"0"; }

}  // namespace

namespace {

std::mutex g_timeSourceMutex;
MainWindowTimeSource g_timeSource;

}  // namespace

void SetMainWindowTimeSource(MainWindowTimeSource source) {
  std::lock_guard lock(g_timeSourceMutex);
  g_timeSource = std::move(source);
}

bool QueryMainWindowTime(std::int64_t& seconds) {
  MainWindowTimeSource source;
  {
    // The source is copied under the lock and called after it is released, so a source may itself
    // install another without deadlock. A replaced source can therefore still be running just
    // after SetMainWindowTimeSource returns.
    std::lock_guard lock(g_timeSourceMutex);
    source = g_timeSource;
  }
  std::int64_t value = 0;
  if (!source || !source(value)) return false;
  seconds = value;
  return true;
}

void CBehaviorAnalysis::SetSwitchSet(const SwitchSet* switches) { switches_ = switches; }

bool CBehaviorAnalysis::IsRecording() const {
  // Loaded once, so that the null test and the lookup use the same pointer even if SetSwitchSet
  // runs in between.
  const SwitchSet* switches = switches_.load();
  return switches != nullptr && IsSwitchOn(*switches, kRecordingSwitch);
}

CString CBehaviorAnalysis::GetCurrentTimeText() const {
  std::int64_t seconds = 0;
  if (!QueryMainWindowTime(seconds)) return CString();
  const std::string digits = std::to_string(seconds);
  return CString(std::u16string(digits.begin(), digits.end()));
}

std::string CBehaviorAnalysis::ToAnsi(const CString& text) {
  return platform::WideToAnsi(std::u16string_view(text.GetString(), text.GetLength()));
}

void CBehaviorAnalysis::RecordWindowEvent(const CString& text) {
  if (!IsRecording() || text.IsEmpty()) return;
  const CString wnd = text.Left(1);
  CString key, extra;
  const int comma = text.Find(u',');
  if (comma < 0) {
    key = text.Mid(1);
  } else {
    // For "1pc_v1205,2330" the comma is at index 9, so the key is the 8 characters from index 1,
    // "pc_v1205", and the extra is "2330".
    key = text.Mid(1, comma - 1);
    extra = text.Mid(comma + 1);
  }
  const CString time = GetCurrentTimeText();
  if (!IsUsableTime(time)) return;
  CString event = u"{\"wnd\":" + Quoted(wnd) + u",\"key\":" + Quoted(key) + u",\"time\":" + time;
  if (!extra.IsEmpty()) event += u",\"extra\":" + Quoted(extra);
  event += u"}";
  AddEvent(event);
}

void CBehaviorAnalysis::RecordPanelEvent(const BAPanelEvent* record) {
  if (record == nullptr || !IsRecording()) return;
  const CString context = GetPanelContext(*record);
  // Tested before the time is asked for: a pending panel is kept even when the main window gives
  // no time, since its time is supplied when it is taken.
  if (record->name.Find(u"panel") >= 0) {
    std::lock_guard lock(panelMutex_);
    m_mapPageEvents[record->name] = context;
    return;
  }
  const CString time = GetCurrentTimeText();
  if (!IsUsableTime(time)) return;
  const CString& name = record->name;
  CString event;
  // The empty test must come first, because name[0] is read right after it. Only names starting
  // with 0 or 1 are split into "wnd" and "key", and only these carry the group as "ge".
  if (name.IsEmpty() || (name[0] != u'0' && name[0] != u'1')) {
    event = u"{\"key\":" + Quoted(name) + u",\"time\":" + time;
  } else {
    event = u"{\"wnd\":" + Quoted(name.Left(1)) + u",\"key\":" + Quoted(name.Mid(1)) +
            u",\"time\":" + time;
    if (!record->group.IsEmpty()) event += u",\"ge\":" + Quoted(record->group);
  }
  // An empty context leaves "extra" out rather than writing "extra":}.
  if (!context.IsEmpty()) event += u",\"extra\":" + context;
  event += u"}";
  AddEvent(event);
}

void CBehaviorAnalysis::RecordSplitPageEvent(const CString& title, const CString& file, int code,
                                             const CString& panelName) {
  if (title.IsEmpty() || (code != 4 && code != 5)) return;
  BAPanelEvent record;
  // The chosen name then goes through the usual rules of RecordPanelEvent, so one containing
  // "panel" becomes a pending panel instead of an event.
  record.name = code == 5 ? title : panelName;
  record.trigger.Format(u"%d", code);
  record.layout = file;
  RecordPanelEvent(&record);
}

CString CBehaviorAnalysis::GetPanelContext(const BAPanelEvent& record) {
  CString members;
  // Values arrive already in JSON form, quoted or not, and the comma is written only once a member
  // precedes, so any subset of members gives a valid object.
  auto add = [&members](const char16_t* name, const CString& value) {
    if (!members.IsEmpty()) members += u",";
    members += CString(u"\"") + name + u"\":" + value;
  };
  if (!record.stockId.IsEmpty()) add(u"stk_id", Quoted(record.stockId));
  if (!record.categoryId.IsEmpty()) add(u"catid", Quoted(record.categoryId));
  if (!record.trigger.IsEmpty()) add(u"trigger", Quoted(record.trigger));
  if (!record.layout.IsEmpty()) add(u"layout", Quoted(record.layout));
  if (!record.panel.IsEmpty())
    add(u"panel", IsJsonValue(record.panel) ? record.panel : Quoted(record.panel));
  if (members.IsEmpty()) return CString();
  return u"{" + members + u"}";
}

void CBehaviorAnalysis::AddEvent(const CString& event) {
  bool filledUp = false;
  {
    std::lock_guard lock(eventsMutex_);
    if (m_listEvents.size() < kMaxQueuedEvents) {
      m_listEvents.push_back(event);
    } else {
      // True only for the first drop since the last batch was taken, so a list that stays full
      // logs one warning rather than one per event.
      filledUp = droppedSinceTaken_ == 0;
      ++droppedSinceTaken_;
      ++droppedTotal_;
    }
    // Appended whether or not the list had room, and still under the events lock, so that the file
    // keeps the order in which concurrent recorders reached the list.
    eventFile_.Append(ToAnsi(event));
  }
  // Logged after the lock is released, so that a wait in the log does not hold up other users of
  // the list.
  if (filledUp)
    Log_format(2, u"analytics: the event list is full (%d events); new events are not sent until the telemetry session takes them",
               static_cast<int>(kMaxQueuedEvents));
}

CString CBehaviorAnalysis::TakeEventBatch() {
  CString batch;
  std::uint64_t dropped = 0;
  {
    std::lock_guard lock(eventsMutex_);
    if (m_listEvents.empty()) return CString();
    batch = u",\"log\":{\"events\":[";
    constexpr int kClosing = 3;  // ]}}
    std::size_t taken = 0;
    while (!m_listEvents.empty() && taken < kMaxBatchEvents) {
      const CString& next = m_listEvents.front();
      // The length the batch would have with this event, its comma and the closing brackets. After
      // the 18-character opening and one event of 100, a second of 100 gives 118 + 1 + 100 + 3 =
      // 222.
      const int grown = batch.GetLength() + (taken > 0 ? 1 : 0) + next.GetLength() + kClosing;
      // The first event goes however long it is: it could never be sent
      // otherwise.
      if (taken > 0 && static_cast<std::size_t>(grown) > kMaxBatchChars) break;
      if (taken > 0) batch += u",";
      batch += next;
      // `next` refers to the front element, so it must be copied into the batch before this
      // removes it.
      m_listEvents.pop_front();
      ++taken;
    }
    // Closes the array, the "log" object and the outer message whose own brace the caller removed.
    batch += u"]}}";
    dropped = std::exchange(droppedSinceTaken_, 0);
  }
  if (dropped > 0)
    Log_format(2, u"analytics: %I64u events were not sent, the event list was full (%d events)",
               static_cast<unsigned long long>(dropped), static_cast<int>(kMaxQueuedEvents));
  return batch;
}

CString CBehaviorAnalysis::TakePendingPanelBatch(const CString& timeText) {
  if (!IsUsableTime(timeText)) return CString();
  std::lock_guard lock(panelMutex_);
  // Two or more pending panels are left in place, and later calls return empty too, as nothing
  // else here removes them.
  if (m_mapPageEvents.size() != 1) return CString();
  const auto& [name, context] = *m_mapPageEvents.begin();
  CString event = u"{\"key\":" + Quoted(name) + u",\"time\":" + timeText;
  if (!context.IsEmpty()) event += u",\"extra\":" + context;
  event += u"}";
  // `name` and `context` refer into the map, so the event must be complete before the map is
  // cleared.
  m_mapPageEvents.clear();
  return u",\"log\":{\"events\":[" + event + u"]}}";
}

std::map<CString, CString> CBehaviorAnalysis::GetPendingPanels() const {
  std::lock_guard lock(panelMutex_);
  return m_mapPageEvents;
}

std::size_t CBehaviorAnalysis::EventCount() const {
  std::lock_guard lock(eventsMutex_);
  return m_listEvents.size();
}

std::uint64_t CBehaviorAnalysis::DroppedEventCount() const {
  std::lock_guard lock(eventsMutex_);
  return droppedTotal_;
}

bool CBehaviorAnalysis::OpenEventFile(const CString& windowsPath) {
  return eventFile_.Open(
      platform::ToLinuxPath(std::u16string_view(windowsPath.GetString(), windowsPath.GetLength())));
}

void CBehaviorAnalysis::CloseEventFile() { eventFile_.Close(); }

bool CBehaviorAnalysis::IsEventFileOpen() const { return eventFile_.IsOpen(); }

void CBehaviorAnalysis::FlushEventFile() { eventFile_.Flush(); }

// Goes straight to the file: neither the recording switch nor the send list is involved.
void CBehaviorAnalysis::AppendEventToFile(const std::string& ansiBytes) {
  eventFile_.Append(ansiBytes);
}
