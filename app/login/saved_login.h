// The saved login, USER\SET\VRKLogin.ini [LOGIN] under the program folder:
// LOGIN_WAY ("0" password, "1" SMS code, "-1" device), LOGIN_MACC (the
// account) and LOGIN_MACC_MM (the secret), each enciphered with the string
// cipher; LOGIN_ID and LOGIN_ID_PWD are the older keys, read only.
//
// A password login never keeps the password: LOGIN_MACC_MM holds the digest
// the login request sends (HashPassword), enciphered and marked with
// kDigestMark in front, so that it is told apart from the older form (the
// enciphered password itself). An older value is read once; the next
// successful login writes the new form. The file is owner-only and written
// only after a successful login (and when older keys are moved).
#pragma once

#include "platform/mfc/cstring.h"

// Login ways.
enum : int { kLoginWayPassword = 0, kLoginWaySms = 1, kLoginWayDevice = -1 };

inline constexpr const char16_t* kDigestMark = u"D1:";

struct SavedLogin {
  CString way;      // LOGIN_WAY as stored (empty when missing)
  CString account;  // deciphered
  CString secret;   // deciphered: password (older form), digest, code or device id
  bool secretIsDigest = false;
};

CString SavedLoginPath();
// Moves LOGIN_ID / LOGIN_ID_PWD to LOGIN_MACC / LOGIN_MACC_MM (as stored),
// only when LOGIN_ID is not empty; the older keys are gone afterwards. The
// new keys are written before the older ones are removed, so a move cut
// short is done again at the next start.
void MigrateLoginSettings();
SavedLogin LoadLoginSettings();
// After a successful login: LOGIN_WAY always, LOGIN_MACC and LOGIN_MACC_MM
// when not empty. A password login's secret (unless it already is the
// digest) is replaced by its digest. False when the file could not be
// written (logged).
bool SaveLoginSettings(int way, const CString& account, const CString& secret, bool secretIsDigest);

// SystemSetting.ini [SYS] VERIFY_TIMER in milliseconds; 0 when missing.
int ReadVerifyInterval();
