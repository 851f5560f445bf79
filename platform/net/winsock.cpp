/*
 * Provides Winsock calls on Linux by wrapping the POSIX socket functions. A typical call turns the
 * SOCKET into a descriptor, checks its arguments, makes the system call and translates errno into
 * a WSA code, which is stored with SetLastError and read back by WSAGetLastError. Option values
 * that differ between the two systems are converted on the way. Name resolution takes its answers
 * from getaddrinfo or a test hook and builds a list of its own, which has to be released with
 * FreeAddrInfoW. Threads share the startup count, which is atomic, and the hook, which sits behind
 * a mutex.
 */
#include "platform/net/winsock.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "platform/base/lasterror.h"
#include "platform/base/utf.h"

namespace {

// Raised by each successful WSAStartup and lowered by WSACleanup; the socket calls here do not
// consult it.
std::atomic<int> g_startupCount{0};

std::mutex g_resolverMutex;
platform::ResolverHook g_resolver;

// Gives -1 for values that cannot be a descriptor, since a cast alone could turn a large handle
// into some other descriptor's number. Descriptor 0 is valid, so callers test for less than 0.
int Fd(SOCKET s) {
  if (s == INVALID_SOCKET || s > static_cast<SOCKET>(INT_MAX)) return -1;
  return static_cast<int>(s);
}

int Fail(int wsaError) {
  SetLastError(static_cast<DWORD>(wsaError));
  return SOCKET_ERROR;
}

// Reads errno, so it has to follow the failed call before anything else can change it.
int FailErrno() { return Fail(platform::WsaErrorFromErrno(errno)); }

bool IsNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_NONBLOCK) != 0;
}

// These two options carry a DWORD of milliseconds in Winsock and a timeval on Linux, so both the
// get and the set path convert them.
bool IsTimeoutOption(int level, int optname) {
  return level == SOL_SOCKET && (optname == SO_SNDTIMEO || optname == SO_RCVTIMEO);
}

}  // namespace

namespace platform {

// EWOULDBLOCK needs no case of its own: on Linux it equals EAGAIN, and a second label with the
// same value would not compile. Codes without a case become WSAEINVAL.
int WsaErrorFromErrno(int error) {
  switch (error) {
    case 0: return 0;
    case EINTR: return WSAEINTR;
    case EBADF: return WSAENOTSOCK;
    case EACCES: return WSAEACCES;
    case EPERM: return WSAEACCES;
    case EFAULT: return WSAEFAULT;
    case EINVAL: return WSAEINVAL;
    case EMFILE:
    case ENFILE: return WSAEMFILE;
    case EAGAIN: return WSAEWOULDBLOCK;
    // A non-blocking connect that is under way gives EINPROGRESS on Linux but WSAEWOULDBLOCK in
    // Winsock, the code on which CSocket::ConnectHelper starts to wait.
    case EINPROGRESS: return WSAEWOULDBLOCK;
    case EALREADY: return WSAEALREADY;
    case ENOTSOCK: return WSAENOTSOCK;
    case EDESTADDRREQ: return WSAEDESTADDRREQ;
    case EMSGSIZE: return WSAEMSGSIZE;
    case EPROTOTYPE: return WSAEPROTOTYPE;
    case ENOPROTOOPT: return WSAENOPROTOOPT;
    case EPROTONOSUPPORT: return WSAEPROTONOSUPPORT;
    case ESOCKTNOSUPPORT: return WSAESOCKTNOSUPPORT;
    case EOPNOTSUPP: return WSAEOPNOTSUPP;
    case EPFNOSUPPORT: return WSAEPFNOSUPPORT;
    case EAFNOSUPPORT: return WSAEAFNOSUPPORT;
    case EADDRINUSE: return WSAEADDRINUSE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH: return WSAENETUNREACH;
    case ENETRESET: return WSAENETRESET;
    case ECONNABORTED: return WSAECONNABORTED;
    case ECONNRESET: return WSAECONNRESET;
    case EPIPE: return WSAECONNRESET;
    case ENOBUFS: return WSAENOBUFS;
    case ENOMEM: return WSA_NOT_ENOUGH_MEMORY;
    case EISCONN: return WSAEISCONN;
    case ENOTCONN: return WSAENOTCONN;
    case ESHUTDOWN: return WSAESHUTDOWN;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case ELOOP: return WSAELOOP;
    case ENAMETOOLONG: return WSAENAMETOOLONG;
    case EHOSTDOWN: return WSAEHOSTDOWN;
    case EHOSTUNREACH: return WSAEHOSTUNREACH;
    default: return WSAEINVAL;
  }
}

int WsaErrorFromGai(int error) {
  switch (error) {
    case 0: return 0;
    case EAI_AGAIN: return WSATRY_AGAIN;
    case EAI_BADFLAGS: return WSAEINVAL;
    case EAI_FAIL: return WSANO_RECOVERY;
    case EAI_FAMILY: return WSAEAFNOSUPPORT;
    case EAI_MEMORY: return WSA_NOT_ENOUGH_MEMORY;
    case EAI_NONAME: return WSAHOST_NOT_FOUND;
    case EAI_SERVICE: return WSATYPE_NOT_FOUND;
    case EAI_SOCKTYPE: return WSAESOCKTNOSUPPORT;
#ifdef EAI_NODATA
    case EAI_NODATA: return WSANO_DATA;
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY: return WSANO_DATA;
#endif
    // The reason is in errno here, so this function must run directly after getaddrinfo.
    case EAI_SYSTEM: return WsaErrorFromErrno(errno);
    default: return WSANO_RECOVERY;
  }
}

// Unlike send and recv, connect is not repeated after EINTR: the attempt goes on in the
// background, and the caller sees WSAEINTR.
int WsConnect(SOCKET s, const sockaddr* name, long long namelen) {
  const int fd = Fd(s);
  if (fd < 0) return Fail(WSAENOTSOCK);
  if (name == nullptr || namelen <= 0 || namelen > static_cast<long long>(sizeof(sockaddr_storage)))
    return Fail(WSAEFAULT);
  if (::connect(fd, name, static_cast<socklen_t>(namelen)) == 0) return 0;
  return FailErrno();
}

int WsSend(SOCKET s, const void* buf, long long len, int flags) {
  const int fd = Fd(s);
  if (fd < 0) return Fail(WSAENOTSOCK);
  // The byte count is returned as an int, so a length above INT_MAX is refused.
  if (len < 0 || len > INT_MAX || (buf == nullptr && len > 0)) return Fail(WSAEFAULT);
  ssize_t n;
  do {
    // Without MSG_NOSIGNAL, writing to a connection that the peer has closed could raise SIGPIPE,
    // which ends the process by default. With it the call fails with EPIPE, which is reported as
    // WSAECONNRESET.
    n = ::send(fd, buf, static_cast<size_t>(len), flags | MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  if (n >= 0) return static_cast<int>(n);
  // A blocking call that ran into SO_RCVTIMEO/SO_SNDTIMEO reports EAGAIN on
  // Linux; Winsock reports a time-out.
  if ((errno == EAGAIN || errno == EWOULDBLOCK) && !IsNonBlocking(fd)) return Fail(WSAETIMEDOUT);
  return FailErrno();
}

int WsRecv(SOCKET s, void* buf, long long len, int flags) {
  const int fd = Fd(s);
  if (fd < 0) return Fail(WSAENOTSOCK);
  if (len < 0 || len > INT_MAX || (buf == nullptr && len > 0)) return Fail(WSAEFAULT);
  ssize_t n;
  do {
    n = ::recv(fd, buf, static_cast<size_t>(len), flags);
  } while (n < 0 && errno == EINTR);
  if (n >= 0) return static_cast<int>(n);
  // A blocking call that ran into SO_RCVTIMEO/SO_SNDTIMEO reports EAGAIN on
  // Linux; Winsock reports a time-out.
  if ((errno == EAGAIN || errno == EWOULDBLOCK) && !IsNonBlocking(fd)) return Fail(WSAETIMEDOUT);
  return FailErrno();
}

int WsSetSockOpt(SOCKET s, int level, int optname, const void* optval, long long optlen) {
  const int fd = Fd(s);
  if (fd < 0) return Fail(WSAENOTSOCK);
  if (optval == nullptr || optlen < 0 || optlen > INT_MAX) return Fail(WSAEFAULT);
  if (IsTimeoutOption(level, optname)) {
    if (optlen < static_cast<long long>(sizeof(DWORD))) return Fail(WSAEFAULT);
    DWORD ms;
    std::memcpy(&ms, optval, sizeof ms);
    timeval tv{};
    // 1500 ms becomes 1 s and 500000 microseconds. 0 ms gives a zero timeval, which means no
    // time-out on Linux as it does in Winsock.
    tv.tv_sec = static_cast<time_t>(ms / 1000);
    tv.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
    if (::setsockopt(fd, level, optname, &tv, sizeof tv) != 0) return FailErrno();
    return 0;
  }
  if (::setsockopt(fd, level, optname, optval, static_cast<socklen_t>(optlen)) != 0)
    return FailErrno();
  return 0;
}

int WsGetSockOpt(SOCKET s, int level, int optname, void* optval, int* optlen) {
  const int fd = Fd(s);
  if (fd < 0) return Fail(WSAENOTSOCK);
  if (optval == nullptr || optlen == nullptr || *optlen < 0) return Fail(WSAEFAULT);
  if (IsTimeoutOption(level, optname)) {
    if (*optlen < static_cast<int>(sizeof(DWORD))) return Fail(WSAEFAULT);
    timeval tv{};
    socklen_t len = sizeof tv;
    if (::getsockopt(fd, level, optname, &tv, &len) != 0) return FailErrno();
    // The way back: 1 s and 500000 microseconds give 1000 + 500 = 1500 ms.
    const DWORD ms = static_cast<DWORD>(tv.tv_sec * 1000 + tv.tv_usec / 1000);
    std::memcpy(optval, &ms, sizeof ms);
    *optlen = sizeof ms;
    return 0;
  }
  socklen_t len = static_cast<socklen_t>(*optlen);
  if (::getsockopt(fd, level, optname, optval, &len) != 0) return FailErrno();
  *optlen = static_cast<int>(len);
  // SO_ERROR yields an errno value; it is translated in place so that the caller gets a WSA code
  // it can compare or set as the last error.
  if (level == SOL_SOCKET && optname == SO_ERROR && len >= sizeof(int)) {
    int error;
    std::memcpy(&error, optval, sizeof error);
    error = WsaErrorFromErrno(error);
    std::memcpy(optval, &error, sizeof error);
  }
  return 0;
}

int WsShutdown(SOCKET s, int how) {
  const int fd = Fd(s);
  if (fd < 0) return Fail(WSAENOTSOCK);
  // The value goes to shutdown() unchanged, so the SD_ constants have to match SHUT_RD, SHUT_WR
  // and SHUT_RDWR.
  if (how < SD_RECEIVE || how > SD_BOTH) return Fail(WSAEINVAL);
  if (::shutdown(fd, how) != 0) return FailErrno();
  return 0;
}

int WsBind(SOCKET s, const sockaddr* name, long long namelen) {
  const int fd = Fd(s);
  if (fd < 0) return Fail(WSAENOTSOCK);
  if (name == nullptr || namelen <= 0 || namelen > static_cast<long long>(sizeof(sockaddr_storage)))
    return Fail(WSAEFAULT);
  if (::bind(fd, name, static_cast<socklen_t>(namelen)) != 0) return FailErrno();
  return 0;
}

int WsListen(SOCKET s, int backlog) {
  const int fd = Fd(s);
  if (fd < 0) return Fail(WSAENOTSOCK);
  if (::listen(fd, backlog) != 0) return FailErrno();
  return 0;
}

SOCKET WsAccept(SOCKET s, sockaddr* addr, int* addrlen) {
  const int fd = Fd(s);
  if (fd < 0) {
    Fail(WSAENOTSOCK);
    return INVALID_SOCKET;
  }
  if ((addr == nullptr) != (addrlen == nullptr) || (addrlen != nullptr && *addrlen < 0)) {
    Fail(WSAEFAULT);
    return INVALID_SOCKET;
  }
  socklen_t len = addrlen != nullptr ? static_cast<socklen_t>(*addrlen) : 0;
  int conn;
  do {
    conn = ::accept4(fd, addr, addrlen != nullptr ? &len : nullptr, SOCK_CLOEXEC);
  } while (conn < 0 && errno == EINTR);
  if (conn < 0) {
    FailErrno();
    return INVALID_SOCKET;
  }
  // Written only on success, so a caller that tries again after WSAEWOULDBLOCK still passes the
  // size of its buffer. The value can exceed that size, which means the address was cut.
  if (addrlen != nullptr) *addrlen = static_cast<int>(len);
  return static_cast<SOCKET>(conn);
}

int WsGetSockName(SOCKET s, sockaddr* name, int* namelen) {
  const int fd = Fd(s);
  if (fd < 0) return Fail(WSAENOTSOCK);
  if (name == nullptr || namelen == nullptr || *namelen < 0) return Fail(WSAEFAULT);
  socklen_t len = static_cast<socklen_t>(*namelen);
  if (::getsockname(fd, name, &len) != 0) return FailErrno();
  *namelen = static_cast<int>(len);
  return 0;
}

void SetResolverHookForTests(ResolverHook hook) {
  std::lock_guard<std::mutex> lock(g_resolverMutex);
  g_resolver = std::move(hook);
}

}  // namespace platform

int WSAStartup(WORD wVersionRequested, LPWSADATA lpWSAData) {
  const int major = LOBYTE(wVersionRequested);
  const int minor = HIBYTE(wVersionRequested);
  if (lpWSAData == nullptr) return WSAEFAULT;
  std::memset(lpWSAData, 0, sizeof *lpWSAData);
  lpWSAData->wHighVersion = MAKEWORD(2, 2);
  // Versions below 1.1 are refused, but the data still names 2.2 as the version on offer.
  if (major < 1 || (major == 1 && minor < 1)) {
    lpWSAData->wVersion = MAKEWORD(2, 2);
    return WSAVERNOTSUPPORTED;
  }
  // Grants what was asked for up to 2.2: 2.0 stays 2.0, while 2.5 and 3.1 become 2.2. Major
  // version 1 gets 1.1.
  lpWSAData->wVersion = major >= 2 ? MAKEWORD(2, (major == 2 && minor < 2) ? minor : 2)
                                   : MAKEWORD(1, 1);
  std::strcpy(lpWSAData->szDescription, "WinSock 2.0");
  std::strcpy(lpWSAData->szSystemStatus, "Running");
  ++g_startupCount;
  return 0;
}

int WSACleanup() {
  int count = g_startupCount.load();
  // A failed exchange reloads count, so the loop ends once this thread has taken one off or the
  // count is 0. Testing and lowering in one step keeps two threads from pushing it below 0. After
  // a success count still holds the old, positive value, which the test below relies on.
  while (count > 0 && !g_startupCount.compare_exchange_weak(count, count - 1)) {
  }
  if (count <= 0) {
    SetLastError(WSANOTINITIALISED);
    return SOCKET_ERROR;
  }
  return 0;
}

int WSAGetLastError() { return static_cast<int>(GetLastError()); }

void WSASetLastError(int iError) { SetLastError(static_cast<DWORD>(iError)); }

int closesocket(SOCKET s) {
  const int fd = Fd(s);
  if (fd < 0) return Fail(WSAENOTSOCK);
  // close() releases the descriptor even when it reports EINTR; retrying
  // could close a descriptor another thread has just been given.
  if (::close(fd) != 0 && errno != EINTR) return FailErrno();
  return 0;
}

int ioctlsocket(SOCKET s, long cmd, u_long* argp) {
  const int fd = Fd(s);
  if (fd < 0) return Fail(WSAENOTSOCK);
  if (argp == nullptr) return Fail(WSAEFAULT);
  if (cmd == static_cast<long>(FIONBIO)) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0) return FailErrno();
    // F_SETFL replaces the status flags as a whole, so the current ones are read first and only
    // O_NONBLOCK is changed.
    const int wanted = *argp != 0 ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    if (::fcntl(fd, F_SETFL, wanted) != 0) return FailErrno();
    return 0;
  }
  if (cmd == static_cast<long>(FIONREAD)) {
    int available = 0;
    if (::ioctl(fd, FIONREAD, &available) != 0) return FailErrno();
    *argp = static_cast<u_long>(available);
    return 0;
  }
  return Fail(WSAEINVAL);
}

namespace {

// Copies the address and name, so the entry outlives the list it was made from. The allocators
// have to match FreeAddrInfoW: calloc for the address, new for the entry and the name. The address
// block has the size of sockaddr_storage even for a short address.
ADDRINFOW* NewEntry(const sockaddr* address, socklen_t length, int socktype, int protocol,
                    const char* canonName) {
  std::u16string canon;
  if (canonName != nullptr) canon = platform::Utf8ToUtf16(canonName);
  auto* entry = new (std::nothrow) ADDRINFOW{};
  if (entry == nullptr) return nullptr;
  entry->ai_addr = static_cast<sockaddr*>(std::calloc(1, sizeof(sockaddr_storage)));
  if (entry->ai_addr == nullptr) {
    delete entry;
    return nullptr;
  }
  std::memcpy(entry->ai_addr, address, std::min<size_t>(length, sizeof(sockaddr_storage)));
  entry->ai_addrlen = length;
  entry->ai_family = address->sa_family;
  entry->ai_socktype = socktype;
  entry->ai_protocol = protocol;
  if (canonName != nullptr) {
    // If the name cannot be allocated it stays null, and the entry is still returned.
    entry->ai_canonname = new (std::nothrow) WCHAR[canon.size() + 1];
    if (entry->ai_canonname != nullptr) {
      std::memcpy(entry->ai_canonname, canon.c_str(), (canon.size() + 1) * sizeof(WCHAR));
    }
  }
  return entry;
}

}  // namespace

// An error is both returned and set as the last error, and after one a non-null ppResult points to
// a null list. The names are converted to UTF-8, the form in which the hook and getaddrinfo
// receive them.
INT GetAddrInfoW(LPCWSTR pNodeName, LPCWSTR pServiceName, const ADDRINFOW* pHints,
                 PADDRINFOW* ppResult) {
  if (ppResult == nullptr) {
    SetLastError(WSAEFAULT);
    return WSAEFAULT;
  }
  *ppResult = nullptr;
  if (pNodeName == nullptr && pServiceName == nullptr) {
    SetLastError(WSAHOST_NOT_FOUND);
    return WSAHOST_NOT_FOUND;
  }
  const std::string node = pNodeName != nullptr ? platform::Utf16ToUtf8(pNodeName) : std::string();
  const std::string service =
      pServiceName != nullptr ? platform::Utf16ToUtf8(pServiceName) : std::string();
  const int family = pHints != nullptr ? pHints->ai_family : AF_UNSPEC;
  const int socktype = pHints != nullptr ? pHints->ai_socktype : 0;
  const int protocol = pHints != nullptr ? pHints->ai_protocol : 0;

  ADDRINFOW* head = nullptr;
  // Points at the link to fill next, so entries keep their order and the first needs no special
  // case.
  ADDRINFOW** tail = &head;
  int error = 0;
  bool anyAddress = false;

  platform::ResolverHook hook;
  {
    std::lock_guard<std::mutex> lock(g_resolverMutex);
    // Copied under the lock and called outside it, so a slow hook does not hold up other threads
    // and a hook may replace itself.
    hook = g_resolver;
  }
  if (hook) {
    std::vector<platform::ResolvedAddress> found;
    // An error from the hook is passed on untranslated, so it has to be a WSA code already.
    error = hook(node, service, found);
    if (error == 0) {
      for (const auto& a : found) {
        const auto* sa = reinterpret_cast<const sockaddr*>(&a.address);
        anyAddress = true;
        if (family != AF_UNSPEC && sa->sa_family != family) continue;
        ADDRINFOW* entry = NewEntry(sa, a.length, socktype != 0 ? socktype : SOCK_STREAM,
                                    protocol, nullptr);
        if (entry == nullptr) {
          error = WSA_NOT_ENOUGH_MEMORY;
          break;
        }
        *tail = entry;
        tail = &entry->ai_next;
      }
      // A name that has addresses, but none of the wanted family, gives WSANO_DATA, for example
      // when AF_INET is asked for and only IPv6 was found. No address at all gives
      // WSAHOST_NOT_FOUND.
      if (error == 0 && head == nullptr) error = anyAddress ? WSANO_DATA : WSAHOST_NOT_FOUND;
    }
  } else {
    addrinfo hints{};
    if (pHints != nullptr) {
      hints.ai_flags = pHints->ai_flags;
      hints.ai_family = family;
      hints.ai_socktype = socktype;
      hints.ai_protocol = protocol;
    }
    addrinfo* list = nullptr;
    // A null name has to stay null here, because getaddrinfo does not treat an empty string as a
    // missing one.
    const int rc = ::getaddrinfo(pNodeName != nullptr ? node.c_str() : nullptr,
                                 pServiceName != nullptr ? service.c_str() : nullptr,
                                 pHints != nullptr ? &hints : nullptr, &list);
    if (rc != 0) {
      error = platform::WsaErrorFromGai(rc);
    } else {
      for (addrinfo* p = list; p != nullptr; p = p->ai_next) {
        if (p->ai_addr == nullptr) continue;
        ADDRINFOW* entry = NewEntry(p->ai_addr, p->ai_addrlen, p->ai_socktype, p->ai_protocol,
                                    p == list ? p->ai_canonname : nullptr);
        if (entry == nullptr) {
          error = WSA_NOT_ENOUGH_MEMORY;
          break;
        }
        entry->ai_flags = p->ai_flags;
        *tail = entry;
        tail = &entry->ai_next;
      }
      ::freeaddrinfo(list);
      if (error == 0 && head == nullptr) error = WSANO_DATA;
    }
  }
  if (error != 0) {
    // Releases the entries appended before the failure; head may still be null, which the loop in
    // FreeAddrInfoW accepts.
    FreeAddrInfoW(head);
    SetLastError(static_cast<DWORD>(error));
    return error;
  }
  *ppResult = head;
  return 0;
}

void FreeAddrInfoW(PADDRINFOW pAddrInfo) {
  while (pAddrInfo != nullptr) {
    // The link is read before the entry that holds it is deleted.
    ADDRINFOW* next = pAddrInfo->ai_next;
    std::free(pAddrInfo->ai_addr);
    delete[] pAddrInfo->ai_canonname;
    delete pAddrInfo;
    pAddrInfo = next;
  }
}
