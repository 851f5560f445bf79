// The plain client socket of the platform connections: a blocking socket
// (CSocket) whose connect is bounded.
#pragma once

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

 private:
  int option_ = 0;
};

namespace net {

// The connect time-out of every CBaseSocket (3000 ms); 0 restores it.
// Tests shorten it so that an unreachable server fails fast.
void SetConnectTimeoutForTests(DWORD milliseconds);
DWORD ConnectTimeout();

}  // namespace net
