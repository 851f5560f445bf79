// The record of who made the cached api-139 reply (USER\SET\139u.ini).
// It never holds the password or anything it can be recovered from: one
// JSON object with the record version, the account, a PBKDF2-HMAC-SHA256
// iteration count, a 16-byte random salt and the derived bytes of the
// password digest that the login sends. A login that keeps only that
// digest can therefore be checked too. Stored through the reply cache
// (encrypted, owner-only).
#pragma once

#include "platform/mfc/cstring.h"

inline constexpr const char16_t* kCredentialFile = u"139u.ini";

// Writes the record for this account and password digest.
void SaveLoginCredential(const CString& account, const CString& passwordDigest);
// True when 139u.ini is a record of this account and password digest
// (compared in constant time). A file of another form (the older account
// and password joined in clear) is deleted with a log line and never
// matches.
bool LoginCredentialMatches(const CString& account, const CString& passwordDigest);
