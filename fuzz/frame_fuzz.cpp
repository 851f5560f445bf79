// Platform and telemetry frames: the input's first byte picks the reader
// (platform replies with plain or ECB payloads, or behaviour-analysis
// frames with CBC payloads); the rest is what the server sends, read
// frame after frame from a connected socket until the stream ends or a
// frame is refused. Each payload then goes through the log masking that
// debug traces of replies use, and a telemetry payload through the
// session's reply readers.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "net/ba_session_json.h"
#include "net/base_socket.h"
#include "net/frame_codec.h"
#include "net/log_mask.h"
#include "platform/base/utf.h"

namespace {

// The bytes stay below a socket pair's buffer, so one write never blocks.
constexpr std::size_t kMaxStream = 64 * 1024;
constexpr int kMaxFrames = 16;
// The session key of the key step (32 hex characters, used as 32 bytes).
constexpr char kSessionKey[] = "0123456789abcdef0123456789ABCDEF";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InputReader input(data, size);
  const bool analysis = input.TakeByte() & 1;
  const std::string stream = input.TakeBytes(kMaxStream);

  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return 0;
  std::size_t sent = 0;
  while (sent < stream.size()) {
    const ssize_t n = ::send(ends[1], stream.data() + sent, stream.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  ::shutdown(ends[1], SHUT_WR);

  auto* socket = new CBaseSocket();
  socket->Attach(static_cast<SOCKET>(ends[0]));
  VRFConnection connection(socket);
  connection.SetSessionKey(std::string(kSessionKey));
  std::vector<std::uint8_t> id, iv;
  for (int i = 0; i < kMaxFrames; ++i) {
    std::string text;
    const int rc = analysis ? connection.ReceiveBAFrame(text, id, iv) : connection.ReceiveFrame(text);
    if (rc != net::kFrameOk) break;
    MaskSecretsForLog(CString(platform::Utf8ToUtf16(text).c_str()));
    if (analysis) {
      ParseBAAuthReply(text);
      ParseBAResultReply(text);
    }
  }
  ::close(ends[1]);
  return 0;
}
