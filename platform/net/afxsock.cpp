/*
 * Implements the MFC socket classes on Winsock-style calls, with one socket handle per object that
 * is closed by Close or the destructor unless it is detached first. CAsyncSocket passes calls
 * straight through, so on a non-blocking socket they fail with WSAEWOULDBLOCK where they would
 * have to wait. CSocket also creates a non-blocking socket, but catches that error, waits in
 * WaitReady and carries on. A socket has to be created or attached before data can move.
 */
#include "platform/net/afxsock.h"

#include <poll.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>

#include "platform/base/lasterror.h"
#include "platform/base/utf.h"

namespace {

BOOL FailWith(int wsaError) {
  WSASetLastError(wsaError);
  return FALSE;
}

// A null or empty host means every local address, which suits Bind; Connect therefore refuses such
// a host before it gets here. Dotted text is parsed directly, and only a name goes to the
// resolver, where the first result wins.
bool ResolveIPv4(LPCWSTR host, UINT port, sockaddr_in& out) {
  std::memset(&out, 0, sizeof out);
  out.sin_family = AF_INET;
  out.sin_port = htons(static_cast<uint16_t>(port));
  if (host == nullptr || *host == 0) {
    out.sin_addr.s_addr = htonl(INADDR_ANY);
    return true;
  }
  const std::string narrow = platform::Utf16ToUtf8(host);
  if (::inet_pton(AF_INET, narrow.c_str(), &out.sin_addr) == 1) return true;
  ADDRINFOW hints{};
  // Limits the answer to IPv4, which the cast to sockaddr_in below relies on.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  ADDRINFOW* list = nullptr;
  if (GetAddrInfoW(host, nullptr, &hints, &list) != 0 || list == nullptr) return false;
  out.sin_addr = reinterpret_cast<const sockaddr_in*>(list->ai_addr)->sin_addr;
  FreeAddrInfoW(list);
  return true;
}

}  // namespace

BOOL AfxSocketInit(WSADATA* lpwsaData) {
  // WSAStartup refuses a null pointer, so a caller that wants no data gets this local one.
  WSADATA data;
  const int rc = WSAStartup(MAKEWORD(2, 2), lpwsaData != nullptr ? lpwsaData : &data);
  return rc == 0 ? TRUE : FALSE;
}

CAsyncSocket::CAsyncSocket() : m_hSocket(INVALID_SOCKET) {}

CAsyncSocket::~CAsyncSocket() {
  if (m_hSocket != INVALID_SOCKET) {
    closesocket(m_hSocket);
    m_hSocket = INVALID_SOCKET;
  }
}

BOOL CAsyncSocket::Create(UINT nSocketPort, int nSocketType, long lEvent,
                          LPCWSTR lpszSocketAddress) {
  if (!Socket(nSocketType, lEvent)) return FALSE;
  if (nSocketPort != 0 || (lpszSocketAddress != nullptr && *lpszSocketAddress != 0)) {
    if (!Bind(nSocketPort, lpszSocketAddress)) {
      // Closing can set the last error itself, so the cause is saved and put back afterwards.
      const int error = WSAGetLastError();
      Close();
      return FailWith(error);
    }
  }
  return TRUE;
}

BOOL CAsyncSocket::Socket(int nSocketType, long lEvent, int nProtocolType, int nAddressFormat) {
  // A second handle would overwrite the first, which would then never be closed.
  if (m_hSocket != INVALID_SOCKET) return FailWith(WSAEINVAL);
  const int fd = ::socket(nAddressFormat, nSocketType | SOCK_CLOEXEC, nProtocolType);
  if (fd < 0) return FailWith(platform::WsaErrorFromErrno(errno));
  m_hSocket = static_cast<SOCKET>(fd);
  if (lEvent != 0 && !AsyncSelect(lEvent)) {
    const int error = WSAGetLastError();
    Close();
    return FailWith(error);
  }
  return TRUE;
}

BOOL CAsyncSocket::Attach(SOCKET hSocket, long lEvent) {
  if (hSocket == INVALID_SOCKET || m_hSocket != INVALID_SOCKET) return FailWith(WSAEINVAL);
  // Stored first because AsyncSelect acts on m_hSocket. From here on the object owns the handle
  // and closes it unless Detach is called.
  m_hSocket = hSocket;
  if (lEvent != 0) return AsyncSelect(lEvent);
  return TRUE;
}

SOCKET CAsyncSocket::Detach() {
  const SOCKET s = m_hSocket;
  m_hSocket = INVALID_SOCKET;
  return s;
}

BOOL CAsyncSocket::Bind(UINT nSocketPort, LPCWSTR lpszSocketAddress) {
  sockaddr_in address;
  // Any resolver failure becomes WSAEINVAL here, whereas Connect keeps the error the resolver set.
  if (!ResolveIPv4(lpszSocketAddress, nSocketPort, address)) return FailWith(WSAEINVAL);
  return bind(m_hSocket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

BOOL CAsyncSocket::Listen(int nConnectionBacklog) {
  return listen(m_hSocket, nConnectionBacklog) == 0;
}

BOOL CAsyncSocket::Accept(CAsyncSocket& rConnectedSocket, sockaddr* lpSockAddr,
                          int* lpSockAddrLen) {
  if (rConnectedSocket.m_hSocket != INVALID_SOCKET) return FailWith(WSAEINVAL);
  const SOCKET s = accept(m_hSocket, lpSockAddr, lpSockAddrLen);
  if (s == INVALID_SOCKET) return FALSE;
  rConnectedSocket.m_hSocket = s;
  return TRUE;
}

BOOL CAsyncSocket::Connect(LPCWSTR lpszHostAddress, UINT nHostPort) {
  if (lpszHostAddress == nullptr || *lpszHostAddress == 0) return FailWith(WSAEINVAL);
  sockaddr_in address;
  if (!ResolveIPv4(lpszHostAddress, nHostPort, address)) return FALSE;
  return ConnectHelper(reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

BOOL CAsyncSocket::Connect(const sockaddr* lpSockAddr, int nSockAddrLen) {
  return ConnectHelper(lpSockAddr, nSockAddrLen);
}

// On a non-blocking socket this returns FALSE with WSAEWOULDBLOCK while the connection is still
// being made. Both Connect overloads come through here, so CSocket can wait for the outcome by
// overriding this one method.
BOOL CAsyncSocket::ConnectHelper(const sockaddr* lpSockAddr, int nSockAddrLen) {
  return connect(m_hSocket, lpSockAddr, nSockAddrLen) == 0;
}

int CAsyncSocket::Receive(void* lpBuf, int nBufLen, int nFlags) {
  return recv(m_hSocket, lpBuf, nBufLen, nFlags);
}

int CAsyncSocket::Send(const void* lpBuf, int nBufLen, int nFlags) {
  return send(m_hSocket, lpBuf, nBufLen, nFlags);
}

void CAsyncSocket::Close() {
  if (m_hSocket != INVALID_SOCKET) {
    closesocket(m_hSocket);
    m_hSocket = INVALID_SOCKET;
  }
}

BOOL CAsyncSocket::ShutDown(int nHow) { return shutdown(m_hSocket, nHow) == 0; }

BOOL CAsyncSocket::SetSockOpt(int nOptionName, const void* lpOptionValue, int nOptionLen,
                              int nLevel) {
  return setsockopt(m_hSocket, nLevel, nOptionName, lpOptionValue, nOptionLen) == 0;
}

BOOL CAsyncSocket::GetSockOpt(int nOptionName, void* lpOptionValue, int* lpOptionLen,
                              int nLevel) {
  return getsockopt(m_hSocket, nLevel, nOptionName, lpOptionValue, lpOptionLen) == 0;
}

BOOL CAsyncSocket::IOCtl(long lCommand, DWORD* lpArgument) {
  if (lpArgument == nullptr) return FailWith(WSAEFAULT);
  u_long value = *lpArgument;
  if (ioctlsocket(m_hSocket, lCommand, &value) != 0) return FALSE;
  *lpArgument = static_cast<DWORD>(value);
  return TRUE;
}

// A mask of 0 puts the socket back into blocking mode; which events a non-zero mask names makes no
// difference.
BOOL CAsyncSocket::AsyncSelect(long lEvent) {
  u_long nonBlocking = lEvent != 0 ? 1 : 0;
  return ioctlsocket(m_hSocket, static_cast<long>(FIONBIO), &nonBlocking) == 0;
}

BOOL CAsyncSocket::GetSockName(sockaddr* lpSockAddr, int* lpSockAddrLen) {
  return getsockname(m_hSocket, lpSockAddr, lpSockAddrLen) == 0;
}

void CAsyncSocket::OnReceive(int) {}
void CAsyncSocket::OnSend(int) {}
void CAsyncSocket::OnOutOfBandData(int) {}
void CAsyncSocket::OnAccept(int) {}
void CAsyncSocket::OnConnect(int) {}
void CAsyncSocket::OnClose(int) {}

CSocket::CSocket() = default;

CSocket::~CSocket() = default;

// The full event mask makes the socket non-blocking, so the waiting happens in poll, where it can
// be bounded.
BOOL CSocket::Create(UINT nSocketPort, int nSocketType, LPCWSTR lpszSocketAddress) {
  return CAsyncSocket::Create(nSocketPort, nSocketType, FD_ALL_EVENTS, lpszSocketAddress);
}

BOOL CSocket::WaitReady(short events, int timeoutOption, DWORD fallbackMs) {
  if (m_hSocket == INVALID_SOCKET) return FailWith(WSAENOTSOCK);
  DWORD limit = 0;
  int len = sizeof limit;
  // A time-out that is not set reads as 0, so 0 selects the fallback, as does a failed query.
  if (timeoutOption == 0 || getsockopt(m_hSocket, SOL_SOCKET, timeoutOption, &limit, &len) != 0 ||
      limit == 0)
    limit = fallbackMs;
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(limit);
  pollfd p{static_cast<int>(m_hSocket), events, 0};
  for (;;) {
    int wait = -1;
    if (limit != INFINITE) {
      // Worked out anew on each pass so that signals do not stretch the wait: with a limit of 5000
      // ms and an EINTR after 2000, poll gets about 3000 the next time.
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      wait = left > 0 ? static_cast<int>(std::min<long long>(left, INT_MAX)) : 0;
    }
    const int rc = ::poll(&p, 1, wait);
    if (rc > 0) return TRUE;  // ready, or an error/hang-up the next call reports
    if (rc == 0) return FailWith(WSAETIMEDOUT);
    if (errno != EINTR) return FailWith(platform::WsaErrorFromErrno(errno));
  }
}

BOOL CSocket::ConnectHelper(const sockaddr* lpSockAddr, int nSockAddrLen) {
  if (connect(m_hSocket, lpSockAddr, nSockAddrLen) == 0) return TRUE;
  if (WSAGetLastError() != WSAEWOULDBLOCK) return FALSE;
  if (!WaitReady(POLLOUT, SO_SNDTIMEO, kDefaultConnectTimeoutMs)) return FALSE;
  int error = 0;
  int len = sizeof error;
  // The socket turns writable when the attempt ends, whether it succeeded or not; SO_ERROR tells
  // which.
  if (getsockopt(m_hSocket, SOL_SOCKET, SO_ERROR, &error, &len) != 0) return FALSE;
  if (error != 0) return FailWith(error);
  return TRUE;
}

BOOL CSocket::Accept(CAsyncSocket& rConnectedSocket, sockaddr* lpSockAddr, int* lpSockAddrLen) {
  for (;;) {
    if (CAsyncSocket::Accept(rConnectedSocket, lpSockAddr, lpSockAddrLen)) return TRUE;
    if (WSAGetLastError() != WSAEWOULDBLOCK) return FALSE;
    // Another thread may take the connection between poll and accept; the loop then waits again.
    if (!WaitReady(POLLIN, 0, INFINITE)) return FALSE;
  }
}

int CSocket::Receive(void* lpBuf, int nBufLen, int nFlags) {
  for (;;) {
    const int n = recv(m_hSocket, lpBuf, nBufLen, nFlags);
    if (n >= 0) return n;
    if (WSAGetLastError() != WSAEWOULDBLOCK) return SOCKET_ERROR;
    if (!WaitReady(POLLIN, SO_RCVTIMEO, INFINITE)) return SOCKET_ERROR;
  }
}

// Each wait gets the full time-out again, so the limit applies to a stall and not to the whole
// transfer. If 10000 bytes are asked for and send takes 6000, p moves on by 6000 and 4000 are
// left. After a failure the caller is not told how many bytes went out.
int CSocket::Send(const void* lpBuf, int nBufLen, int nFlags) {
  if (nBufLen < 0 || (lpBuf == nullptr && nBufLen > 0)) {
    WSASetLastError(WSAEFAULT);
    return SOCKET_ERROR;
  }
  const char* p = static_cast<const char*>(lpBuf);
  int left = nBufLen;
  while (left > 0) {
    const int n = send(m_hSocket, p, left, nFlags);
    if (n > 0) {
      p += n;
      left -= n;
      continue;
    }
    if (n < 0 && WSAGetLastError() != WSAEWOULDBLOCK) return SOCKET_ERROR;
    if (!WaitReady(POLLOUT, SO_SNDTIMEO, INFINITE)) return SOCKET_ERROR;
  }
  return nBufLen;
}

void CSocket::Close() { CAsyncSocket::Close(); }
