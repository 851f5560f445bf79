// One accepted TCP connection of a test peer, plain or TLS, and the ways a
// peer reads from it, writes to it and ends it.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>

struct ssl_st;

namespace peers {

class PeerConnection {
 public:
  enum class Ending {
    kCloseNotify,  // TLS close notify, then close
    kClose,        // close the TCP connection (no close notify)
    kReset,        // no close notify; the close sends a TCP reset
  };

  explicit PeerConnection(int fd) : fd_(fd) {}
  ~PeerConnection();
  PeerConnection(const PeerConnection&) = delete;
  PeerConnection& operator=(const PeerConnection&) = delete;

  int fd() const { return fd_; }
  bool open() const { return open_; }
  // Hands over a TLS session already bound to fd(); reads and writes go
  // through it from then on.
  void UseTls(ssl_st* ssl) { ssl_ = ssl; }
  ssl_st* tls() const { return ssl_; }

  // One blocking read (bounded by the socket's receive timeout): the bytes
  // it gave, or 0 on close, timeout or error.
  int ReadSome(char* buf, std::size_t n);
  // Exactly n bytes; false on stop, after idleMs without a byte, on close
  // or on error.
  bool ReadExact(char* out, std::size_t n, const std::atomic<bool>& stop, int idleMs);
  // All n bytes, through TLS unless raw (straight onto TCP under it).
  bool WriteAll(const char* p, std::size_t n, bool raw = false);
  // The bytes as they would go on the wire: sealed into TLS records (which
  // then must be sent raw, in order, before anything else) or as they are.
  std::string Seal(const char* p, std::size_t n);
  void Shut(Ending ending);

 private:
  int fd_ = -1;
  ssl_st* ssl_ = nullptr;
  bool open_ = true;
};

}  // namespace peers
