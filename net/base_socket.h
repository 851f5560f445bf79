// The plain client socket of the platform connections: a blocking socket
// (CSocket) whose connect is bounded.
#pragma once

#include <chrono>
#include <optional>

#include "platform/mfc/cstring.h"
#include "platform/net/afxsock.h"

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
  // Resolves the host as IPv4 only and connects to the first address.
  virtual int ConnectHost(LPCWSTR host, int port);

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

 private:
  int option_ = 0;
  std::optional<Deadline> receiveDeadline_;
};

namespace net {

// The connect time-out of every CBaseSocket (3000 ms); 0 restores it.
// Tests shorten it so that an unreachable server fails fast.
void SetConnectTimeoutForTests(DWORD milliseconds);
DWORD ConnectTimeout();

}  // namespace net
