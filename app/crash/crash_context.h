// What the crash-report program needs from the crashed process travels in
// the dump as a user stream ("crash context"): the login id, the machine
// identifier, the crash-report server and the seven machine texts. The
// program keeps the stream ready in one of two fixed buffers; a refresh
// fills the idle one and then publishes it, so the crash filter (inside a
// signal handler) always reads a whole one without a lock.
//
// Stream bytes: "TSCTX1" and a zero byte, then ten zero-terminated UTF-8
// texts: login id, hid, report server, windows, processor, memory, screen,
// program version, quote version, trading version; then an eleventh, "1"
// when the crashed run had signed in (its usage period is its own to end)
// and empty when not, which the dumps of earlier versions lack (read as
// not signed in). Each text is cut to 1023 bytes.
#pragma once

#include <cstddef>
#include <string>

#include "app/crash/crash_system_info.h"
#include "platform/base/wintypes.h"

inline constexpr DWORD kCrashContextStream = 0x56524B01;

struct CrashContext {
  std::string loginId;
  std::string hid;
  std::string reportServer;
  CrashSystemInfo info;
  bool signedIn = false;
};

void PublishCrashContext(const CrashContext& context);
// Publishes the last context with new machine texts (any thread).
void PublishCrashSystemInfo(const CrashSystemInfo& info);
// Publishes the last context with whether the run signed in (any thread).
void PublishCrashSignedIn(bool signedIn);
// The published bytes; async-signal-safe. Null before the first publish.
const void* PublishedCrashContext(std::size_t* length);

bool ParseCrashContext(const void* data, std::size_t length, CrashContext& context);

// Publishes the last context with the platform record's login account,
// hardware id and report server (which also becomes the crash paths'). The record has no lock:
// call it on the thread that fills the record (the UI thread) after server
// discovery and after the login.
void RefreshCrashContext();
