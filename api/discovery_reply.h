// The two discovery replies: "/v3/getInfo" over HTTP and stage 101 over the
// platform TCP connection. Both read the reply into a scratch copy of the
// platform record and put the lists they touch into the record only when
// they return true, so a failed attempt leaves nothing half-filled behind.
#pragma once

#include <string>

#include "platform/mfc/cstring.h"

// `reply` is UTF-8. `code` receives the reply's "code" (empty when it has
// none); a code other than "00000", a reply that is not a JSON object and a
// missing required list give false.
bool ParseGetInfoReply(const std::string& reply, CString& code);
bool ParseStage101Reply(const std::string& reply, CString& code);

// Form-URL decoding of the disclaimer: "+" is a space, "%" and two hex
// digits that byte; any other "%" is dropped. The bytes are read as UTF-8,
// with U+FFFD for what is not.
CString DecodeFormText(const std::string& text);
