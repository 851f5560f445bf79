// Server certificates of web pages beyond the system's trust store: the
// certificate authority the program's own TLS clients trust as well, named
// in the program folder's
//
//   SYS\SET\SystemSetting.ini
//     [TLS]
//     EXTRA_CA_FILE=<PEM file with one or more CA certificates>
//     CRL_FILE=<PEM file with one or more CRLs>
//
// (absolute, or relative to the program folder). WebKit checks a server
// against the system's store only. So while an extra CA is configured, the
// https server of every navigation is reached first over a connection of
// our own (a server may change its certificate at any time); a certificate
// the system refuses is verified here with the same rule as the program's
// other TLS clients (the system store plus the extra CA, the server's name or
// address, the CRL file's revocations: a chain member without a CRL passes
// with one warning per process, a CRL file that cannot be read refuses),
// and when that accepts it, the engine is told to accept that certificate
// for that host. Then the engine goes on; it refuses what was not accepted
// and the load fails. Nothing is ever accepted without verification.
// Internal to the web module; UI thread only.
#pragma once

typedef struct _GTlsCertificate GTlsCertificate;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitPolicyDecision WebKitPolicyDecision;

namespace platform::web {

// A certificate error fails the load of `view` (WebKit's own default, made
// explicit so that no other default can turn it into a warning).
void RefuseCertificateErrors(WebKitWebView* view);

// For a navigation the host allowed: false when nothing needs checking (not
// https, or no extra CA configured), and the caller uses `decision` now.
// True when the check took `decision` over; it uses it once the server was
// reached (or could not be), or ignores it when `view` is gone by then.
bool UseAfterServerCheck(WebKitWebView* view, const char* uri, WebKitPolicyDecision* decision);

// True when `certificate` (the server's leaf, linked to the issuers it
// sent) verifies for the host of `uri` under the rule above. False, with a
// log line, otherwise, and at once when no extra CA file is configured:
// then the engine's own refusal stands.
bool VerifiesWithProgramTrust(const char* uri, GTlsCertificate* certificate);

}  // namespace platform::web
