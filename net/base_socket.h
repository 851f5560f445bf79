// The plain client socket of the platform connections: a blocking socket
// (CSocket) whose connect is bounded.
#pragma once

#include <chrono>
#include <optional>

#include "platform/mfc/cstring.h"
#include "platform/net/afxsock.h"

namespace net {

// How long ConnectHost may take as a whole: the name look-up, the connect
// and, under TLS, the handshake. Each single wait has its own time-out
// (the connect's 3 s, every read's socket time-out), but a peer that
// answers a byte at a time never lets one of those run out: an 846-byte
// handshake dripped at a byte a second would hold the attempt for 14
// minutes, and the next server of the list would never be tried. Real
// time, as every deadline of a socket: it measures the peer, which a clock
// of the program that runs fast (platform/base/clock.h) does not hurry.
inline constexpr std::chrono::milliseconds kConnectDeadline{10000};

}  // namespace net

class CBaseSocket : public CSocket {
 public:
  static constexpr DWORD kConnectTimeoutMs = 3000;

  CBaseSocket();
  ~CBaseSocket() override;

  // A stream socket, non-blocking, registered for all six network events.
  // The socket type is ignored. Nonzero on success.
  virtual BOOL CreateSocket(UINT nSocketPort = 0, int nSocketType = SOCK_STREAM,
                            LPCWSTR lpszSocketAddress = nullptr);
  virtual void SetOption(int option);
  // 1 connected, 0 not. A connect still in progress is given the connect
  // time-out; the pending socket error then decides (a refused connect is
  // not taken as connected). The last error tells why it failed.
  virtual int ConnectAddress(const sockaddr* address, int length);
  // Resolves the host as IPv4 only and connects to the first address, all
  // within the connect deadline; one that runs out fails with WSAETIMEDOUT.
  virtual int ConnectHost(LPCWSTR host, int port);
  // The whole time of each later ConnectHost (net::kConnectDeadline unless
  // set).
  void SetConnectDeadline(std::chrono::milliseconds limit) { connectDeadline_ = limit; }

  int GetOption() const { return option_; }

  // While a deadline is set, every receive ends by it: one that would still
  // have to wait for bytes fails with WSAETIMEDOUT, even when the socket's
  // own receive time-out (which goes on bounding each single wait) has not
  // run out. A peer that drips a reply a byte at a time can then hold a
  // reader no longer than the deadline, also under TLS, where one Receive
  // of the caller may read the network many times.
  using Deadline = std::chrono::steady_clock::time_point;
  void SetReceiveDeadline(std::optional<Deadline> deadline) { receiveDeadline_ = deadline; }
  int Receive(void* lpBuf, int nBufLen, int nFlags = 0) override;

 protected:
  // ConnectHost's steps with the moment the whole connect must be done by.
  Deadline ConnectDeadlineFromNow() const;
  int ConnectHostBy(LPCWSTR host, int port, Deadline by);
  int ConnectAddressBy(const sockaddr* address, int length, std::optional<Deadline> by);
  std::optional<Deadline> GetReceiveDeadline() const { return receiveDeadline_; }

 private:
  int option_ = 0;
  std::optional<Deadline> receiveDeadline_;
  std::chrono::milliseconds connectDeadline_ = net::kConnectDeadline;
};

namespace net {

// The connect time-out of every CBaseSocket (3000 ms); 0 restores it.
// Tests shorten it so that an unreachable server fails fast.
void SetConnectTimeoutForTests(DWORD milliseconds);
DWORD ConnectTimeout();

}  // namespace net
