// The hand-over from a second instance of the program to the first: the
// second writes an InstanceRecord into a named shared mapping and broadcasts
// the framework's registered message (DuiSystem::SendToOtherInstance); the
// first instance's main dialog copies the record out and hands it to every
// handler (CDlgBase::OnApplicationMessage).
//
// The record's layout is shared with other builds of the program: 20,884
// bytes, little-endian, UTF-16 texts ending with a zero character.
//
// A second start that finds no running instance taking its record names
// the one that runs from the running instance's card (PublishRunningInstance).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "platform/base/wintypes.h"
#include "platform/mfc/cstring.h"

inline constexpr char16_t kDuiApplicationMessageName[] = u"##DUIFRAME_APPLICATION##";
inline constexpr char16_t kDuiInstanceMappingName[] = u"DF034858-1608-4147-0604-4A0CD86F6C9F";
// The mapping's size; only the record at its start is used.
inline constexpr DWORD kDuiInstanceMappingSize = 41768;
// What the sender puts in the record's control id.
inline constexpr UINT kDuiInstanceControlId = 100;
// A hung first instance is skipped after this long.
inline constexpr UINT kDuiInstanceBroadcastTimeoutMs = 200;

struct InstanceRecord {
  char16_t szAppName[128];
  std::uint32_t uID;
  char16_t szCtrlName[64];
  std::uint32_t uMsg;
  std::uint32_t wParam;
  std::uint32_t lParam;
  char16_t szCommandLine[10240];
  std::uint32_t uReserved;
};
static_assert(offsetof(InstanceRecord, uID) == 256);
static_assert(offsetof(InstanceRecord, szCtrlName) == 260);
static_assert(offsetof(InstanceRecord, uMsg) == 388);
static_assert(offsetof(InstanceRecord, wParam) == 392);
static_assert(offsetof(InstanceRecord, lParam) == 396);
static_assert(offsetof(InstanceRecord, szCommandLine) == 400);
static_assert(offsetof(InstanceRecord, uReserved) == 20880);
static_assert(sizeof(InstanceRecord) == 20884);

// The number of "##DUIFRAME_APPLICATION##", registered on the first call.
UINT GetDuiApplicationMessage();

// A zeroed record with the sender's values. A name longer than 127
// characters or a command line longer than 10,239 is cut there, and the cut
// is logged.
void FillInstanceRecord(InstanceRecord& record, LPCWSTR appName, UINT message, UINT wParam, UINT lParam,
                        LPCWSTR commandLine);

// The record held in shared bytes, copied out. Any process of the user can
// write the mapping, so each text is read only within its field: one
// without a closing zero is cut at the field's end.
void CopyInstanceRecord(const void* shared, InstanceRecord& record);

// Hands the record over as DuiSystem::SendToOtherInstance does, again while
// no window of the user's takes it (the first instance's main dialog
// answers 1), until one does or `limit` passes: a first instance that is
// starting has no dialog to take it yet, and one that is busy answers
// later. One whose display does not answer leaves it (see
// CDlgBase::OnApplicationMessage). True once taken; false when the record
// cannot be opened or nobody took it within `limit`.
bool HandOverToRunningInstance(UINT message, int appId, LPARAM value, LPCWSTR appName, LPCWSTR commandLine,
                               std::chrono::milliseconds limit);

// The running instance's card: the process that runs as the first instance
// of `appName`, and the display its windows show on (empty: none), in a
// named mapping of its own ("DuiRunningInstance." and the name) that lives
// while the instance keeps the returned handle open; null when it cannot be
// made. Any process of the user can read it.
HANDLE PublishRunningInstance(LPCWSTR appName, LPCWSTR display);

struct RunningInstance {
  DWORD processId = 0;
  CString display;
};
// The card of the running instance of `appName`; false when none is
// published (no instance runs, or it started before it could publish).
// Its text is read within its field.
bool ReadRunningInstance(LPCWSTR appName, RunningInstance& out);
