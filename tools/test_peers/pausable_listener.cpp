#include "tools/test_peers/pausable_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>


namespace peers {

namespace {

// Listens on 127.0.0.1 at `port` again. The port's connections of the
// last time may still be in TIME_WAIT, which SO_REUSEADDR lets a listener
// bind over.
int ListenAgain(int port, int backlog) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, backlog) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

PausableListener::PausableListener(int backlog) : backlog_(backlog) {
  // Port 0: the system picks one. The address may be reused from the
  // start, because the connections accepted here take the option with them,
  // and a connection still closing when the listener goes up again would
  // otherwise hold the port against it.
  fd_ = ListenAgain(0, backlog);
  sockaddr_in addr{};
  socklen_t length = sizeof addr;
  if (fd_ >= 0 && ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &length) == 0) {
    port_ = ntohs(addr.sin_port);
  } else if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

PausableListener::~PausableListener() {
  if (fd_ >= 0) ::close(fd_);
  for (const int handle : connections_) ::close(handle);
}

void PausableListener::ApplyLocked() {
  if (wantDown_ && !down_) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    // A FIN on each: the client reads the end of the connection, as from
    // a server process that ended.
    for (const int fd : connections_) ::shutdown(fd, SHUT_RDWR);
    down_ = true;
    failed_ = false;
  } else if (!wantDown_ && down_) {
    fd_ = ListenAgain(port_, backlog_);
    failed_ = fd_ < 0;
    down_ = failed_;
  }
  applied_.notify_all();
}

int PausableListener::Accept(int pollMs) {
  int fd = -1;
  {
    std::lock_guard lock(mutex_);
    ApplyLocked();
    fd = fd_;
  }
  if (fd < 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
    return -1;
  }
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, pollMs) <= 0) return -1;
  return ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
}

bool PausableListener::SetDown(bool down, int limitMs) {
  std::unique_lock lock(mutex_);
  wantDown_ = down;
  failed_ = false;
  return applied_.wait_for(lock, std::chrono::milliseconds(limitMs),
                           [&] { return down_ == down || failed_; }) &&
         down_ == down;
}

int PausableListener::Track(int fd) {
  const int handle = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (handle < 0) return -1;
  std::lock_guard lock(mutex_);
  if (down_) ::shutdown(handle, SHUT_RDWR);
  connections_.insert(handle);
  return handle;
}

void PausableListener::Untrack(int handle) {
  if (handle < 0) return;
  {
    std::lock_guard lock(mutex_);
    connections_.erase(handle);
  }
  ::close(handle);
}

}  // namespace peers
