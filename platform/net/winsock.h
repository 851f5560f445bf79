// Winsock 2 over BSD sockets.
//
// SOCKET is pointer-sized and unsigned as on 64-bit Windows; its value is the
// Linux descriptor, and INVALID_SOCKET is ~0, which is what a failed BSD
// socket() (-1) converts to.
//
// The Winsock calls that share a name with a BSD call (connect, send, recv,
// setsockopt, getsockopt, shutdown, bind, listen, accept, getsockname) are
// overloads that take part only when the first argument has the type SOCKET,
// so BSD code that passes an int descriptor keeps the C library's call.
// Through SOCKET they behave as Winsock does:
//  * failures return SOCKET_ERROR and leave a WSA error number (WSAE*, the
//    Windows values) in the thread's last error (WSAGetLastError ==
//    GetLastError, as on Windows);
//  * send never raises SIGPIPE (MSG_NOSIGNAL is always added);
//  * SO_SNDTIMEO/SO_RCVTIMEO take and give a DWORD in milliseconds;
//  * getsockopt(SO_ERROR) gives the pending error as a WSA number;
//  * a non-blocking connect in progress fails with WSAEWOULDBLOCK, and a
//    blocking receive or send that ran into its time-out with WSAETIMEDOUT.
//
// socket(), select(), gethostname(), gethostbyname(), inet_ntoa() and
// getaddrinfo() are the C library's. select() keeps the BSD meaning of its
// first argument (highest descriptor + 1); Winsock ignores it, so code
// written for Windows must pass it.
#pragma once

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <concepts>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/wintypes.h"

using SOCKET = UINT_PTR;
#define INVALID_SOCKET (static_cast<SOCKET>(~static_cast<SOCKET>(0)))
#define SOCKET_ERROR (-1)

#define SD_RECEIVE 0
#define SD_SEND 1
#define SD_BOTH 2

#ifndef PASCAL
#define PASCAL
#endif
#ifndef WSAAPI
#define WSAAPI
#endif

using SOCKADDR = sockaddr;
using PSOCKADDR = sockaddr*;
using LPSOCKADDR = sockaddr*;
using SOCKADDR_IN = sockaddr_in;
using PSOCKADDR_IN = sockaddr_in*;
using SOCKADDR_STORAGE = sockaddr_storage;
using IN_ADDR = in_addr;
using ADDRINFOA = addrinfo;
using PADDRINFOA = addrinfo*;
using TIMEVAL = timeval;
using HOSTENT = hostent;


// Network event bits of CAsyncSocket/WSAAsyncSelect.
#define FD_READ 0x01
#define FD_WRITE 0x02
#define FD_OOB 0x04
#define FD_ACCEPT 0x08
#define FD_CONNECT 0x10
#define FD_CLOSE 0x20

// WSA error numbers (Windows values).
#define WSA_NOT_ENOUGH_MEMORY 8L
#define WSA_INVALID_PARAMETER 87L
#define WSAEINTR 10004L
#define WSAEBADF 10009L
#define WSAEACCES 10013L
#define WSAEFAULT 10014L
#define WSAEINVAL 10022L
#define WSAEMFILE 10024L
#define WSAEWOULDBLOCK 10035L
#define WSAEINPROGRESS 10036L
#define WSAEALREADY 10037L
#define WSAENOTSOCK 10038L
#define WSAEDESTADDRREQ 10039L
#define WSAEMSGSIZE 10040L
#define WSAEPROTOTYPE 10041L
#define WSAENOPROTOOPT 10042L
#define WSAEPROTONOSUPPORT 10043L
#define WSAESOCKTNOSUPPORT 10044L
#define WSAEOPNOTSUPP 10045L
#define WSAEPFNOSUPPORT 10046L
#define WSAEAFNOSUPPORT 10047L
#define WSAEADDRINUSE 10048L
#define WSAEADDRNOTAVAIL 10049L
#define WSAENETDOWN 10050L
#define WSAENETUNREACH 10051L
#define WSAENETRESET 10052L
#define WSAECONNABORTED 10053L
#define WSAECONNRESET 10054L
#define WSAENOBUFS 10055L
#define WSAEISCONN 10056L
#define WSAENOTCONN 10057L
#define WSAESHUTDOWN 10058L
#define WSAETIMEDOUT 10060L
#define WSAECONNREFUSED 10061L
#define WSAELOOP 10062L
#define WSAENAMETOOLONG 10063L
#define WSAEHOSTDOWN 10064L
#define WSAEHOSTUNREACH 10065L
#define WSAVERNOTSUPPORTED 10092L
#define WSANOTINITIALISED 10093L
#define WSATYPE_NOT_FOUND 10109L
#define WSAHOST_NOT_FOUND 11001L
#define WSATRY_AGAIN 11002L
#define WSANO_RECOVERY 11003L
#define WSANO_DATA 11004L
#define ERROR_VC_DISCONNECTED 240L

#define WSADESCRIPTION_LEN 256
#define WSASYS_STATUS_LEN 128

struct WSADATA {
  WORD wVersion;
  WORD wHighVersion;
  unsigned short iMaxSockets;
  unsigned short iMaxUdpDg;
  char* lpVendorInfo;
  char szDescription[WSADESCRIPTION_LEN + 1];
  char szSystemStatus[WSASYS_STATUS_LEN + 1];
};
using LPWSADATA = WSADATA*;

// Wide address information; one block per entry, freed by FreeAddrInfoW.
struct ADDRINFOW {
  int ai_flags;
  int ai_family;
  int ai_socktype;
  int ai_protocol;
  size_t ai_addrlen;
  WCHAR* ai_canonname;
  sockaddr* ai_addr;
  ADDRINFOW* ai_next;
};
using PADDRINFOW = ADDRINFOW*;

// Versions 1.1 to 2.2 are accepted; the counts are kept but no call needs
// WSAStartup first.
int WSAStartup(WORD wVersionRequested, LPWSADATA lpWSAData);
int WSACleanup();
int WSAGetLastError();
void WSASetLastError(int iError);

int closesocket(SOCKET s);
// FIONBIO (non-blocking on/off) and FIONREAD (bytes waiting).
int ioctlsocket(SOCKET s, long cmd, u_long* argp);

// 0 or a WSA error number (also left in the last error). Host names are
// UTF-16; the service is a port number or a service name.
INT GetAddrInfoW(LPCWSTR pNodeName, LPCWSTR pServiceName, const ADDRINFOW* pHints,
                 PADDRINFOW* ppResult);
void FreeAddrInfoW(PADDRINFOW pAddrInfo);

namespace platform {

// The operations behind the SOCKET overloads below.
int WsConnect(SOCKET s, const sockaddr* name, long long namelen);
int WsSend(SOCKET s, const void* buf, long long len, int flags);
int WsRecv(SOCKET s, void* buf, long long len, int flags);
int WsSetSockOpt(SOCKET s, int level, int optname, const void* optval, long long optlen);
int WsGetSockOpt(SOCKET s, int level, int optname, void* optval, int* optlen);
int WsShutdown(SOCKET s, int how);
int WsBind(SOCKET s, const sockaddr* name, long long namelen);
int WsListen(SOCKET s, int backlog);
SOCKET WsAccept(SOCKET s, sockaddr* addr, int* addrlen);
int WsGetSockName(SOCKET s, sockaddr* name, int* namelen);

// errno value -> WSA error number.
int WsaErrorFromErrno(int error);
// getaddrinfo result (EAI_*) -> WSA error number.
int WsaErrorFromGai(int error);

// Name resolution for tests: when set, GetAddrInfoW asks the hook instead
// of the system resolver. The hook returns 0 and fills `out`, or a WSA
// error number. The hints' family and socket type still filter what it
// returns (an answer with no address of the asked family is WSANO_DATA).
struct ResolvedAddress {
  sockaddr_storage address{};
  socklen_t length = 0;
};
using ResolverHook =
    std::function<int(const std::string& node, const std::string& service,
                      std::vector<ResolvedAddress>& out)>;
void SetResolverHookForTests(ResolverHook hook);  // empty = system resolver

}  // namespace platform

template <typename S>
concept WinsockSocket = std::same_as<S, SOCKET>;

template <WinsockSocket S, std::integral L>
inline int connect(S s, const sockaddr* name, L namelen) {
  return platform::WsConnect(s, name, static_cast<long long>(namelen));
}
template <WinsockSocket S, std::integral L>
inline int send(S s, const void* buf, L len, int flags) {
  return platform::WsSend(s, buf, static_cast<long long>(len), flags);
}
template <WinsockSocket S, std::integral L>
inline int recv(S s, void* buf, L len, int flags) {
  return platform::WsRecv(s, buf, static_cast<long long>(len), flags);
}
template <WinsockSocket S, std::integral L>
inline int setsockopt(S s, int level, int optname, const void* optval, L optlen) {
  return platform::WsSetSockOpt(s, level, optname, optval, static_cast<long long>(optlen));
}
template <WinsockSocket S>
inline int getsockopt(S s, int level, int optname, void* optval, int* optlen) {
  return platform::WsGetSockOpt(s, level, optname, optval, optlen);
}
template <WinsockSocket S>
inline int shutdown(S s, int how) {
  return platform::WsShutdown(s, how);
}
template <WinsockSocket S, std::integral L>
inline int bind(S s, const sockaddr* name, L namelen) {
  return platform::WsBind(s, name, static_cast<long long>(namelen));
}
template <WinsockSocket S>
inline int listen(S s, int backlog) {
  return platform::WsListen(s, backlog);
}
template <WinsockSocket S>
inline SOCKET accept(S s, sockaddr* addr, int* addrlen) {
  return platform::WsAccept(s, addr, addrlen);
}
template <WinsockSocket S>
inline int getsockname(S s, sockaddr* name, int* namelen) {
  return platform::WsGetSockName(s, name, namelen);
}
