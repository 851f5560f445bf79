// The TLS client socket of the platform connections: a CBaseSocket whose
// traffic runs through TLS 1.2 once ConnectHost has completed the
// handshake. The server's chain and host name are always verified, and
// revocation is checked against the configured CRLs (net/tls_trust.h).
//
// Every failure leaves its code (a Winsock, Schannel or CryptoAPI number,
// see net/tls_errors.h) as the socket's last error and the thread's.
//  * ConnectHost: 1 connected and verified, else 0; a server that closes
//    during the handshake fails it with ERROR_VC_DISCONNECTED (240), one
//    whose handshake is not done by the connect deadline (CBaseSocket)
//    with WSAETIMEDOUT.
//  * Receive: bytes decrypted; what does not fit the caller's buffer is
//    served by the next calls without a network read. 0 once the server's
//    close notify or the end of the connection has arrived. -1 on a
//    receive error or a record that does not decrypt; after such a record
//    the connection is finished and every later call fails.
//  * Send: the length sent, 0 before the handshake, -1 on a send error.
//  * Close: sends the close notify, then closes the socket.
#pragma once

#include <memory>

#include "net/base_socket.h"
#include "net/tls_errors.h"

class CSslSocket : public CBaseSocket {
 public:
  CSslSocket();
  ~CSslSocket() override;

  // As CreateSocket, then sets up the TLS client (trust anchors and CRLs
  // are read now). Nonzero on success.
  BOOL LoadSecurityInterface(UINT nSocketPort = 0, int nSocketType = SOCK_STREAM,
                             LPCWSTR lpszSocketAddress = nullptr);
  BOOL CreateSocket(UINT nSocketPort = 0, int nSocketType = SOCK_STREAM,
                    LPCWSTR lpszSocketAddress = nullptr) override;
  int ConnectHost(LPCWSTR host, int port) override;
  int Receive(void* lpBuf, int nBufLen, int nFlags = 0) override;
  int Send(const void* lpBuf, int nBufLen, int nFlags = 0) override;
  void Close() override;

  bool IsEstablished() const;
  DWORD GetSocketLastError() const;

 private:
  struct State;
  struct Transport;  // the TLS engine's side of the socket
  int Handshake(const CString& host);
  void Record(DWORD code);
  bool FlushOut();
  void Release();

  CString text_;
  std::unique_ptr<State> state_;
};
