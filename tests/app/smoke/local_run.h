// What the smoke walk and the start-up benchmark start around the client:
// a private Xvfb display, and a new user's program folder seeded by the
// local platform peer, which runs until the run ends. Every wait is bounded.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/app/smoke/child_process.h"

namespace smoke {

// The folder of the running program (the build's bin folder).
std::filesystem::path BinFolder();
bool FindOnPath(const std::string& name);
// Where the program `name` lies on the path; empty when it is not there.
std::filesystem::path PathOf(const std::string& name);
std::string ReadFile(const std::filesystem::path& path);
// The program's daily message logs in the program folder `program`
// (UTF-16LE with a byte-order mark) as UTF-8, one after the other.
std::string ProgramLog(const std::filesystem::path& program);
// Polls `condition` every 50 ms until it holds or `limit` passes.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit);

// The usage record, [UseTime] of USER\UPDATE\UpdateNote.ini in the
// program folder `program`; none while the file is missing.
struct UseTimeNotes {
  std::string loginTime, endTime, postJson;
  bool operator==(const UseTimeNotes&) const = default;
};
std::optional<UseTimeNotes> ReadUseTimeNotes(const std::filesystem::path& program);

// Whether the program folder `program` holds a saved sign-in (an account
// and its secret in USER\SET\VRKLogin.ini), with which the login signs in
// by itself.
bool SignInSaved(const std::filesystem::path& program);

class XSession;
struct XWindowInfo;

// A pause that lets the client take in one input before the next (longer
// under the sanitizers, where the client runs several times slower).
void Settle(int ms = 400);
// On the login dialog: the password tab, the demo member's mobile number and
// password typed into the edits, each awaited drawn in its field (Enter is
// left to the caller). False, said on stderr, when one is not drawn.
bool TypeDemoMember(XSession& x, const XWindowInfo& login);

// Xvfb on a display number of its own choosing, 1920 x 1080 x 24;
// `options` go to Xvfb after its own.
class PrivateDisplay {
 public:
  explicit PrivateDisplay(const std::vector<std::string>& options = {});
  // Ends the server as platform::testing::EndXServer does.
  ~PrivateDisplay();
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;
  bool ok() const { return !name_.empty(); }
  // ":N"
  const std::string& name() const { return name_; }
  // The server as the desktop may treat it: SIGKILL ends it (its clients'
  // connections break), SIGSTOP stops it (it takes connections and answers
  // none), SIGCONT lets it go on.
  void Signal(int signal) { server_->Signal(signal); }

 private:
  std::unique_ptr<ChildProcess> server_;
  std::string name_;
};

// One line of the peer's output, read back.
struct PeerRequest {
  int connection = 0, api = 0, version = 0;
};
// The requests in the peer's output `lines`, in order.
std::vector<PeerRequest> PeerRequests(const std::string& lines);

// Writes what the agreement leaves once accepted into the program folder
// `program`, so that a start goes from the update dialog straight to the
// login.
void WriteAgreementAccepted(const std::filesystem::path& program);

// What a client run by a test needs in its environment besides its display
// and folders ("NAME=value"): nothing in a plain build; under the
// sanitizers, settings whose files go to `scratch`.
std::vector<std::string> SanitizerClientEnvironment(const std::filesystem::path& scratch);

class LocalRun {
 public:
  // Makes `<tmp>/<prefix>_<pid>` with the shipped program (the client,
  // its libraries, fonts.conf and SYS from the bin folder).
  explicit LocalRun(const std::string& prefix);
  // Removes the folder unless TQ_SMOKE_KEEP is set.
  ~LocalRun();
  LocalRun(const LocalRun&) = delete;
  LocalRun& operator=(const LocalRun&) = delete;

  const std::filesystem::path& Root() const { return root_; }
  const std::filesystem::path& Program() const { return program_; }

  // Starts the peer on the folder and waits for its ready line. `env` as
  // for ChildProcess (a clock of the program's, PLATFORM_CLOCK, that the
  // client is given as well); `arguments` go to the peer after its own
  // (tools/platform_peer/main.cpp).
  bool StartPeer(const std::vector<std::string>& env = {}, const std::vector<std::string>& arguments = {});
  ChildProcess* Peer() { return peer_.get(); }
  std::string PeerLog() const { return ReadFile(root_ / "peer.log"); }
  // The peer's record: every request it received, heartbeats included, one
  // line each after the time of the peer's clock it came
  // ("YYYY-MM-DD HH:MM:SS.mmm request <connection> <api> <version>
  // <sequence>"; tools/platform_peer/local_platform.h says the rest).
  std::string PeerRecord() const { return ReadFile(root_ / "peer_record.txt"); }
  // The requests the peer printed so far; the telemetry lines ("auth",
  // "session_b", ...) in order.
  std::vector<PeerRequest> Requests() const;
  std::vector<std::string> Telemetry() const;
  // SIGTERM, then its exit code within `limit` (-1: still running).
  int StopPeer(std::chrono::milliseconds limit);
  // The peer's platform and telemetry listeners offline, as if it had
  // stopped, or back on the same ports; true once the peer said it is done.
  bool SetPeerOffline(bool offline);

  // Writes what the agreement leaves once accepted, so that a start goes
  // from the update dialog straight to the login.
  void AcceptAgreement();

  // Starts the client on the SDL back end of `display` with a runtime
  // folder of its own, leading a process group of its own; its output goes
  // to client.log (a new one per call).
  // `args`: its command line after the program's path.
  std::unique_ptr<ChildProcess> StartClient(const std::string& display, const std::vector<std::string>& env = {},
                                            const std::vector<std::string>& args = {});
  std::string ClientLog() const { return ReadFile(root_ / "client.log"); }

 private:
  std::filesystem::path root_, program_;
  std::unique_ptr<ChildProcess> peer_;
};

// Puts the walks' quote module (the shipped one, with notes of every call
// the shell makes into it, and their times, in "module_calls.txt" of the
// program folder) in place of the shipped one.
void InstallJournalQuoteModule(LocalRun& run);

}  // namespace smoke
