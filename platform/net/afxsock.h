// MFC socket classes over the Winsock layer.
//
// There is no socket notification window here: the event mask given to
// Create/AsyncSelect only switches the socket to non-blocking mode, as
// WSAAsyncSelect does, and the On* notifications are never called.
// CSocket is the blocking class: where MFC pumps messages until the socket
// is ready, it waits with poll(), bounded by the socket's SO_RCVTIMEO
// (receive) or SO_SNDTIMEO (send and connect) when they are set; a wait
// that runs out fails with WSAETIMEDOUT. A CSocket connect without a send
// time-out is bounded by kDefaultConnectTimeoutMs, about as long as Windows
// tries before it gives up on a silent host.
#pragma once

#include "platform/net/winsock.h"

#define FD_ALL_EVENTS (FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CONNECT | FD_CLOSE)

BOOL AfxSocketInit(WSADATA* lpwsaData = nullptr);

class CAsyncSocket {
 public:
  CAsyncSocket();
  virtual ~CAsyncSocket();
  CAsyncSocket(const CAsyncSocket&) = delete;
  CAsyncSocket& operator=(const CAsyncSocket&) = delete;

  operator SOCKET() const { return m_hSocket; }

  // Socket, then AsyncSelect(lEvent), then Bind when a port or an address
  // is given.
  BOOL Create(UINT nSocketPort = 0, int nSocketType = SOCK_STREAM, long lEvent = FD_ALL_EVENTS,
              LPCWSTR lpszSocketAddress = nullptr);
  BOOL Socket(int nSocketType = SOCK_STREAM, long lEvent = FD_ALL_EVENTS, int nProtocolType = 0,
              int nAddressFormat = AF_INET);
  BOOL Attach(SOCKET hSocket, long lEvent = FD_ALL_EVENTS);
  SOCKET Detach();

  BOOL Bind(UINT nSocketPort, LPCWSTR lpszSocketAddress = nullptr);
  BOOL Listen(int nConnectionBacklog = 5);
  virtual BOOL Accept(CAsyncSocket& rConnectedSocket, sockaddr* lpSockAddr = nullptr,
                      int* lpSockAddrLen = nullptr);
  // Host: a dotted IPv4 address or a name (first IPv4 address).
  BOOL Connect(LPCWSTR lpszHostAddress, UINT nHostPort);
  BOOL Connect(const sockaddr* lpSockAddr, int nSockAddrLen);

  virtual int Receive(void* lpBuf, int nBufLen, int nFlags = 0);
  virtual int Send(const void* lpBuf, int nBufLen, int nFlags = 0);
  virtual void Close();
  BOOL ShutDown(int nHow = SD_SEND);

  BOOL SetSockOpt(int nOptionName, const void* lpOptionValue, int nOptionLen,
                  int nLevel = SOL_SOCKET);
  BOOL GetSockOpt(int nOptionName, void* lpOptionValue, int* lpOptionLen,
                  int nLevel = SOL_SOCKET);
  BOOL IOCtl(long lCommand, DWORD* lpArgument);
  BOOL AsyncSelect(long lEvent = FD_ALL_EVENTS);
  BOOL GetSockName(sockaddr* lpSockAddr, int* lpSockAddrLen);

  static int GetLastError() { return WSAGetLastError(); }

  virtual void OnReceive(int nErrorCode);
  virtual void OnSend(int nErrorCode);
  virtual void OnOutOfBandData(int nErrorCode);
  virtual void OnAccept(int nErrorCode);
  virtual void OnConnect(int nErrorCode);
  virtual void OnClose(int nErrorCode);

  SOCKET m_hSocket;

 protected:
  virtual BOOL ConnectHelper(const sockaddr* lpSockAddr, int nSockAddrLen);
};

class CSocket : public CAsyncSocket {
 public:
  static constexpr DWORD kDefaultConnectTimeoutMs = 21000;

  CSocket();
  ~CSocket() override;

  BOOL Create(UINT nSocketPort = 0, int nSocketType = SOCK_STREAM,
              LPCWSTR lpszSocketAddress = nullptr);

  BOOL Accept(CAsyncSocket& rConnectedSocket, sockaddr* lpSockAddr = nullptr,
              int* lpSockAddrLen = nullptr) override;
  // Waits until at least one byte arrived, the peer closed (0) or the wait
  // failed (SOCKET_ERROR).
  int Receive(void* lpBuf, int nBufLen, int nFlags = 0) override;
  // Sends every byte or fails.
  int Send(const void* lpBuf, int nBufLen, int nFlags = 0) override;
  void Close() override;

 protected:
  BOOL ConnectHelper(const sockaddr* lpSockAddr, int nSockAddrLen) override;
  // Waits for `events` (poll bits) up to the time-out option, if set, else
  // `fallbackMs` (INFINITE: no bound). FALSE with the WSA error on failure.
  BOOL WaitReady(short events, int timeoutOption, DWORD fallbackMs);
};
