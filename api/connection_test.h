// The server connection test of the login step: a coordinator and four
// workers, each on a thread of its own, find out which servers of the
// platform record answer and write a short text per server into a copy of
// the connection record.
//
// No thread is ever terminated. The coordinator and the workers write into
// one run object that they share with the caller (shared_ptr); the caller
// takes its copy of the record once, after the coordinator ended or its
// wait ran out. A worker that is still blocked then writes only into the
// run object, which nobody reads any more, and ends within its probe
// time-out (or, for the AI list, before its next server).
#pragma once

#include <memory>

#include "api/check_connect.h"
#include "platform/base/wintypes.h"

struct ConnectionTestTiming {
  int workerWaitMs = 1000;       // the coordinator's wait for each worker
  int callerWaitMs = 5000;       // the caller's wait for the coordinator
  DWORD probeTimeoutMs = 5000;   // bound of one connect, send or receive
};

// What the coordinator, the workers and the caller share.
class ConnectionTestRun;

// Reads the server lists and the platform server, copies `record` and
// starts the coordinator.
std::shared_ptr<ConnectionTestRun> StartConnectionTest(const checkconnect::_checkConnect& record,
                                                       const ConnectionTestTiming& timing = {});
// Waits for the coordinator (at most callerWaitMs), then copies the
// record into `record`, once; later writes of the run go nowhere. True when
// the coordinator ended in time.
bool FinishConnectionTest(ConnectionTestRun& run, checkconnect::_checkConnect& record);
// Both: the test as the login step runs it.
bool TestServerConnections(checkconnect::_checkConnect& record,
                           const ConnectionTestTiming& timing = {});
// The coordinator, on the thread StartConnectionTest starts: sets the four
// reachability fields to 0, starts the workers (2, 1, 3, 4), writes the
// platform, member-centre, ZEPH and news texts, then waits for each worker
// in turn (at most workerWaitMs each). Returns 0.
int RunConnectionTest(const std::shared_ptr<ConnectionTestRun>& run);

// True once every thread of the run has ended (false after `limitMs`).
bool WaitForConnectionTestThreads(const ConnectionTestRun& run, int limitMs);
// The record as the run holds it now, late writes included (tests).
checkconnect::_checkConnect ConnectionTestRecord(const ConnectionTestRun& run);

// The probe word the AI and QDX servers answer with.
inline constexpr char kConnectionProbeWord[] = "varkelRD2";
