/*
 * Opens non-blocking TCP sockets and gives their connects and receives an upper time bound. A host
 * connect fixes its end moment, resolves the name, starts the connect and polls until the socket
 * is writable or the time is up. A receive under a deadline alternates between a read attempt and
 * a bounded wait. Callers get 0 or SOCKET_ERROR on failure and find the reason in the last error.
 */
#include "net/base_socket.h"

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>

#include "platform/base/lasterror.h"
#include "platform/base/wformat.h"

namespace {

std::atomic<DWORD> g_connectTimeoutMs{CBaseSocket::kConnectTimeoutMs};

}  // namespace

namespace net {

void SetConnectTimeoutForTests(DWORD milliseconds) {
  // Zero means the default, since a wait of 0 ms would give up on a connect still in progress.
  g_connectTimeoutMs = milliseconds != 0 ? milliseconds : CBaseSocket::kConnectTimeoutMs;
}

DWORD ConnectTimeout() { return g_connectTimeoutMs.load(); }

}  // namespace net

CBaseSocket::CBaseSocket() = default;

CBaseSocket::~CBaseSocket() = default;

BOOL CBaseSocket::CreateSocket(UINT nSocketPort, int /*nSocketType*/, LPCWSTR lpszSocketAddress) {
  if (!CAsyncSocket::Create(nSocketPort, SOCK_STREAM, FD_ALL_EVENTS, lpszSocketAddress))
    return FALSE;
  // Every message is written whole and then its reply awaited: holding the
  // tail of a frame back for an acknowledgement (Nagle) only adds the
  // peer's delayed-ACK time to each round trip.
  const int noDelay = 1;
  SetSockOpt(TCP_NODELAY, &noDelay, sizeof noDelay, IPPROTO_TCP);
  return TRUE;
}

void CBaseSocket::SetOption(int option) { option_ = option; }

int CBaseSocket::Receive(void* lpBuf, int nBufLen, int nFlags) {
  if (!receiveDeadline_) return CSocket::Receive(lpBuf, nBufLen, nFlags);
  // Reads before it looks at the clock, so bytes that have already arrived are delivered even
  // after the deadline; only a read that would block can run out of time here.
  for (;;) {
    const int n = recv(m_hSocket, lpBuf, nBufLen, nFlags);
    if (n >= 0) return n;
    if (WSAGetLastError() != WSAEWOULDBLOCK) return SOCKET_ERROR;
    const long long left = std::chrono::duration_cast<std::chrono::milliseconds>(
                               *receiveDeadline_ - std::chrono::steady_clock::now())
                               .count();
    if (left <= 0) {
      WSASetLastError(WSAETIMEDOUT);
      return SOCKET_ERROR;
    }
    DWORD wait = static_cast<DWORD>(std::min<long long>(left, INT_MAX));
    DWORD own = 0;
    int length = sizeof own;
    // The smaller of the time left and the socket's own time-out wins, 0 meaning it has none: with
    // 7000 ms left, a time-out of 3000 waits 3000 and one of 10000 waits 7000.
    if (GetSockOpt(SO_RCVTIMEO, &own, &length) && own != 0) wait = std::min(wait, own);
    if (!WaitReady(POLLIN, 0, wait)) return SOCKET_ERROR;
  }
}

CBaseSocket::Deadline CBaseSocket::ConnectDeadlineFromNow() const {
  return std::chrono::steady_clock::now() + connectDeadline_;
}

int CBaseSocket::ConnectAddress(const sockaddr* address, int length) {
  return ConnectAddressBy(address, length, std::nullopt);
}

int CBaseSocket::ConnectAddressBy(const sockaddr* address, int length, std::optional<Deadline> by) {
  if (m_hSocket == INVALID_SOCKET) {
    WSASetLastError(WSAENOTSOCK);
    return 0;
  }
  if (connect(m_hSocket, address, length) == 0) return 1;
  if (WSAGetLastError() != WSAEWOULDBLOCK) return 0;

  long long waitMs = net::ConnectTimeout();
  if (by) {
    const long long left =
        std::chrono::duration_cast<std::chrono::milliseconds>(*by - std::chrono::steady_clock::now()).count();
    // A deadline can only shorten the connect time-out: of 3000 ms, 9000 left keeps 3000 and 1200
    // left gives 1200. One already past gives 0, a single look without waiting; a negative value
    // would make poll wait for ever.
    waitMs = std::clamp<long long>(left, 0, waitMs);
  }
  pollfd p{static_cast<int>(m_hSocket), POLLOUT, 0};
  int rc;
  do {
    rc = ::poll(&p, 1, static_cast<int>(waitMs));
  } while (rc < 0 && errno == EINTR);
  if (rc == 0) {
    WSASetLastError(WSAETIMEDOUT);
    return 0;
  }
  if (rc < 0) {
    WSASetLastError(platform::WsaErrorFromErrno(errno));
    return 0;
  }
  // Writable also means "failed": only the pending error tells a refused
  // or unreachable connect from an established one.
  int error = 0;
  int len = sizeof error;
  if (getsockopt(m_hSocket, SOL_SOCKET, SO_ERROR, &error, &len) != 0) return 0;
  if (error != 0) {
    WSASetLastError(error);
    return 0;
  }
  return 1;
}

int CBaseSocket::ConnectHost(LPCWSTR host, int port) {
  // The moment is fixed before the look-up, so time spent resolving is taken off what the connect
  // may wait.
  return ConnectHostBy(host, port, ConnectDeadlineFromNow());
}

int CBaseSocket::ConnectHostBy(LPCWSTR host, int port, Deadline by) {
  if (host == nullptr) {
    WSASetLastError(WSAHOST_NOT_FOUND);
    return 0;
  }
  CString service;
  service.Format(u"%d", port);
  ADDRINFOW hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  ADDRINFOW* list = nullptr;
  if (GetAddrInfoW(host, service.GetString(), &hints, &list) != 0 || list == nullptr) return 0;
  const int result = ConnectAddressBy(list->ai_addr, static_cast<int>(list->ai_addrlen), by);
  // Saved because freeing the list may change the last error, which must still tell why the
  // connect failed.
  const DWORD error = GetLastError();
  FreeAddrInfoW(list);
  SetLastError(error);
  return result;
}
