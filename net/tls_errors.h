// The Schannel and CryptoAPI codes the TLS socket reports as its last
// error, so that log lines read as they did with Schannel.
#pragma once

#include "platform/base/wintypes.h"

#define SEC_E_OK 0x00000000u
#define SEC_E_INTERNAL_ERROR 0x80090304u
#define SEC_E_MESSAGE_ALTERED 0x8009030Fu
#define SEC_E_WRONG_PRINCIPAL 0x80090322u
#define SEC_E_UNTRUSTED_ROOT 0x80090325u
#define SEC_E_ILLEGAL_MESSAGE 0x80090326u
#define SEC_E_CERT_EXPIRED 0x80090328u
#define SEC_E_DECRYPT_FAILURE 0x80090330u
#define CERT_E_EXPIRED 0x800B0101u
#define CERT_E_UNTRUSTEDROOT 0x800B0109u
#define CERT_E_CHAINING 0x800B010Au
#define CERT_E_CN_NO_MATCH 0x800B010Fu
#define CRYPT_E_REVOKED 0x80092010u
#define CRYPT_E_NO_REVOCATION_CHECK 0x80092012u
#define CRYPT_E_REVOCATION_OFFLINE 0x80092013u
