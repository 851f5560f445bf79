// The content downloads of the update stages on the platform connection:
// announcements (api 214 and 228), TV channels (235) and the reply of the
// warrant presets (222). Their results land in the platform record; none
// of them can stop the start-up, and they keep no reply cache.
#pragma once

#include <string>

#include "platform/mfc/cstring.h"

int TCPGetAnnouncement1(CString& code, CString& errorText);
int TCPGetAnnouncement2(CString& code, CString& errorText);
int TCPGetTVChannel(CString& code);

bool ParseAnnouncement1Reply(const std::string& reply, CString& code);
// Takes the announcements not yet shown: p "3" once ever (ids kept in
// User_Instructions.ini [Announcement] ReadIDList as ",12,40"), p "1" on
// the first start of a day (LoginDate), others always; then orders the
// list newest first by sdt.
bool ParseAnnouncement2Reply(const std::string& reply);
bool ParseTVChannelReply(const std::string& reply, CString& code);
// Replaces the preset version first; `text` receives the code, or the
// message of a refusal.
bool ParseWarrantPresetList(const std::string& reply, CString& text);

// User_Instructions.ini [Announcement] `key`, read whole.
void ReadAnnouncementNote(CString& text, const CString& key);
// Appends "," and the id to [Announcement] `key`.
void WriteAnnouncementNote(const CString& id, const CString& key);
