// The member requests of the member-centre connection (CKESTOTcpManager):
// account login (api 139), SMS code request and check (102, 142), member
// login by mobile number or hardware identity (140) and the key login
// (141). Each sends one body with TCPRequestAndWait, parses the reply and,
// when it is accepted, stores the member values (mem, tokens, uid,
// authority map, portfolio count) in the platform record. A reply that is
// refused or cut short leaves the record as it was.
//
// Logins 139 and 140 keep their last accepted reply in USER\SET (139.ini,
// 140.ini) beside who made it (139u.ini, 140u.ini), so that a later start
// can go on without the server when it answers "80001" or the connection
// is in its no-retry hold. 139u.ini never holds the password: it holds a
// salted PBKDF2 record of the password digest (credential_cache.h).
//
// The requests block their caller for up to the wait of TCPRequestAndWait.
// Messages are in-out texts the caller shows; transport codes are the
// reply's code exactly as TCPRequestAndWait left it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/mfc/cstring.h"

// Base64 of the SHA-512 digest of the password in the thread's ANSI code
// page (950; characters outside it become "?"): 88 characters ending "==".
CString HashPassword(const CString& password);
// "ak" of the key login: MD5 (32 lower-case hex digits) of kid followed by
// the last four characters of ktime, in the ANSI code page.
CString MemberKeyLoginAk(const CString& kid, const CString& ktime);
// The hid member requests send: hardware id followed by the dash-free
// product UUID.
CString MemberHid();

bool TCPLogin(const CString& account, const CString& password, CString& message,
              std::int32_t& transportCode);
// The same login for a caller that keeps only the password digest
// (HashPassword) of an earlier login.
bool TCPLoginDigest(const CString& account, const CString& passwordDigest, CString& message,
                    std::int32_t& transportCode);
bool TCPRequestSmsCode(const CString& mobile, CString& message);
bool TCPVerifySmsCode(const CString& uid, const CString& otp, CString& message);
bool TCPMemberLoginMOB(const CString& uid, CString& message, std::int32_t& transportCode);
bool TCPMemberLoginHW(CString& message, CString& kid, CString& ktime, CString& uid,
                      std::int32_t& transportCode);
bool TCPMemberKeyLogin(CString& message, const CString& kid, const CString& ktime);

// Reply parsers (UTF-8 text). True when the reply was accepted; only then
// are the member values written to the platform record.
bool ParseLoginReply(const std::string& reply, CString& message, CString& code);
bool ParseSmsCodeReply(const std::string& reply, CString& message);
bool ParseMemberLoginReply(const std::string& reply, CString& ktime, CString& kid,
                           CString& message, CString& code);
bool ParseVerifySmsReply(const std::string& reply, CString& message);
bool ParseMemberKeyLoginReply(const std::string& reply, CString& message);

// Skip paths: the cached reply stands in when it was made by the same
// account and password (139) or the same uid (140).
bool SkipStage139(const CString& account, const CString& password);
bool SkipStage139Digest(const CString& account, const CString& passwordDigest);
bool SkipStage140MOB(const CString& uid);
bool SkipStage140HW(const CString& uid);

// Messages shown to the user.
inline constexpr const char16_t* kLoginFailed = u"登入失敗";
inline constexpr const char16_t* kSendFailed = u"發送失敗";
inline constexpr const char16_t* kLoginFailedDetail = u"登入失敗\n錯誤代碼為：%s\n錯誤訊息為：%s";
inline constexpr const char16_t* kConnectLoginFailed = u"連線登入失敗，請稍後再試。";
inline constexpr const char16_t* kConnectFailed = u"連線失敗，請稍後再試。";
