// Reply caches in USER\SET: the last good reply of a stage, encrypted with
// the string cipher and Base64 encoded, one file per api ("139.ini", and
// "139u.ini" with the account that made it). They hold tokens and
// credentials, so they are written owner-only (0600), and replaced whole
// (a new file is renamed over the old one).
#pragma once

#include "platform/mfc/cstring.h"

// Nothing is written when the file or its folder cannot be made or the
// cipher key is missing; the failure is logged.
void SaveStageCache(const CString& reply, const CString& name);
// The cached text, or empty when the file is missing or does not decrypt to
// text (a corrupt file is logged and ignored).
CString LoadStageCache(const CString& name);
