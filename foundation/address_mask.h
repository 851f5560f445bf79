// Server addresses in logs show only their first label and port.
#pragma once

#include "platform/mfc/cstring.h"

// Host names and URLs: a scheme stays; from the first "." up to the last
// ":" (or the end) everything but "." becomes "*"; a host without "." stays.
// IPv4 addresses: the digits before the second "." become "*".
CString MaskAddressForLog(const CString& address);
