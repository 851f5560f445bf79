// A relay on 127.0.0.1 in front of another local server, for the tests of
// connect deadlines. What the client sends reaches the server at once; what
// the server answers reaches the client one byte at a time, `msApart`
// apart. No single read of the client then waits long, but a whole answer
// (a TLS handshake, say) takes as many gaps as it has bytes.
//
// Each accepted connection is relayed on a thread of its own until either
// side closes; the destructor ends them all.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

namespace peers {

class DripProxy {
 public:
  DripProxy(int targetPort, int msApart);
  ~DripProxy();
  DripProxy(const DripProxy&) = delete;
  DripProxy& operator=(const DripProxy&) = delete;

  bool ok() const { return listenFd_ >= 0; }
  int Port() const { return port_; }
  int Connections() const { return connections_.load(); }
  // Relayed connections that have ended (either side closed).
  int Ended() const { return ended_.load(); }
  // Bytes of the server that have reached clients so far.
  std::size_t BytesDripped() const { return dripped_.load(); }

 private:
  void Accept();
  void Relay(int client);

  const int targetPort_;
  const int msApart_;
  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::atomic<int> ended_{0};
  std::atomic<std::size_t> dripped_{0};
  std::mutex threadsMutex_;
  std::vector<std::thread> relays_;
  std::thread acceptor_;
};

}  // namespace peers
