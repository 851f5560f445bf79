#include "dui/core/single_instance.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>

#include "dui/core/dlg_base.h"
#include "dui/core/dui_system.h"
#include "platform/base/handles.h"
#include "platform/user/backend.h"
#include "platform/user/user.h"

namespace {

// Copies at most `capacity - 1` characters, stopping at a zero; the rest of
// the field stays zero. Returns whether the text was cut.
bool CopyText(char16_t* field, size_t capacity, const char16_t* text) {
  if (!text) return false;
  size_t n = 0;
  while (text[n] && n < capacity - 1) {
    field[n] = text[n];
    ++n;
  }
  return text[n] != 0;
}

// Windows' mapping of a paging-file section, closed with the scope.
struct SharedView {
  HANDLE mapping = nullptr;
  void* view = nullptr;
  ~SharedView() {
    if (view) UnmapViewOfFile(view);
    if (mapping) CloseHandle(mapping);
  }
  bool Open() {
    mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kDuiInstanceMappingSize,
                                 kDuiInstanceMappingName);
    if (!mapping) return false;
    // A mapping of that name made smaller elsewhere cannot hold the record.
    view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(InstanceRecord));
    return view != nullptr;
  }
};

// A record not taken is broadcast again this often while the hand-over
// waits: each broadcast waits for every window's answer up to its own
// time-out, so this only paces the tries made while the first instance has
// no window at all.
constexpr auto kHandOverRetryPause = std::chrono::milliseconds(250);

// Writes the record into the opened mapping and broadcasts it once; the
// broadcast's result (see SendMessageTimeoutW): 1 when the first
// instance's main dialog took it.
DWORD_PTR BroadcastRecord(SharedView& shared, UINT message, int appId, LPARAM value, LPCWSTR appName,
                          LPCWSTR commandLine) {
  auto record = std::make_unique<InstanceRecord>();
  FillInstanceRecord(*record, appName, message, static_cast<UINT>(appId), static_cast<UINT>(value), commandLine);
  std::memcpy(shared.view, record.get(), sizeof(InstanceRecord));
  DWORD_PTR result = 0;
  SendMessageTimeoutW(HWND_BROADCAST, GetDuiApplicationMessage(), static_cast<WPARAM>(appId), 0,
                      SMTO_BLOCK | SMTO_ABORTIFHUNG, kDuiInstanceBroadcastTimeoutMs, &result);
  return result;
}

// The running instance's card, little-endian, in its own named mapping.
struct InstanceCard {
  std::uint32_t processId;
  std::uint32_t reserved;
  char16_t display[256];
};

std::u16string CardMappingName(LPCWSTR appName) {
  return std::u16string(u"DuiRunningInstance.") + (appName ? appName : u"");
}

}  // namespace

UINT GetDuiApplicationMessage() {
  static const UINT message = RegisterWindowMessageW(kDuiApplicationMessageName);
  return message;
}

void FillInstanceRecord(InstanceRecord& record, LPCWSTR appName, UINT message, UINT wParam, UINT lParam,
                        LPCWSTR commandLine) {
  std::memset(&record, 0, sizeof record);
  if (CopyText(record.szAppName, std::size(record.szAppName), appName))
    DuiSystem::LogEvent(4, u"SendToOtherInstance: the application name is cut at %d characters",
                        static_cast<int>(std::size(record.szAppName) - 1));
  record.uID = kDuiInstanceControlId;
  record.uMsg = message;
  record.wParam = wParam;
  record.lParam = lParam;
  if (CopyText(record.szCommandLine, std::size(record.szCommandLine), commandLine))
    DuiSystem::LogEvent(4, u"SendToOtherInstance: the command line is cut at %d characters",
                        static_cast<int>(std::size(record.szCommandLine) - 1));
}

void CopyInstanceRecord(const void* shared, InstanceRecord& record) {
  std::memcpy(&record, shared, sizeof record);
  record.szAppName[std::size(record.szAppName) - 1] = 0;
  record.szCtrlName[std::size(record.szCtrlName) - 1] = 0;
  record.szCommandLine[std::size(record.szCommandLine) - 1] = 0;
}

BOOL DuiSystem::SendToOtherInstance(UINT message, int appId, LPARAM value, LPCWSTR appName, LPCWSTR commandLine) {
  SharedView shared;
  if (!shared.Open()) {
    LogEvent(4, u"SendToOtherInstance: the shared record cannot be opened");
    return FALSE;
  }
  BroadcastRecord(shared, message, appId, value, appName, commandLine);
  return TRUE;
}

bool HandOverToRunningInstance(UINT message, int appId, LPARAM value, LPCWSTR appName, LPCWSTR commandLine,
                               std::chrono::milliseconds limit) {
  SharedView shared;
  if (!shared.Open()) {
    DuiSystem::LogEvent(4, u"SendToOtherInstance: the shared record cannot be opened");
    return false;
  }
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (BroadcastRecord(shared, message, appId, value, appName, commandLine) != 0) return true;
    const auto now = std::chrono::steady_clock::now();
    if (now >= end) return false;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kHandOverRetryPause, end - now));
  }
}

HANDLE PublishRunningInstance(LPCWSTR appName, LPCWSTR display) {
  const std::u16string name = CardMappingName(appName);
  HANDLE mapping =
      CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(InstanceCard), name.c_str());
  if (!mapping) return nullptr;
  void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(InstanceCard));
  if (!view) {
    CloseHandle(mapping);
    return nullptr;
  }
  InstanceCard card{};
  card.processId = GetCurrentProcessId();
  CopyText(card.display, std::size(card.display), display);
  std::memcpy(view, &card, sizeof card);
  UnmapViewOfFile(view);
  return mapping;
}

bool ReadRunningInstance(LPCWSTR appName, RunningInstance& out) {
  const std::u16string name = CardMappingName(appName);
  HANDLE mapping = OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str());
  if (!mapping) return false;
  const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, sizeof(InstanceCard));
  if (!view) {
    CloseHandle(mapping);
    return false;
  }
  InstanceCard card;
  std::memcpy(&card, view, sizeof card);
  UnmapViewOfFile(view);
  CloseHandle(mapping);
  card.display[std::size(card.display) - 1] = 0;
  out.processId = card.processId;
  out.display = card.display;
  return true;
}

LRESULT CDlgBase::OnApplicationMessage(WPARAM wParam, LPARAM) {
  DuiSystem* dui = DuiSystem::GetInstancePtr();
  if (!dui || dui->GetDuiDialogAt(0) != this) return 0;
  if (wParam != static_cast<WPARAM>(static_cast<UINT>(dui->GetAppId()))) return 0;
  auto record = std::make_unique<InstanceRecord>();
  {
    SharedView shared;
    if (!shared.Open()) return 0;
    CopyInstanceRecord(shared.view, *record);
  }
  if (dui->GetConfig(u"appMutex") != CString(record->szAppName)) return 0;
  // With its display stopped this instance could bring nothing to the
  // front, and the sender would end showing nothing anywhere: it leaves the
  // record, and the sender says where this instance runs.
  if (!platform::Backend().DisplayAnswers()) return 0;
  // Taken: the sender learns it now, whatever the handlers do with their
  // copy (a box for an argument runs its own loop), and does not hand the
  // same record over again as one nobody took.
  if (InSendMessage()) ReplyMessage(1);
  dui->CallDuiHandler(record->uID, CString(record->szCtrlName), record->uMsg, record->wParam,
                      reinterpret_cast<LPARAM>(record.get()));
  return 1;
}
