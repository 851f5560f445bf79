// The hand-over from a second instance of the program to the first: the
// second writes an InstanceRecord into a named shared mapping and broadcasts
// the framework's registered message (DuiSystem::SendToOtherInstance); the
// first instance's main dialog copies the record out and hands it to every
// handler (CDlgBase::OnApplicationMessage).
//
// The record's layout is shared with other builds of the program: 20,884
// bytes, little-endian, UTF-16 texts ending with a zero character.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/base/wintypes.h"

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
