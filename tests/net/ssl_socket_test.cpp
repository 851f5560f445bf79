// The TLS socket against TLS peers with generated certificates.
#include <gtest/gtest.h>

#include <openssl/ssl.h>

#include <filesystem>

#include "net/ssl_socket.h"
#include "net/tls_trust.h"
#include "platform/base/lasterror.h"
#include "tests/net/support/net_test_support.h"
#include "tools/test_peers/drip_proxy.h"
#include "tools/test_peers/frame_peer.h"

namespace {

peers::FramePeer::Options TlsWith(const peers::CertFiles& files) {
  peers::FramePeer::Options o;
  o.tls = true;
  o.certFile = files.cert;
  o.keyFile = files.key;
  return o;
}

void SetReceiveTimeout(CSslSocket& s, DWORD ms) {
  ASSERT_TRUE(s.SetSockOpt(SO_RCVTIMEO, &ms, sizeof ms));
}

class SslSocketTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder_.ok()); }
  const peers::TlsFixture& Certs() { return folder_.Certs(); }
  nettest::TrustedFolder folder_;
};

TEST_F(SslSocketTest, CertificateTable) {
  folder_.SetTrust(Certs().CaFile(), Certs().CrlFile());
  struct Case {
    const char* name;
    const peers::CertFiles& files;
    const char16_t* host;
    int expected;
    DWORD error;
  } cases[] = {
      {"valid by address", Certs().valid, u"127.0.0.1", 1, 0},
      {"valid by name", Certs().valid, u"localhost", 1, 0},
      {"untrusted CA", Certs().untrusted, u"127.0.0.1", 0, SEC_E_UNTRUSTED_ROOT},
      {"wrong name", Certs().wrongName, u"127.0.0.1", 0, CERT_E_CN_NO_MATCH},
      {"expired", Certs().expired, u"127.0.0.1", 0, CERT_E_EXPIRED},
      {"revoked", Certs().revoked, u"127.0.0.1", 0, CRYPT_E_REVOKED},
  };
  for (const Case& c : cases) {
    peers::FramePeer peer(TlsWith(c.files), {peers::Script().ReadUntilClose()});
    CSslSocket s;
    ASSERT_TRUE(s.LoadSecurityInterface()) << c.name;
    EXPECT_EQ(s.ConnectHost(c.host, peer.Port()), c.expected) << c.name;
    EXPECT_EQ(s.IsEstablished(), c.expected == 1) << c.name;
    if (c.expected == 0) {
      EXPECT_EQ(s.GetSocketLastError(), c.error) << c.name;
      EXPECT_EQ(GetLastError(), c.error) << c.name;
      char b[4];
      EXPECT_EQ(s.Send("x", 1), 0) << c.name;
      EXPECT_EQ(s.Receive(b, 4), 0) << c.name;
    }
    s.Close();
  }
}

TEST_F(SslSocketTest, TrustComesOnlyFromTheStoreAndTheConfiguredFiles) {
  // The test CA is not in the system store.
  folder_.SetTrust("", "");
  {
    peers::FramePeer peer(TlsWith(Certs().valid), {peers::Script().ReadUntilClose()});
    CSslSocket s;
    ASSERT_TRUE(s.LoadSecurityInterface());
    EXPECT_EQ(s.ConnectHost(u"127.0.0.1", peer.Port()), 0);
    EXPECT_EQ(s.GetSocketLastError(), SEC_E_UNTRUSTED_ROOT);
  }
  // Without CRLs revocation cannot be checked: the connection proceeds (a
  // warning is logged once).
  folder_.SetTrust(Certs().CaFile(), "");
  {
    peers::FramePeer peer(TlsWith(Certs().revoked), {peers::Script().ReadUntilClose()});
    CSslSocket s;
    ASSERT_TRUE(s.LoadSecurityInterface());
    EXPECT_EQ(s.ConnectHost(u"127.0.0.1", peer.Port()), 1);
  }
  // A CRL file that is named but cannot be read refuses every connection.
  folder_.SetTrust(Certs().CaFile(), folder_.Folder() + "/missing_crl.pem");
  CSslSocket s;
  EXPECT_FALSE(s.LoadSecurityInterface());
  EXPECT_EQ(s.GetSocketLastError(), CRYPT_E_REVOCATION_OFFLINE);
}

// The system's CA file is not parsed for every connection: contexts share
// one store while the settings and the files they name stay as they are.
// A changed setting, or a trust file rewritten in place, applies to the
// next connection.
TEST_F(SslSocketTest, ContextsShareOneTrustStoreUntilTheTrustChanges) {
  auto connectsToRevoked = [&] {
    peers::FramePeer peer(TlsWith(Certs().revoked), {peers::Script().ReadUntilClose()});
    CSslSocket s;
    return s.LoadSecurityInterface() && s.ConnectHost(u"127.0.0.1", peer.Port()) == 1;
  };
  struct ContextFree {
    void operator()(SSL_CTX* ctx) const { SSL_CTX_free(ctx); }
  };
  auto storeNow = [](std::unique_ptr<SSL_CTX, ContextFree>& holder) {
    holder.reset(SSL_CTX_new(TLS_client_method()));
    EXPECT_EQ(net::ApplyTlsTrust(holder.get()), 0u);
    return SSL_CTX_get_cert_store(holder.get());
  };
  std::unique_ptr<SSL_CTX, ContextFree> a, b, c, d;
  const std::string crl = folder_.Folder() + "/crl.pem";
  std::filesystem::copy_file(Certs().EmptyCrlFile(), crl);
  folder_.SetTrust(Certs().CaFile(), crl);
  X509_STORE* first = storeNow(a);
  EXPECT_EQ(storeNow(b), first);
  EXPECT_TRUE(connectsToRevoked()) << "the CRL revokes nothing yet";

  // The same path, now with the CRL that revokes the server.
  std::filesystem::copy_file(Certs().CrlFile(), crl, std::filesystem::copy_options::overwrite_existing);
  X509_STORE* rewritten = storeNow(c);
  EXPECT_NE(rewritten, first);
  EXPECT_FALSE(connectsToRevoked());

  folder_.SetTrust(Certs().CaFile(), "");
  EXPECT_NE(storeNow(d), rewritten);
  EXPECT_TRUE(connectsToRevoked()) << "no CRL: revocation is not checked";
}

TEST_F(SslSocketTest, ChainWithoutACrlProceedsAndLeavesNoVerifyError) {
  // The configured CRLs belong to another CA: no member of the server's
  // chain has one. Revocation cannot be checked, so the chain is accepted;
  // that forgiven gap must not stay behind as the verification result and
  // be reported for an unrelated failure later in the handshake.
  folder_.SetTrust(Certs().CaFile(), Certs().ForeignCrlFile());
  {
    peers::FramePeer peer(TlsWith(Certs().valid), {peers::Script().ReadUntilClose()});
    CSslSocket s;
    ASSERT_TRUE(s.LoadSecurityInterface());
    EXPECT_EQ(s.ConnectHost(u"127.0.0.1", peer.Port()), 1);
  }
  peers::FramePeer::Options demanding = TlsWith(Certs().valid);
  demanding.demandClientCert = true;
  peers::FramePeer peer(demanding, {peers::Script().ReadUntilClose()});
  CSslSocket s;
  ASSERT_TRUE(s.LoadSecurityInterface());
  EXPECT_EQ(s.ConnectHost(u"127.0.0.1", peer.Port()), 0);
  EXPECT_EQ(s.GetSocketLastError(), SEC_E_ILLEGAL_MESSAGE)
      << "the server's alert, not a revocation fault";
}

TEST_F(SslSocketTest, RoundTripLargerThanARecordWithSmallBuffers) {
  std::string request(40000, '\0'), reply(50000, '\0');
  for (std::size_t i = 0; i < request.size(); ++i) request[i] = static_cast<char>(i * 7);
  for (std::size_t i = 0; i < reply.size(); ++i) reply[i] = static_cast<char>(i * 13 + 1);
  peers::FramePeer peer(TlsWith(Certs().valid),
                        {peers::Script().ReadBytes(request.size()).Write(reply).CloseNotify()});
  CSslSocket s;
  ASSERT_TRUE(s.LoadSecurityInterface());
  ASSERT_EQ(s.ConnectHost(u"127.0.0.1", peer.Port()), 1);
  SetReceiveTimeout(s, 5000);
  EXPECT_EQ(s.Send(request.data(), static_cast<int>(request.size())), 40000);
  std::string got;
  char buf[1000];
  int calls = 0;
  for (;;) {
    const int n = s.Receive(buf, sizeof buf);
    ASSERT_GE(n, 0) << "last error " << s.GetSocketLastError();
    if (n == 0) break;
    got.append(buf, static_cast<std::size_t>(n));
    ++calls;
  }
  EXPECT_EQ(got, reply);
  EXPECT_GE(calls, 50);
  EXPECT_EQ(s.Receive(buf, sizeof buf), 0) << "close notify stays the answer";
  peer.Join();
  EXPECT_EQ(peer.Received(), request);
}

TEST_F(SslSocketTest, RestOfARecordIsServedWithoutANetworkRead) {
  const std::string record(1000, 'r');
  peers::FramePeer peer(TlsWith(Certs().valid),
                        {peers::Script().Write(record).Delay(400).Close()});
  CSslSocket s;
  ASSERT_TRUE(s.LoadSecurityInterface());
  ASSERT_EQ(s.ConnectHost(u"127.0.0.1", peer.Port()), 1);
  SetReceiveTimeout(s, 5000);
  char buf[1000];
  ASSERT_EQ(s.Receive(buf, 100), 100);
  // A network read would now wait for the peer and run into this time-out.
  SetReceiveTimeout(s, 40);
  EXPECT_EQ(s.Receive(buf, 900), 900);
  EXPECT_EQ(s.Receive(buf, 10), SOCKET_ERROR) << "nothing left: the read times out";
  EXPECT_EQ(s.GetSocketLastError(), static_cast<DWORD>(WSAETIMEDOUT));
}

TEST_F(SslSocketTest, BytesBehindTheHandshakeReachTheFirstReceive) {
  peers::FramePeer::Options o = TlsWith(Certs().valid);
  o.earlyData = "hello";
  peers::FramePeer peer(o, {peers::Script().Delay(300).CloseNotify()});
  CSslSocket s;
  ASSERT_TRUE(s.LoadSecurityInterface());
  ASSERT_EQ(s.ConnectHost(u"127.0.0.1", peer.Port()), 1);
  SetReceiveTimeout(s, 100);
  char buf[16] = {};
  EXPECT_EQ(s.Receive(buf, sizeof buf), 5);
  EXPECT_STREQ(buf, "hello");
}

TEST_F(SslSocketTest, ServerClosingDuringTheHandshake) {
  // A plain peer: it reads the client hello and hangs up.
  peers::FramePeer peer({}, {peers::Script().ReadSome().Close()});
  CSslSocket s;
  ASSERT_TRUE(s.LoadSecurityInterface());
  EXPECT_EQ(s.ConnectHost(u"127.0.0.1", peer.Port()), 0);
  EXPECT_EQ(s.GetSocketLastError(), static_cast<DWORD>(ERROR_VC_DISCONNECTED));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_VC_DISCONNECTED));
  EXPECT_FALSE(s.IsEstablished());
}

TEST_F(SslSocketTest, CloseNotifyEndsTheStream) {
  peers::FramePeer peer(TlsWith(Certs().valid), {peers::Script().Write("hi").CloseNotify()});
  CSslSocket s;
  ASSERT_TRUE(s.LoadSecurityInterface());
  ASSERT_EQ(s.ConnectHost(u"127.0.0.1", peer.Port()), 1);
  SetReceiveTimeout(s, 5000);
  char buf[8] = {};
  EXPECT_EQ(s.Receive(buf, sizeof buf), 2);
  EXPECT_EQ(s.Receive(buf, sizeof buf), 0);
}

TEST_F(SslSocketTest, ClientCloseSendsCloseNotify) {
  peers::FramePeer peer(TlsWith(Certs().valid), {peers::Script().ReadUntilClose()});
  CSslSocket s;
  ASSERT_TRUE(s.LoadSecurityInterface());
  ASSERT_EQ(s.ConnectHost(u"127.0.0.1", peer.Port()), 1);
  ASSERT_EQ(s.Send("bye", 3), 3);
  s.Close();
  peer.Join();
  EXPECT_EQ(peer.Received(), "bye");
  EXPECT_EQ(s.m_hSocket, INVALID_SOCKET);
}

TEST_F(SslSocketTest, CorruptRecordEndsTheConnectionAtOnce) {
  std::string garbage("\x17\x03\x03\x00\x30", 5);
  garbage.append(48, '\x5a');
  peers::FramePeer peer(TlsWith(Certs().valid),
                        {peers::Script().Write("ok").WriteRaw(garbage).Delay(800).Close()});
  CSslSocket s;
  ASSERT_TRUE(s.LoadSecurityInterface());
  ASSERT_EQ(s.ConnectHost(u"127.0.0.1", peer.Port()), 1);
  // Reading on would run into this time-out instead of the decryption error.
  SetReceiveTimeout(s, 500);
  char buf[64] = {};
  int n = s.Receive(buf, sizeof buf);
  if (n == 2) {
    EXPECT_STREQ(buf, "ok");
    n = s.Receive(buf, sizeof buf);
  }
  EXPECT_EQ(n, SOCKET_ERROR);
  EXPECT_EQ(s.GetSocketLastError(), SEC_E_DECRYPT_FAILURE);
  EXPECT_EQ(s.Receive(buf, sizeof buf), SOCKET_ERROR);
  EXPECT_EQ(s.Send("x", 1), SOCKET_ERROR);
}

TEST_F(SslSocketTest, ConnectIsBoundedAgainstAListenerThatNeverAccepts) {
  net::SetConnectTimeoutForTests(150);
  peers::StalledListener stalled;
  ASSERT_TRUE(stalled.ok());
  CSslSocket s;
  ASSERT_TRUE(s.LoadSecurityInterface());
  EXPECT_EQ(s.ConnectHost(u"127.0.0.1", stalled.Port()), 0);
  EXPECT_EQ(s.GetSocketLastError(), static_cast<DWORD>(WSAETIMEDOUT));
  net::SetConnectTimeoutForTests(0);
}

// The connect deadline bounds the connect and the handshake together: a
// handshake that comes a byte at a time, each well within the read
// time-out, fails by the deadline; a listener that never accepts fails by
// it when it is shorter than the connect's own time-out. Each later
// receive has no deadline left over from the connect.
TEST_F(SslSocketTest, TheConnectDeadlineBoundsConnectAndHandshake) {
  peers::FramePeer behind(TlsWith(Certs().valid), {peers::Script().ReadUntilClose()});
  peers::DripProxy dripping(behind.Port(), 20);
  peers::StalledListener stalled;
  ASSERT_TRUE(dripping.ok() && stalled.ok());
  struct Case {
    const char* name;
    int port;
  } cases[] = {{"dripped handshake", dripping.Port()}, {"never accepted", stalled.Port()}};
  for (const Case& c : cases) {
    CSslSocket s;
    ASSERT_TRUE(s.LoadSecurityInterface()) << c.name;
    SetReceiveTimeout(s, 600000);
    s.SetConnectDeadline(std::chrono::milliseconds(250));
    EXPECT_EQ(s.ConnectHost(u"127.0.0.1", c.port), 0) << c.name;
    EXPECT_EQ(s.GetSocketLastError(), static_cast<DWORD>(WSAETIMEDOUT)) << c.name;
    EXPECT_FALSE(s.IsEstablished()) << c.name;
    s.Close();
  }
  EXPECT_GT(dripping.BytesDripped(), 0u) << "the handshake had begun";

  // A healthy server well within the deadline; the stream after it reads
  // past the deadline's moment.
  peers::FramePeer healthy(TlsWith(Certs().valid), {peers::Script().Delay(300).Write("late").ReadUntilClose()});
  CSslSocket s;
  ASSERT_TRUE(s.LoadSecurityInterface());
  s.SetConnectDeadline(std::chrono::milliseconds(250));
  ASSERT_EQ(s.ConnectHost(u"127.0.0.1", healthy.Port()), 1);
  SetReceiveTimeout(s, 5000);
  char buf[8] = {};
  EXPECT_EQ(s.Receive(buf, sizeof buf), 4);
  EXPECT_STREQ(buf, "late");
}

}  // namespace
