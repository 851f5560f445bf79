// Debug traces of request and reply bodies must not carry secrets: the
// values of password, OTP, token and key-login members are replaced before
// a body is logged.
#pragma once

#include "platform/mfc/cstring.h"

// JSON-like text with the value of every secret member replaced by "***".
// A member is secret when its name (any case) contains "token", "password",
// "passwd" or "pwd", is "upw", "kid", "ktime" or "ak", or begins with
// "otp". String and bare (number, literal) values are masked; text that is
// not JSON passes unchanged.
CString MaskSecretsForLog(const CString& text);
