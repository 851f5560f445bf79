// Platform and behaviour-analysis frames against a plain peer that encodes
// and decodes them with its own code.
#include <gtest/gtest.h>

#include <memory>

#include "net/frame_codec.h"
#include "net/payload_cipher.h"
#include "platform/base/lasterror.h"
#include "tests/foundation/support/fixed_date_log.h"
#include "tests/net/support/net_test_support.h"
#include "tools/test_peers/frame_peer.h"

namespace {

using nettest::FromHex;
using nettest::ToHex;

// Drives VRFConnection over loopback sockets against scripted peers: the sending side first, then
// reply parsing, then the behaviour-analysis frames. ConnectTo supplies the client, a script
// decides what the peer reads or writes, and the test compares raw bytes, decoded text or result
// codes. The sending tests join the peer before they look at what it received, so that its record
// is complete. The session key goes in as its 32 characters and is not decoded from hex to 16
// bytes.
const std::string kKey = "00112233445566778899aabbccddeeff";

// Returns a connection even when the socket or the connect failed; connected tells whether it can
// be used. If CreateSocket fails, neither the time-out nor the session key has been set.
std::unique_ptr<VRFConnection> ConnectTo(int port) {
  auto* socket = new CBaseSocket;
  auto conn = std::make_unique<VRFConnection>(socket);
  if (!socket->CreateSocket()) return conn;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  conn->connected = socket->ConnectAddress(reinterpret_cast<sockaddr*>(&a), sizeof a) == 1;
  const DWORD ms = 5000;  // a broken reader fails instead of hanging
  socket->SetSockOpt(SO_RCVTIMEO, &ms, sizeof ms);
  conn->SetSessionKey(kKey);
  return conn;
}

// The body is encrypted here and handed to SendFrame as finished bytes, which checks the framing
// apart from the client's encrypting send. The length is passed beside the 16-byte header, already
// in network order.
TEST(FrameCodec, RequestFrameBytes) {
  peers::FramePeer::Options options;
  options.sessionKey = kKey;
  peers::FramePeer peer(options, {peers::Script().ReadRequest().ReadRequest()});
  auto conn = ConnectTo(peer.Port());
  ASSERT_TRUE(conn->connected);

  std::string cipher;
  ASSERT_EQ(AES256ECBEncrypt(cipher, kKey.data(), kKey.size(), "{\"a\":1}", 7), 0);
  std::uint8_t header[16];
  net::EncodeRequestHeader(header, 7, 0, net::kEncodingEcb, 139, 1);
  EXPECT_EQ(conn->SendFrame(header, htonl(static_cast<uint32_t>(cipher.size())), cipher.data(),
                            cipher.size()),
            net::kFrameOk);

  // A body larger than the frame buffer's first room.
  const std::string big(70000, 'b');
  net::EncodeRequestHeader(header, 0xA1B2C3D4u, 0, net::kEncodingPlain, 1, 2);
  EXPECT_EQ(conn->SendFrame(header, htonl(static_cast<uint32_t>(big.size())), big.data(),
                            big.size()),
            net::kFrameOk);
  peer.Join();

  // These 36 bytes are the whole first frame: 4 magic, 4 sequence, 1 reserved, 1 encoding, 4 api
  // and 2 version make the 16-byte header, then come 4 of length and 16 of ciphertext. The 7-byte
  // body pads to one block, hence length 0x10.
  EXPECT_EQ(ToHex(peer.Received().substr(0, 36)),
            "88025252"      // magic
            "00000007"      // sequence
            "00" "03"       // reserved, encoding
            "0000008b"      // api 139
            "0001"          // version
            "00000010"      // length
            "c246447f812cd51b011d23053fce3f14");
  const auto requests = peer.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].text, "{\"a\":1}");
  EXPECT_EQ(requests[1].sequence, 0xA1B2C3D4u);
  EXPECT_EQ(requests[1].api, 1u);
  EXPECT_EQ(requests[1].version, 2u);
  EXPECT_EQ(requests[1].text, big);
}

// A body encrypted straight into its frame: the bytes must be those of the
// body encrypted on its own and framed, for a body that ends inside a
// block, one that ends on a block (a whole block of padding follows) and
// one larger than the frame buffer's first room.
TEST(FrameCodec, EncryptedRequestFrameIsTheBodyEncryptedThenFramed) {
  // 7 bytes pad to 16, and 16 bytes to 32. The large body ends on a block too, as 70000 is 4375
  // times 16, so it becomes 70016.
  const std::string bodies[] = {"{\"a\":1}", std::string(16, 'x'), std::string(70000, 'b')};
  peers::FramePeer::Options options;
  options.sessionKey = kKey;
  peers::FramePeer peer(options,
                        {peers::Script().ReadRequest().ReadRequest().ReadRequest()});
  auto conn = ConnectTo(peer.Port());
  ASSERT_TRUE(conn->connected);
  std::string expected;
  for (std::size_t i = 0; i < std::size(bodies); ++i) {
    std::uint8_t header[16];
    net::EncodeRequestHeader(header, static_cast<std::uint32_t>(i + 1), 0, net::kEncodingEcb, 139,
                             1);
    EXPECT_EQ(conn->SendEcbFrame(header, bodies[i].data(), bodies[i].size()), net::kFrameOk);
    std::string cipher;
    ASSERT_EQ(AES256ECBEncrypt(cipher, kKey.data(), kKey.size(), bodies[i].data(),
                               bodies[i].size()),
              0);
    // The expected frame is put together by hand: the same header, the length of the ciphertext
    // (not of the plain body) in network order, then the ciphertext.
    const std::uint32_t length = htonl(static_cast<std::uint32_t>(cipher.size()));
    expected.append(reinterpret_cast<const char*>(header), sizeof header);
    expected.append(reinterpret_cast<const char*>(&length), 4);
    expected += cipher;
  }
  peer.Join();
  EXPECT_TRUE(peer.Received() == expected);
  const auto requests = peer.Requests();
  ASSERT_EQ(requests.size(), std::size(bodies));
  for (std::size_t i = 0; i < std::size(bodies); ++i) EXPECT_EQ(requests[i].text, bodies[i]);
}

// What cannot be encrypted is refused before anything is sent, as the
// cipher refuses it: an empty body, a body beyond the cipher's buffers, a
// session key that is not 32 bytes.
TEST(FrameCodec, EncryptedRequestThatCannotBeEncryptedSendsNothing) {
  peers::FramePeer::Options options;
  options.sessionKey = kKey;
  peers::FramePeer peer(options, {peers::Script().ReadUntilClose()});
  auto conn = ConnectTo(peer.Port());
  ASSERT_TRUE(conn->connected);
  std::uint8_t header[16];
  net::EncodeRequestHeader(header, 1, 0, net::kEncodingEcb, 139, 1);
  EXPECT_EQ(conn->SendEcbFrame(header, "", 0), net::kFrameEncryptFailed);
  const std::string huge(net::MaxPayloadLength() + 1, 'h');
  EXPECT_EQ(conn->SendEcbFrame(header, huge.data(), huge.size()), net::kFrameEncryptFailed);
  // Comes last because it replaces the good key. The 2-byte body is fine by itself, so the
  // five-byte key is what gets refused.
  conn->SetSessionKey(std::string("short"));
  EXPECT_EQ(conn->SendEcbFrame(header, "{}", 2), net::kFrameEncryptFailed);
  // Closing ends the peer's ReadUntilClose; a Join before it would wait on a script that has not
  // finished.
  conn->CloseSocket();
  peer.Join();
  EXPECT_TRUE(peer.Received().empty());
}

TEST(FrameCodec, ReplyParsing) {
  // The JSON text is exactly 16 bytes, so its padding fills a second block of its own. One changed
  // bit in the last ciphertext byte garbles that whole block on decryption, and the padding check
  // fails. The key is fixed, so the outcome is the same on each run.
  std::string badPadding = peers::EcbEncrypt(kKey, "{\"code\":\"00000\"}");
  badPadding.back() ^= 0x20;
  const std::string goldenCipher =
      FromHex("a7cef113d749f7d237aaef13c288b5fbafea4f395c7a46effe110a37bd96763f");
  const std::string plain = peers::EncodeReply(5, 0, "{\"code\":\"00000\"}");
  // A reply header is 14 bytes: 4 magic, 4 sequence, 1 that is zero here, 1 encoding, 4 length. In
  // the encrypted row, 19 characters pad to 32 bytes, hence 0x20. The cut rows stop 9 bytes into
  // the header and one byte short of the payload's end. Encoding 1 still counts as a good frame
  // but gives empty text.
  struct Case {
    const char* name;
    std::string bytes;
    int expected;
    std::string text;
  } cases[] = {
      {"plain", plain, net::kFrameOk, "{\"code\":\"00000\"}"},
      // ' {"code":"00000"}\r\n' under the session key: decrypted and trimmed.
      {"encrypted", FromHex("8802525200000005000300000020") + goldenCipher, net::kFrameOk,
       "{\"code\":\"00000\"}"},
      {"other encoding", peers::EncodeReply(5, 1, "{\"code\":\"00000\"}"), net::kFrameOk, ""},
      {"white space", peers::EncodeReply(5, 0, "\t \r\n{\"x\":1}\v\f \n"), net::kFrameOk,
       "{\"x\":1}"},
      {"empty payload", peers::EncodeReply(5, 0, ""), net::kFrameOk, ""},
      {"wrong magic", "\x88\x02\x52\x53" + plain.substr(4), net::kFrameBadMagic, "unchanged"},
      {"bad padding", peers::EncodeReply(5, 3, badPadding), net::kFrameDecryptFailed,
       "unchanged"},
      {"close in header", plain.substr(0, 9), net::kFrameReceiveFailed, "unchanged"},
      {"close in payload", plain.substr(0, plain.size() - 1), net::kFrameReceiveFailed,
       "unchanged"},
  };
  for (const Case& c : cases) {
    peers::FramePeer peer({}, {peers::Script().Write(c.bytes).Close()});
    auto conn = ConnectTo(peer.Port());
    ASSERT_TRUE(conn->connected) << c.name;
    // The seeded text tells an output left alone from one set to empty: failures must leave it,
    // while an empty payload must clear it.
    std::string out = "unchanged";
    EXPECT_EQ(conn->ReceiveFrame(out), c.expected) << c.name;
    EXPECT_EQ(out, c.text) << c.name;
  }
}

// The pieces cut the stream inside the sequence number (after 5 bytes), at the end of the 14-byte
// header (5 + 9) and 3 bytes into the ciphertext, so header and payload must both be read until
// complete, whatever a single receive returns.
TEST(FrameCodec, HeaderInPiecesIsAssembled) {
  const std::string reply = peers::EncodeReply(9, 3, peers::EcbEncrypt(kKey, "{\"ok\":true}"));
  peers::FramePeer peer({}, {peers::Script().WriteSplit(reply, {5, 9, 3}).Close()});
  auto conn = ConnectTo(peer.Port());
  std::string out;
  EXPECT_EQ(conn->ReceiveFrame(out), net::kFrameOk);
  EXPECT_EQ(out, "{\"ok\":true}");
}

TEST(FrameCodec, OverlongPayloadIsRefusedBeforeAllocation) {
  std::string header = peers::EncodeReply(1, 0, "");
  const uint32_t tooLong = net::MaxPayloadLength() + 1;
  // Bytes 10 to 13 of the reply header hold the payload length, high byte first.
  header[10] = static_cast<char>(tooLong >> 24);
  header[11] = static_cast<char>(tooLong >> 16);
  header[12] = static_cast<char>(tooLong >> 8);
  header[13] = static_cast<char>(tooLong);
  // The peer sends the header alone and keeps the connection open, so the failure does not come
  // from a close on its side.
  peers::FramePeer peer({}, {peers::Script().Write(header).ReadUntilClose()});
  auto conn = ConnectTo(peer.Port());
  std::string out = "unchanged";
  EXPECT_EQ(conn->ReceiveFrame(out), net::kFrameReceiveFailed);
  EXPECT_EQ(out, "unchanged");
  EXPECT_EQ(conn->GetSocket()->m_hSocket, INVALID_SOCKET) << "the connection is closed";
}

// A reply that never comes is a debug line of the log with the socket's
// code, and nothing on the terminal; the caller still finds the code.
TEST(FrameCodec, AReadThatTimesOutGoesToTheLogNotTheTerminal) {
  testsupport::FixedDateLog& log = testsupport::FixedDateLog::Get();
  peers::FramePeer peer({}, {peers::Script().ReadUntilClose()});
  auto conn = ConnectTo(peer.Port());
  ASSERT_TRUE(conn->connected);
  const DWORD ms = 50;
  conn->GetSocket()->SetSockOpt(SO_RCVTIMEO, &ms, sizeof ms);
  const std::size_t before = log.Text().size();
  std::string out;
  testing::internal::CaptureStdout();
  EXPECT_EQ(conn->ReceiveFrame(out), net::kFrameReceiveFailed);
  // The code is read after the log line was written, so logging must not disturb it.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(WSAETIMEDOUT));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_NE(log.Text().substr(before).find("= D = 接受數據失敗：10060"), std::string::npos);
  conn->CloseSocket();
}

TEST(FrameCodec, NoSocket) {
  VRFConnection conn(nullptr);
  std::uint8_t header[16] = {};
  std::string out;
  EXPECT_EQ(conn.SendFrame(header, 0, nullptr, 0), net::kFrameNoSocket);
  EXPECT_EQ(conn.ReceiveFrame(out), net::kFrameNoSocket);
  std::vector<std::uint8_t> id, iv;
  EXPECT_EQ(conn.ReceiveBAFrame(out, id, iv), net::kFrameNoSocket);
}

TEST(FrameCodec, BehaviourFramesLearnIdAndIvOnce) {
  const std::string key(32, 'k');
  const std::vector<std::uint8_t> id1 = {1, 2, 3, 4, 5, 6, 7}, iv1(16, 0x11);
  const std::vector<std::uint8_t> id2(7, 9), iv2(16, 0x22);
  const std::string first = peers::EncodeBAFrame(
      1, 0, 1101, 1, id1, iv1, " {\"code\":\"00000\"} ");
  // The body is encrypted with sixteen 'v' bytes as IV, neither iv1 nor iv2. It fits in one block,
  // which a wrong IV would garble, so decryption must not lean on the IVs in the frame headers.
  const std::string second = peers::EncodeBAFrame(
      2, 1, 1201, 1, id2, iv2, peers::CbcEncrypt(key, "{\"n\":2}", std::string(16, 'v')));
  std::string undecryptable = peers::CbcEncrypt(key, "{\"n\":3}", std::string(16, 'w'));
  undecryptable.back() ^= 1;
  const std::string third = peers::EncodeBAFrame(2, 1, 1201, 1, id2, iv2, undecryptable);
  // The three frames arrive as one stream, so a call that read past its own frame would spoil the
  // next.
  peers::FramePeer peer({}, {peers::Script().Write(first + second + third).Close()});
  auto conn = ConnectTo(peer.Port());
  conn->SetSessionKey(std::vector<std::uint8_t>(key.begin(), key.end()));
  // Both start empty and go into each call. The first frame fills them; the second carries other
  // values, and id must still hold the first ones.
  std::vector<std::uint8_t> id, iv;
  std::string out;
  ASSERT_EQ(conn->ReceiveBAFrame(out, id, iv), net::kFrameOk);
  EXPECT_EQ(out, "{\"code\":\"00000\"}");
  EXPECT_EQ(id, id1);
  EXPECT_EQ(iv, iv1);
  ASSERT_EQ(conn->ReceiveBAFrame(out, id, iv), net::kFrameOk);
  EXPECT_EQ(out, "{\"n\":2}");
  EXPECT_EQ(id, id1) << "learned from the first reply only";
  out = "unchanged";
  EXPECT_EQ(conn->ReceiveBAFrame(out, id, iv), net::kFrameDecryptFailed);
  EXPECT_EQ(out, "unchanged");

  peers::FramePeer wrong({}, {peers::Script().Write("\x10\x24\x33\x1B" + first.substr(4)).Close()});
  auto other = ConnectTo(wrong.Port());
  EXPECT_EQ(other->ReceiveBAFrame(out, id, iv), net::kFrameBadMagic);
}

}  // namespace
