// Server addresses in logs show only their first label and port.
#pragma once

#include "platform/mfc/cstring.h"

// Host names and URLs: a scheme stays; from the first "." up to the last
// ":" (or the end) everything but "." becomes "*"; a host without "." stays.
// IPv4 addresses: the digits before the second "." become "*".
CString MaskAddressForLog(const CString& address);

// Server addresses shown to the user (the connection record): walking from
// the start, every character up to the second "." becomes "*" except the
// first "."; the second "." and what follows stay. A text with fewer than
// two dots is masked to its end, port included.
CString MaskAddressToSecondDot(const CString& address);
