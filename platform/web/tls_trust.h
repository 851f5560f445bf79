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
//
// The engine opens a connection of its own to a page's server as soon as a
// load is asked for, while the navigation still waits for its decision, and
// the load may take over that connection. Whatever judged that connection's
// certificate before the allowance was in effect refuses the page. So a load
// the host asks for is checked before the engine gets it, and the engine goes
// on only once it has seen the allowance. A check that cannot reach the
// server within its time-out accepts nothing beyond the system's store, and
// says so in the log.
// Internal to the web module; UI thread only.
#pragma once

#include <functional>

typedef struct _GTlsCertificate GTlsCertificate;
typedef struct _WebKitWebView WebKitWebView;

namespace platform::web {

// A certificate error fails the load of `view` (WebKit's own default, made
// explicit so that no other default can turn it into a warning).
void RefuseCertificateErrors(WebKitWebView* view);

// True when the navigation to `uri` needs the server check: https, with an
// extra CA configured.
bool NeedsServerCheck(const char* uri);

// When the navigation needs it, checks the server of `uri` (see above) and
// runs `done` once, later, from the UI thread's loop: with `view` when the
// engine may go on (what the check accepted is in effect for its
// connections by then; what it did not accept, the engine refuses unless
// the system trusts it), with null when `view` is gone by then. False, and
// `done` never runs, when nothing needs checking.
using ServerChecked = std::function<void(WebKitWebView* view)>;
bool CheckServer(WebKitWebView* view, const char* uri, ServerChecked done);

// True when `certificate` (the server's leaf, linked to the issuers it
// sent) verifies for the host of `uri` under the rule above. False, with a
// log line, otherwise, and at once when no extra CA file is configured:
// then the engine's own refusal stands.
bool VerifiesWithProgramTrust(const char* uri, GTlsCertificate* certificate);

}  // namespace platform::web
