// The server lists of the platform record beyond one discovery reply: the
// copy kept in SYS\SET\SBKIP.ini for the next start, the local overrides of
// SYS\SET\VRF.ini, the built-in news URL and the choice of the platform TCP
// server the platform manager starts with.
//
// All of it runs on the start-up thread, one call at a time; the record
// itself has no lock.
#pragma once

#include <cstdint>

#include "foundation/vrf_record.h"
#include "platform/mfc/cstring.h"

namespace VRF {
using ServerList = CArray<_ip_port, const _ip_port&>;
using TextList = CArray<CString, const CString&>;
}  // namespace VRF

// The process's platform record.
VRF::_VRF& PlatformRecord();

// SBKIP.ini [VRF]: tf1 = the platform URL list, hrx1 = the platform TCP
// server list ("%s:%i;%i"), each joined with "," and encrypted; tf and hrx
// (the older plain form) are written empty. The URL list entries lose
// their ";sl" part here.
void WriteSBKIPServers();
// Appends the lists of SBKIP.ini (tf1/hrx1, or tf/hrx when those are
// empty) to the record. An entry already in its list is not added again,
// so the file does not grow from run to run; malformed server entries are
// left out.
void ReadSBKIPServers();

// VRF.ini [SYS] overrides as stage 101 applies them; false (and nothing
// done) when VRF.ini does not exist.
bool LoadServerListFromIni();
// The overrides as HTTP discovery applies them.
void ApplyHttpServerOverrides();

// Appends the built-in news URL to the news URL list.
void GetDefaultNewsHost();

// Chooses the platform TCP server of this run: the entry of the platform
// TCP server list at the number of earlier calls (the built-in hosts,
// shuffled once per run, stand in for an empty list), unless VRF.ini names
// one (HRX, HRXOfficial wins), which is also appended to the list.
void SelectVRFServerAddress();

// The seed of this run's random choices: the injected one, else `fallback`.
std::uint32_t DiscoverySeed(std::uint32_t fallback);

// The platform URL at the current server index. False, with a log line,
// when the index lies outside the list: the caller's transfer fails.
bool GetCurrentPlatformUrl(CString& url);

// "host:port" with the ":" found from `searchFrom` on, not as the last
// character, after a non-empty host, and a port from 1 to 65535.
bool ParseHostPort(const CString& text, int searchFrom, CString& host, int& port);
// The decimal number at the start of `text` (after blanks), as _wtoi reads
// it: 0 without digits, capped instead of overflowing.
int DecimalPrefix(const CString& text);
// Appends `server` unless an entry with the same host, port and sl is there.
void AddServerOnce(VRF::ServerList& list, const VRF::_ip_port& server);
