// Listeners on 127.0.0.1 for the server connection test: each accepts
// connections and answers the probe word in one fixed way. Connections are
// served one after the other; what each client sent is recorded.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace peers {

class ProbePeer {
 public:
  static constexpr const char* kProbeWord = "varkelRD2";

  enum class Mode {
    kAcceptClose,  // accept, then close at once
    kExact,        // answer the probe word, nothing more
    kLineEnd,      // the probe word and "\r\n"
    kExtraBytes,   // the probe word and more bytes
    kSilent,       // read, never answer, keep the connection until the client goes
  };

  explicit ProbePeer(Mode mode);
  ~ProbePeer();
  ProbePeer(const ProbePeer&) = delete;
  ProbePeer& operator=(const ProbePeer&) = delete;

  bool ok() const { return listenFd_ >= 0; }
  int Port() const { return port_; }
  int Connections() const { return connections_.load(); }
  // Connections the peer has finished with.
  int Finished() const { return finished_.load(); }
  // The bytes each connection sent before the peer answered or it ended.
  std::vector<std::string> Received() const;

 private:
  void Serve();
  void ServeOne(int fd);

  Mode mode_;
  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::atomic<int> finished_{0};
  mutable std::mutex mutex_;
  std::vector<std::string> received_;
  std::thread thread_;
};

// A loopback port on which nothing listens: a connect is refused.
int RefusedLoopbackPort();

}  // namespace peers
