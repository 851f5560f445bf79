// Page commands of the HTML view: a page asks the application for an action
// by navigating to a URL whose last path segment opens with "$INFO(",
// "$FORM(" or "$GEN(". The navigation is cancelled and the parent's handler
// gets the action's name and values (narrow text in code page 950).
//
// Only trusted pages may send commands: a local page below the program
// folder, or an https page of a host listed in the program folder's
//
//   SYS\SET\SystemSetting.ini
//     [HTMLVIEW]
//     COMMAND_HOSTS=<host names separated by ",">
//
// A listed name may carry a port ("host:8443"); without one it stands for
// https's own, 443. Addresses are taken apart by a URL parser, read as the
// engine reads them, and a page is trusted when its scheme, host and port
// are those of a listed entry; an address with a user name or password is
// never trusted.
//
// A command from any other page is cancelled, logged and not sent. The
// target is percent-decoded (UTF-8) before the rules run.
//
// Trust is judged for the frame that asked for the navigation as well as
// for the page shown: a frame of another site inside a trusted page sends
// nothing. The engine names that frame's document in the request's
// referrer; a command whose request names none is refused, except one to a
// local file, which only a local page can ask for (the engine refuses
// local addresses to pages from the web). So a trusted page that sends no
// referrer (referrer policy "no-referrer", a link with rel="noreferrer")
// cannot send commands either.
#pragma once

#include <string>
#include <vector>

#include "platform/mfc/cstring.h"

struct PageCommand {
  // Empty when the URL holds no command.
  CString action;
  std::vector<std::string> values;
  // "tp.online.service": the one value goes out as a single heap text.
  bool singleText = false;
};

struct PageCommandTrust {
  CString programFolder;         // Windows form, without the trailing "\"
  std::vector<CString> hosts;    // lower case, each "name" or "name:port"
};

// "%41%E5%8F%B0" -> "A台"; a broken escape or invalid UTF-8 stays as written.
CString PercentDecodeUtf8(const CString& url);

// The command of an already decoded target, or an empty action when no
// marker opens the last path segment of its path. A $GEN of fewer than four
// parts gives the action with `refusedReason` set.
PageCommand ParsePageCommand(const CString& target, CString* refusedReason = nullptr);

// Whether the page at `pageUrl` may send commands.
bool IsTrustedCommandPage(const CString& pageUrl, const PageCommandTrust& trust);

// The referrer named by a navigation's request headers ("Referer: <address>"
// on a line of its own, the name in any case), or empty.
CString NavigationReferrer(const CString& headers);

// The address whose trust decides for a command to `url` (as the engine
// has it) asked for with request headers `headers`: the referrer, else
// `url` itself when it is a local file, else empty (nobody to trust).
CString PageCommandRequester(const CString& url, const CString& headers);

// The [HTMLVIEW] hosts and the program folder, read now.
PageCommandTrust ReadPageCommandTrust();
