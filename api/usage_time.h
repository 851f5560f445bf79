// Usage-time reports: one period (start and end) per report, over HTTP
// ("%s/v1/useTimeLog") or as api 127 on the member-centre connection. A
// report that was not delivered is kept in UpdateNote.ini [UseTime]
// PostJson and sent again, byte for byte, until a sender empties it. The
// timers that decide when to report are the caller's; reporting is silent.
#pragma once

#include <string>

#include "platform/mfc/cstring.h"

// [UseTime] `key` of UpdateNote.ini ("LoginTime", "EndTime", "PostJson").
CString ReadUseTimeNote(const char16_t* key);
void WriteUseTimeNote(const CString& value, const char16_t* key);

// 1 delivered, 0 not. The body is `keptBody` when it is non-empty (sdt and
// edt are then ignored), else a new report of the period. Delivered:
// PostJson emptied; not delivered: PostJson = the body sent. Without a
// platform URL nothing is sent and nothing written.
int HTTPSendUseTimeLog(const CString& sdt, const CString& edt, const CString& keptBody);
// The same on the member-centre manager; a transport failure (no manager,
// no reply) gives 0 and leaves PostJson as it was.
int TCPSendUseTimeLog(const CString& sdt, const CString& edt, const CString& keptBody);

// Delivered: a reply object without a text "code", or with "00000". Not
// JSON, not an object, or another code: not delivered.
bool ParseUseTimeReply(const std::string& reply);
