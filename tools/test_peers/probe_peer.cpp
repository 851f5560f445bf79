/*
 * Serves loopback clients one after the other on a background thread: accept, collect the client's
 * bytes, store them under the mutex, send what the mode prescribes, close. The thread starts once
 * the listener is open; the destructor raises the stop flag and joins before closing the listener,
 * which the thread still polls until then.
 */
#include "tools/test_peers/probe_peer.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/test_peers/peer_support.h"

namespace peers {

namespace {

// Waits up to 20 ms for bytes; -1 on error or close, 0 without bytes.
int ReadSome(int fd, std::string& into) {
  pollfd p{fd, POLLIN, 0};
  const int r = ::poll(&p, 1, 20);
  // An interrupted poll counts as "nothing yet", so a signal does not end the connection.
  if (r <= 0) return r < 0 && errno != EINTR ? -1 : 0;
  char buffer[1024];
  const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
  if (n <= 0) return -1;
  into.append(buffer, static_cast<std::size_t>(n));
  return static_cast<int>(n);
}

}  // namespace

ProbePeer::ProbePeer(Mode mode) : mode_(mode) {
  listenFd_ = ListenLoopback(8, &port_);
  if (listenFd_ >= 0) thread_ = std::thread([this] { Serve(); });
}

ProbePeer::~ProbePeer() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (listenFd_ >= 0) ::close(listenFd_);
}

std::vector<std::string> ProbePeer::Received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

void ProbePeer::Serve() {
  while (!stop_) {
    pollfd p{listenFd_, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) continue;
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    ++connections_;
    ServeOne(fd);
    ::close(fd);
    ++finished_;
  }
}

void ProbePeer::ServeOne(int fd) {
  std::string got;
  const std::size_t word = std::strlen(kProbeWord);
  if (mode_ != Mode::kAcceptClose) {
    // Until the probe word is in (or, when silent, until the client goes).
    while (!stop_ && (mode_ == Mode::kSilent || got.size() < word)) {
      if (ReadSome(fd, got) < 0) break;
    }
  }
  {
    std::lock_guard lock(mutex_);
    // Stored before the answer goes out, so a client holding its answer can already be found in
    // Received(). An accept-then-close connection adds an empty entry.
    received_.push_back(got);
  }
  std::string answer;
  switch (mode_) {
    case Mode::kExact:
      answer = kProbeWord;
      break;
    case Mode::kLineEnd:
      answer = std::string(kProbeWord) + "\r\n";
      break;
    case Mode::kExtraBytes:
      answer = std::string(kProbeWord) + "extra";
      break;
    case Mode::kAcceptClose:
    case Mode::kSilent:
      return;
  }
  ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
  // Let the client read the answer before the close.
  std::string rest;
  // At most 50 rounds of up to 20 ms, about one second, ending early when the client closes.
  for (int i = 0; i < 50 && !stop_ && ReadSome(fd, rest) >= 0; ++i) {
  }
}

int RefusedLoopbackPort() {
  int port = 0;
  const int fd = BindLoopback(&port);
  if (fd < 0) return -1;
  ::close(fd);
  return port;
}

}  // namespace peers
