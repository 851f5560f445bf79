// platform_peer: the local platform a development run of the client talks
// to (scripts/run starts it).
//
//   platform_peer --data <folder> [--seed <program folder>] [--record <file>]
//                 [--refuse-usage-time <n>[,<n>...]] [--telemetry-deadline <s>]
//                 [--follow-run]
//
// --data: the peer's own folder (made owner-only); its TLS certificate and
//         CA are made there at the first start and kept while valid.
// --seed: prepares that program folder for this run's ports (program_seed.h).
// --record: every request it receives, heartbeats included, goes to that
//         file with the time it came (local_platform.h).
// --refuse-usage-time: for tests of the client's retries, the usage-time
//         reports of those numbers (counted from 1) are refused.
// --telemetry-deadline: for tests of the client's session renewal, every
//         telemetry authentication is accepted with a deadline that many
//         seconds after it came.
// --follow-run: standard input is held by the run that started the peer
//         (run_follower.h): once the run has gone and no client it named
//         there runs, the peer stops, as it does on SIGTERM.
//
// SIGUSR1 takes the platform and telemetry listeners offline, as if the
// peer had stopped (connects refused, open connections ended); SIGUSR2
// brings them back on the same ports. Each prints "platform_peer offline"
// or "platform_peer online" once done.
//
// The peer reads the program's clock (platform/base/clock.h): given the
// client's PLATFORM_CLOCK, it keeps the client's time.
//
// Standard output: "platform_peer demo member mobile=<m> password=<p>",
// then "platform_peer ready platform=<host:port> https=<host:port>
// telemetry=<host:port>" once everything listens, then one line per request
// and every SMS code issued; following a run that has gone, the clients it
// still serves whenever they change ("platform_peer run gone, clients:
// ..."). Runs until SIGINT, SIGTERM or SIGHUP (or the end of the run it
// follows), then prints "platform_peer stopped". Exit
// code 0 (also for --help, which prints the usage), 1 when it cannot start,
// 2 on a usage error.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "tools/platform_peer/local_platform.h"
#include "tools/platform_peer/program_seed.h"
#include "tools/platform_peer/run_follower.h"
#include "tools/test_peers/tls_fixture.h"

namespace {

// The certificate is renewed when fewer days are left, so that a run
// started from a kept folder does not expire in the middle.
constexpr int kCertificateMinDaysLeft = 2;
constexpr long kRecordPollNs = 100 * 1000 * 1000;

constexpr char kUsage[] =
    "usage: platform_peer --data <folder> [--seed <program folder>] [--record <file>]\n"
    "  --data    the peer's own folder (owner-only): its TLS certificate and CA\n"
    "  --seed    a client program folder to prepare for this run's ports\n"
    "  --record  a file for every request received, heartbeats included, with its time\n"
    "  --refuse-usage-time  usage-time reports to refuse, by number from 1 (\"1,3\")\n"
    "  --telemetry-deadline  seconds from each telemetry authentication to its deadline\n"
    "  --follow-run  standard input is held by the run that started the peer, which writes a\n"
    "                line \"<process group> <program>\" for its clients; once the input ends (the\n"
    "                run has gone, however it ended), the peer stops when no process of\n"
    "                those groups runs that program\n"
    "SIGUSR1 takes the platform and telemetry listeners offline, SIGUSR2 brings them back.\n"
    "Runs until SIGINT, SIGTERM or SIGHUP, or with --follow-run until the run and its clients are gone.\n";

int Usage(const char* message) {
  std::fprintf(stderr, "platform_peer: %s\n%s", message, kUsage);
  return 2;
}

// "1,3" -> {1, 3}; false on anything but positive numbers and commas.
bool ParseNumbers(const std::string& text, std::set<int>& numbers) {
  std::size_t at = 0;
  while (at <= text.size()) {
    const std::size_t comma = std::min(text.find(',', at), text.size());
    const std::string item = text.substr(at, comma - at);
    if (item.empty() || item.size() > 6 || item.find_first_not_of("0123456789") != std::string::npos) return false;
    const int number = std::stoi(item);
    if (number < 1) return false;
    numbers.insert(number);
    at = comma + 1;
  }
  return !numbers.empty();
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "platform_peer: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dataFolder, seedFolder, recordFile;
  platform_peer::TestBehaviour behaviour;
  std::optional<platform_peer::RunFollower> run;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--follow-run") {
      run.emplace(STDIN_FILENO, stdout);
    } else if ((arg == "--data" || arg == "--seed" || arg == "--record") && i + 1 < argc) {
      (arg == "--data" ? dataFolder : arg == "--seed" ? seedFolder : recordFile) = argv[++i];
    } else if (arg == "--telemetry-deadline" && i + 1 < argc) {
      const std::string value = argv[++i];
      std::set<int> seconds;
      if (value.find(',') != std::string::npos || !ParseNumbers(value, seconds))
        return Usage("--telemetry-deadline takes one number of seconds from 1");
      behaviour.telemetrySessionSeconds = *seconds.begin();
    } else if (arg == "--refuse-usage-time" && i + 1 < argc) {
      if (!ParseNumbers(argv[++i], behaviour.refusedUsageReports))
        return Usage("--refuse-usage-time takes numbers from 1, separated by commas");
    } else {
      return Usage(("unknown argument: " + arg).c_str());
    }
  }
  if (dataFolder.empty()) return Usage("--data is required");

  // Signals are taken by sigtimedwait below; every thread started from here
  // on inherits the mask. A reader of the output that goes away must not
  // end the peer, nor must a client that drops a connection mid-write.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGHUP);
  sigaddset(&stopSignals, SIGUSR1);
  sigaddset(&stopSignals, SIGUSR2);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  std::error_code ec;
  std::filesystem::create_directories(dataFolder, ec);
  if (ec || ::chmod(dataFolder.c_str(), 0700) != 0)
    return Fail("cannot make the data folder " + dataFolder);
  if (!seedFolder.empty()) {
    seedFolder = std::filesystem::absolute(seedFolder).string();
    // The settings-table key comes from the program folder's Keys.ini.
    ::setenv("PLATFORM_PROGRAM_DIR", seedFolder.c_str(), 1);
  }

  const peers::TlsFixture certificates =
      peers::TlsFixture::Reuse(dataFolder, kCertificateMinDaysLeft);
  if (!certificates.ok()) return Fail("cannot make the certificates in " + dataFolder);

  std::unique_ptr<std::FILE, int (*)(std::FILE*)> record(nullptr, &std::fclose);
  if (!recordFile.empty()) {
    record.reset(std::fopen(recordFile.c_str(), "w"));
    if (!record) return Fail("cannot write the record file " + recordFile);
  }
  platform_peer::LocalPlatform platform(certificates.valid, stdout, record.get(), behaviour);
  if (!platform.ok()) return Fail("cannot listen on 127.0.0.1");
  const platform_peer::Endpoints& ports = platform.Ports();
  if (!seedFolder.empty()) {
    std::string error;
    if (!platform_peer::SeedProgramFolder(seedFolder, ports, certificates.CaFile(), error))
      return Fail(error);
  }

  std::printf("platform_peer demo member mobile=%s password=%s\n", platform_peer::kDemoMobile,
              platform_peer::kDemoPassword);
  std::printf("platform_peer ready platform=%s https=%s telemetry=%s\n",
              platform_peer::LoopbackAddress(ports.platform).c_str(),
              platform_peer::LoopbackAddress(ports.https).c_str(),
              platform_peer::LoopbackAddress(ports.telemetry).c_str());
  std::fflush(stdout);

  const timespec poll{0, kRecordPollNs};
  for (;;) {
    const int received = sigtimedwait(&stopSignals, nullptr, &poll);
    platform.PrintNewRecords();
    if (received == SIGUSR1 || received == SIGUSR2) {
      const bool offline = received == SIGUSR1;
      const bool done = platform.SetOffline(offline);
      std::printf("platform_peer %s%s\n", offline ? "offline" : "online", done ? "" : " failed");
      std::fflush(stdout);
      continue;
    }
    if (received > 0) break;
    if (received < 0 && errno != EAGAIN && errno != EINTR) break;
    if (run && !run->Serving()) break;
  }
  std::printf("platform_peer stopped\n");
  std::fflush(stdout);
  return 0;
}
