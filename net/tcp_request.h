// One message of the platform TCP protocol as the managers queue it, the
// outcome handed back to a waiting caller, and the send-and-wait call every
// platform request goes through.
#pragma once

#include <cstdint>

#include "platform/mfc/cstring.h"

class CVRFSocketManager;

// Message types.
enum : std::int32_t {
  kTcpMessageRequest = 0,  // the reply is kept for a waiting caller
  kTcpMessageNoReply = 1,  // the reply is read and dropped (heartbeat)
  kTcpMessageClose = 2,    // ends the current session or the no-retry hold
};

// Outcome codes in SVRFTCPReplyInfo::code.
enum : std::int32_t {
  kTcpReplyOk = 0,
  kTcpConnectError = 1,   // no manager, no connection, or it ended first
  kTcpSendFailed = 2,
  kTcpReceiveFailed = 3,
  kTcpDecryptFailed = 4,
  kTcpEncryptFailed = 5,
  kTcpBadMagic = 7,
  kTcpNoReply = 9,        // nothing within the wait (200 x 100 ms)
  kTcpNoRetry = 10,       // refused during the no-retry hold
  kTcpNoSocket = -1,
};

struct SVRFTCPRequestInfo {
  std::int32_t type = kTcpMessageRequest;
  std::int32_t sequence = 0;   // given by PostMessage
  std::uint8_t reserved = 0;
  std::uint8_t encoding = 3;   // 3: AES-256-ECB under the session key
  std::int32_t api = 0;
  std::uint16_t version = 0;
  CString text;                // JSON body
};

struct SVRFTCPReplyInfo {
  std::int32_t code = kTcpReplyOk;
  std::int32_t sequence = 0;
  CString text;
};

// Posts `request` and waits for its reply (at most 200 polls of 100 ms).
// True when a reply record came back; `reply.code` tells the outcome. No
// manager: false with code 1 and nothing posted. A manager that has been
// stopped answers at once with code 1.
bool TCPRequestAndWait(CVRFSocketManager* manager, const SVRFTCPRequestInfo& request,
                       SVRFTCPReplyInfo& reply);
