// Winsock layer and the bounded plain socket against real loopback peers.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include "net/base_socket.h"
#include "platform/net/iphlpapi.h"
#include "platform/net/winsock.h"
#include "tools/test_peers/frame_peer.h"

namespace {

// Both the address and the port go in network byte order, so port 443 (0x01BB) is stored as the
// bytes 01 BB. The cast keeps the low 16 bits only, so the caller must pass a port in 0..65535.
sockaddr_in Loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  return a;
}

// Ties the resolver hook to a C++ scope, so a test that returns early from an ASSERT still removes
// it. The destructor sets null instead of putting an earlier hook back, so two of these must not
// be nested.
class ResolverScope {
 public:
  explicit ResolverScope(platform::ResolverHook hook) {
    platform::SetResolverHookForTests(std::move(hook));
  }
  ~ResolverScope() { platform::SetResolverHookForTests(nullptr); }
};

// Same pattern for the connect time-out: leaving the scope sets 0, not the value that was there
// before. An inner scope would therefore also cancel the outer one's value.
class ConnectTimeoutScope {
 public:
  explicit ConnectTimeoutScope(DWORD ms) { net::SetConnectTimeoutForTests(ms); }
  ~ConnectTimeoutScope() { net::SetConnectTimeoutForTests(0); }
};

TEST(Winsock, ErrorsAreWsaNumbers) {
  const SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_NE(s, INVALID_SOCKET);
  sockaddr_in refused = Loopback(peers::ClosedPort());
  EXPECT_EQ(connect(s, reinterpret_cast<sockaddr*>(&refused), sizeof refused), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
  EXPECT_EQ(closesocket(s), 0);

  char c;
  // With no valid handle, both recv and closesocket must fail and leave WSAENOTSOCK behind. The
  // error is read straight after each call, before another call can replace it.
  EXPECT_EQ(recv(INVALID_SOCKET, &c, 1, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
  EXPECT_EQ(closesocket(INVALID_SOCKET), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);

  const SOCKET nb = socket(AF_INET, SOCK_STREAM, 0);
  // A non-zero argument to FIONBIO turns blocking off, so the connect below may return before the
  // connection is made.
  u_long on = 1;
  ASSERT_EQ(ioctlsocket(nb, static_cast<long>(FIONBIO), &on), 0);
  peers::FramePeer peer({}, {peers::Script().ReadSome()});
  sockaddr_in a = Loopback(peer.Port());
  const int rc = connect(nb, reinterpret_cast<sockaddr*>(&a), sizeof a);
  // Over loopback a non-blocking connect may finish at once or still be in progress, and either is
  // accepted. The error is looked at only when rc is not 0, because a successful connect need not
  // set it.
  EXPECT_TRUE(rc == 0 || WSAGetLastError() == WSAEWOULDBLOCK);
  // A command the layer does not know must be refused with WSAEINVAL and not be ignored.
  EXPECT_EQ(ioctlsocket(nb, 0x12345, &on), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
  closesocket(nb);
}

TEST(Winsock, TimeoutsAreMillisecondsAndEndBlockingReceives) {
  // The peer stays silent for 300 ms, well beyond the 50 ms time-out set below, so the receive
  // ends by the time-out and not because the peer closed.
  peers::FramePeer peer({}, {peers::Script().Delay(300)});
  const SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = Loopback(peer.Port());
  ASSERT_EQ(connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  // The kernel keeps time-outs in clock ticks: whole seconds read back
  // exactly.
  const DWORD seconds = 3000;
  ASSERT_EQ(setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &seconds, sizeof seconds), 0);
  DWORD back = 0;
  // The length goes in as the room available and comes back as the bytes written, which is 4 for a
  // DWORD.
  int len = sizeof back;
  ASSERT_EQ(getsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &back, &len), 0);
  EXPECT_EQ(back, 3000u);
  EXPECT_EQ(len, 4);
  const DWORD ms = 50;
  ASSERT_EQ(setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &ms, sizeof ms), 0);
  char c;
  EXPECT_EQ(recv(s, &c, 1, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAETIMEDOUT);
  // The option value is a 4-byte DWORD. A 2-byte short must be refused with WSAEFAULT.
  const short tooShort = 5;
  EXPECT_EQ(setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &tooShort, sizeof tooShort), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
  closesocket(s);
}

TEST(Winsock, SendToAClosedPeerFailsWithoutSignal) {
  // With SIGPIPE at its default action a plain send would end the process.
  auto previous = std::signal(SIGPIPE, SIG_DFL);
  peers::FramePeer peer({}, {peers::Script().Close()});
  const SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = Loopback(peer.Port());
  ASSERT_EQ(connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  // Waiting for the peer's script to end puts its Close before the first send.
  peer.Join();
  const std::string block(64 * 1024, 'x');
  int result = 0;
  // A send after the peer has closed can still succeed, because the kernel only buffers the data
  // and learns of the reset later. The loop therefore repeats until the first failure, with a
  // limit of 50 blocks of 64 KiB (3,276,800 bytes) so that it cannot run forever.
  for (int i = 0; i < 50 && result != SOCKET_ERROR; ++i)
    result = send(s, block.data(), static_cast<int>(block.size()), 0);
  EXPECT_EQ(result, SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
  closesocket(s);
  std::signal(SIGPIPE, previous);
}

TEST(Winsock, GetAddrInfoWAsksTheHookAndFiltersByFamily) {
  // Stands in for DNS: v4.test has one IPv4 address, v6.test has only an IPv6 one, and other names
  // fail with WSAHOST_NOT_FOUND.
  ResolverScope hook([](const std::string& node, const std::string&,
                        std::vector<platform::ResolvedAddress>& out) {
    platform::ResolvedAddress r;
    if (node == "v4.test") {
      auto* in = reinterpret_cast<sockaddr_in*>(&r.address);
      in->sin_family = AF_INET;
      inet_pton(AF_INET, "127.0.0.9", &in->sin_addr);
      r.length = sizeof(sockaddr_in);
    } else if (node == "v6.test") {
      auto* in6 = reinterpret_cast<sockaddr_in6*>(&r.address);
      in6->sin6_family = AF_INET6;
      in6->sin6_addr = in6addr_loopback;
      r.length = sizeof(sockaddr_in6);
    } else {
      // The lambda has no declared return type, so each return must have the same type; the cast
      // matches this one to the int of the final return 0.
      return static_cast<int>(WSAHOST_NOT_FOUND);
    }
    out.push_back(r);
    return 0;
  });
  ADDRINFOW hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  ADDRINFOW* list = nullptr;
  ASSERT_EQ(GetAddrInfoW(u"v4.test", u"443", &hints, &list), 0);
  ASSERT_NE(list, nullptr);
  char text[32];
  inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(list->ai_addr)->sin_addr, text, sizeof text);
  EXPECT_STREQ(text, "127.0.0.9");
  FreeAddrInfoW(list);

  // The two failures differ: v6.test resolves, but the AF_INET hint filters out its only address,
  // which gives WSANO_DATA, while for missing.test the hook's own error comes through.
  struct Case {
    const char16_t* node;
    int expected;
  } cases[] = {{u"v6.test", WSANO_DATA}, {u"missing.test", WSAHOST_NOT_FOUND}};
  for (const Case& c : cases) {
    // The list starts as a non-null dummy pointer, so the null check below proves that the failing
    // call cleared it.
    list = reinterpret_cast<ADDRINFOW*>(1);
    EXPECT_EQ(GetAddrInfoW(c.node, u"443", &hints, &list), c.expected);
    EXPECT_EQ(WSAGetLastError(), c.expected);
    EXPECT_EQ(list, nullptr);
  }
  EXPECT_EQ(GetAddrInfoW(u"v4.test", u"443", &hints, nullptr), WSAEFAULT);
}

TEST(Winsock, AdaptersAreListedWithTheBufferProtocol) {
  // eth0 has two addresses and eth1 has none, which covers both the chained address list and the
  // adapter without an address.
  platform::SetAdapterSourceForTests([] {
    platform::AdapterRecord a;
    a.name = "eth0";
    a.index = 2;
    a.hardwareAddress = {0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};
    a.ipv4 = {"192.0.2.10", "192.0.2.11"};
    a.ipv4Masks = {"255.255.255.0", "255.255.255.0"};
    platform::AdapterRecord b;
    b.name = "eth1";
    b.index = 3;
    b.hardwareAddress = {1, 2, 3, 4, 5, 6};
    return std::vector<platform::AdapterRecord>{a, b};
  });
  // There is room for one record only, so the first call must fail and write the size it needs
  // into size.
  ULONG size = sizeof(IP_ADAPTER_INFO);
  std::vector<unsigned char> buffer(size);
  EXPECT_EQ(GetAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data()), &size),
            static_cast<ULONG>(ERROR_BUFFER_OVERFLOW));
  // Two records alone are not enough: each holds one address inline, and eth0's second address
  // needs space of its own.
  ASSERT_GT(size, 2 * sizeof(IP_ADAPTER_INFO));
  // The division rounds down, so one element is added to cover the whole size. A need of two
  // records and a bit gives 2 + 1 = 3 elements. Using records instead of bytes also gives the
  // buffer the right alignment.
  std::vector<IP_ADAPTER_INFO> infos(size / sizeof(IP_ADAPTER_INFO) + 1);
  ASSERT_EQ(GetAdaptersInfo(infos.data(), &size), static_cast<ULONG>(ERROR_SUCCESS));
  const IP_ADAPTER_INFO& first = infos[0];
  EXPECT_EQ(first.AddressLength, 6u);
  EXPECT_EQ(std::memcmp(first.Address, "\x0A\x1B\x2C\x3D\x4E\x5F", 6), 0);
  EXPECT_STREQ(first.IpAddressList.IpAddress.String, "192.0.2.10");
  ASSERT_NE(first.IpAddressList.Next, nullptr);
  EXPECT_STREQ(first.IpAddressList.Next->IpAddress.String, "192.0.2.11");
  ASSERT_NE(first.Next, nullptr);
  EXPECT_STREQ(first.Next->AdapterName, "eth1");
  // An adapter without an address still has its inline entry, which holds the text 0.0.0.0.
  EXPECT_STREQ(first.Next->IpAddressList.IpAddress.String, "0.0.0.0");
  EXPECT_EQ(first.Next->Next, nullptr);
  EXPECT_EQ(GetAdaptersInfo(infos.data(), nullptr), static_cast<ULONG>(ERROR_INVALID_PARAMETER));

  platform::SetAdapterSourceForTests([] { return std::vector<platform::AdapterRecord>{}; });
  EXPECT_EQ(GetAdaptersInfo(infos.data(), &size), static_cast<ULONG>(ERROR_NO_DATA));
  platform::SetAdapterSourceForTests(nullptr);
}

TEST(BaseSocket, ConnectHostOutcomes) {
  // The port reaches the hook as text in service, and the hook converts it and stores it in the
  // address it returns.
  ResolverScope hook([](const std::string& node, const std::string& service,
                        std::vector<platform::ResolvedAddress>& out) {
    platform::ResolvedAddress r;
    if (node == "only-v6.test") {
      auto* in6 = reinterpret_cast<sockaddr_in6*>(&r.address);
      in6->sin6_family = AF_INET6;
      in6->sin6_addr = in6addr_loopback;
      in6->sin6_port = htons(static_cast<uint16_t>(std::stoi(service)));
      r.length = sizeof(sockaddr_in6);
      out.push_back(r);
      return 0;
    }
    if (node == "127.0.0.1") {
      auto* in = reinterpret_cast<sockaddr_in*>(&r.address);
      in->sin_family = AF_INET;
      in->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      in->sin_port = htons(static_cast<uint16_t>(std::stoi(service)));
      r.length = sizeof(sockaddr_in);
      out.push_back(r);
      return 0;
    }
    return static_cast<int>(WSAHOST_NOT_FOUND);
  });
  // Keeps the "never accepts" row short: its connect gives up after 200 ms.
  ConnectTimeoutScope fast(200);
  peers::FramePeer listening({}, {peers::Script().ReadSome()});
  peers::StalledListener stalled;
  ASSERT_TRUE(stalled.ok());
  // expected is the result of ConnectHost, 1 for connected and 0 for failed. error is compared
  // only on failure, so its 0 in the first row is never checked.
  struct Case {
    const char* name;
    const char16_t* host;
    int port;
    int expected;
    DWORD error;
  } cases[] = {
      {"listening", u"127.0.0.1", listening.Port(), 1, 0},
      {"refused", u"127.0.0.1", peers::ClosedPort(), 0, WSAECONNREFUSED},
      {"never accepts", u"127.0.0.1", stalled.Port(), 0, WSAETIMEDOUT},
      {"does not resolve", u"nowhere.test", 443, 0, WSAHOST_NOT_FOUND},
      {"IPv6 only", u"only-v6.test", listening.Port(), 0, WSANO_DATA},
  };
  for (const Case& c : cases) {
    // Each row gets a new socket, so a failed connect cannot affect the next row.
    CBaseSocket s;
    ASSERT_TRUE(s.CreateSocket()) << c.name;
    EXPECT_EQ(s.ConnectHost(c.host, c.port), c.expected) << c.name;
    if (c.expected == 0) {
      EXPECT_EQ(static_cast<DWORD>(WSAGetLastError()), c.error) << c.name;
    }
  }
  // The "listening" row accounts for the single connection. The IPv6 row uses the same port
  // number.
  EXPECT_EQ(listening.Connections(), 1) << "the IPv6-only name made no connect attempt";
}

TEST(BaseSocket, BlockingReceiveHonoursTheTimeoutOption) {
  // After the three bytes the peer is silent for 400 ms, far longer than the 60 ms time-out, so
  // the second receive must time out and not see a close.
  peers::FramePeer peer({}, {peers::Script().Write("abc").Delay(400)});
  CBaseSocket s;
  ASSERT_TRUE(s.CreateSocket());
  sockaddr_in a = Loopback(peer.Port());
  ASSERT_EQ(s.ConnectAddress(reinterpret_cast<sockaddr*>(&a), sizeof a), 1);
  const DWORD ms = 60;
  ASSERT_TRUE(s.SetSockOpt(SO_RCVTIMEO, &ms, sizeof ms));
  char buf[8] = {};
  // Receive returns the 3 bytes that are there without waiting to fill all 8. The zeroed buffer
  // supplies the terminator for the string comparison.
  ASSERT_EQ(s.Receive(buf, 8), 3);
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(s.Receive(buf, 8), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAETIMEDOUT);
}

}  // namespace
