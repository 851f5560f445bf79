/*
 * Relays loopback connections and slows down the server's side of them. The constructor starts one
 * accepting thread, which starts a relay thread for each client; each relay owns its two sockets
 * and its queue of waiting bytes. The threads share the stop flag and the counters, all atomic,
 * and wake from poll often enough to notice a stop. Shutdown has to end the acceptor before the
 * relays.
 */
#include "tools/test_peers/drip_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <deque>

#include "tools/test_peers/peer_support.h"

namespace peers {
namespace {

// How often the threads look at the stop flag while nothing happens.
constexpr int kDripPollMs = 10;

// Returns a connected socket that the caller must close, or -1 with nothing left open.
int ConnectToLoopback(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Repeats until everything is sent, since send may take just a part. MSG_NOSIGNAL turns a closed
// connection into a false return instead of a SIGPIPE that would end the process.
bool SendEvery(int fd, const char* data, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::send(fd, data, length, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

DripProxy::DripProxy(int targetPort, int msApart) : targetPort_(targetPort), msApart_(msApart) {
  listenFd_ = ListenLoopback(8, &port_);
  if (listenFd_ >= 0) acceptor_ = std::thread([this] { Accept(); });
}

DripProxy::~DripProxy() {
  stop_ = true;
  // Once the acceptor is joined, no thread can be added to `relays_` during the loop below. Relay
  // never takes the mutex, so joining under the lock cannot deadlock.
  if (acceptor_.joinable()) acceptor_.join();
  {
    std::lock_guard lock(threadsMutex_);
    for (std::thread& relay : relays_) relay.join();
  }
  if (listenFd_ >= 0) ::close(listenFd_);
}

void DripProxy::Accept() {
  while (!stop_) {
    pollfd p{listenFd_, POLLIN, 0};
    if (::poll(&p, 1, kDripPollMs) <= 0) continue;
    const int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    ++connections_;
    std::lock_guard lock(threadsMutex_);
    // A finished relay keeps its entry here until the destructor joins it.
    relays_.emplace_back([this, client] { Relay(client); });
  }
}

void DripProxy::Relay(int client) {
  using Clock = std::chrono::steady_clock;
  const int server = ConnectToLoopback(targetPort_);
  std::deque<char> pending;  // the server's bytes not yet passed on
  // When the connection to the server fails, the loop is skipped; the client is closed at once and
  // still counts as ended.
  bool serverOpen = server >= 0;
  auto nextDrip = Clock::now();
  // After the server closes, the loop goes on until its queued bytes have been passed on.
  while (!stop_ && (serverOpen || !pending.empty())) {
    int waitMs = kDripPollMs;
    if (!pending.empty()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(nextDrip - Clock::now()).count();
      // With 3 ms left it waits 3, with 50 ms left it waits 10 to stay responsive, and when
      // overdue it does not wait.
      waitMs = static_cast<int>(std::max<long long>(0, std::min<long long>(left, kDripPollMs)));
    }
    // poll skips a negative descriptor and reports no events for it, so a closed server does not
    // keep waking the loop.
    pollfd fds[2] = {{client, POLLIN, 0}, {serverOpen ? server : -1, POLLIN, 0}};
    ::poll(fds, 2, waitMs);
    char buffer[16384];
    if (fds[0].revents != 0) {
      const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
      if (n <= 0 || !serverOpen || !SendEvery(server, buffer, static_cast<std::size_t>(n))) break;
    }
    if (serverOpen && fds[1].revents != 0) {
      const ssize_t n = ::recv(server, buffer, sizeof buffer, 0);
      if (n <= 0) serverOpen = false;
      else pending.insert(pending.end(), buffer, buffer + n);
    }
    if (!pending.empty() && Clock::now() >= nextDrip) {
      if (!SendEvery(client, &pending.front(), 1)) break;
      pending.pop_front();
      ++dripped_;
      // The gap counts from this send, so a late byte does not shorten the next gap. Five bytes 20
      // ms apart take at least 80 ms from first to last.
      nextDrip = Clock::now() + std::chrono::milliseconds(msApart_);
    }
  }
  if (server >= 0) ::close(server);
  ::close(client);
  ++ended_;
}

}  // namespace peers
