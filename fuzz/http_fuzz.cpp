// HTTP responses and form encoding. The input's first line is a form
// field: posted URL-encoded (name = the line, value = the line reversed)
// to a server on 127.0.0.1, which must receive exactly the two texts back
// after decoding. The rest of the input is the server's whole response,
// status line and headers included, which the client reads and splits
// into header pairs.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "fuzz/support/fuzz_support.h"
#include "net/http_client.h"

namespace {

// Longer form fields would only slow each run.
constexpr std::size_t kMaxFieldLength = 256;

// One connection at a time: reads the request head and its body
// (Content-Length), answers with the response of the moment and closes.
class LoopbackServer {
 public:
  LoopbackServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 4) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      std::abort();
    port_ = ntohs(address.sin_port);
    std::thread([this] { Serve(); }).detach();
  }
  int Port() const { return port_; }

  void SetResponse(std::string response) {
    std::lock_guard lock(mutex_);
    response_ = std::move(response);
    body_.clear();
  }
  std::string ReceivedBody() {
    std::lock_guard lock(mutex_);
    return body_;
  }

 private:
  void Serve() {
    for (;;) {
      const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      std::string request = ReadRequest(client);
      std::string response;
      {
        std::lock_guard lock(mutex_);
        body_ = std::move(request);
        response = response_;
      }
      std::size_t sent = 0;
      while (sent < response.size()) {
        const ssize_t n = ::send(client, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
      ::shutdown(client, SHUT_WR);
      ::close(client);
    }
  }
  // The request body, or empty.
  static std::string ReadRequest(int client) {
    std::string bytes;
    char buffer[4096];
    std::size_t headEnd = std::string::npos, wanted = 0;
    for (;;) {
      if (headEnd == std::string::npos) {
        headEnd = bytes.find("\r\n\r\n");
        if (headEnd != std::string::npos) {
          const std::size_t at = bytes.find("Content-Length: ");
          wanted = at < headEnd ? std::strtoul(bytes.c_str() + at + 16, nullptr, 10) : 0;
        }
      }
      if (headEnd != std::string::npos && bytes.size() >= headEnd + 4 + wanted) break;
      const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
      if (n <= 0) return std::string();
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes.substr(headEnd + 4, wanted);
  }

  int listener_ = -1;
  int port_ = 0;
  std::mutex mutex_;
  std::string response_;
  std::string body_;
};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// application/x-www-form-urlencoded back to bytes; false for a stray "%".
bool PercentDecode(const std::string& text, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    if (i + 2 >= text.size()) return false;
    const int high = HexValue(text[i + 1]), low = HexValue(text[i + 2]);
    if (high < 0 || low < 0) return false;
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return true;
}

bool Unreserved(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~' || c == '%';
}

// The client follows redirects: a "Location" header could send it to any
// address, and the fuzzer talks to 127.0.0.1 only. Every spelling of the
// name is broken, so no response can name another place.
std::string WithoutRedirects(std::string response) {
  static constexpr char kName[] = "location";
  for (std::size_t i = 0; i + 8 <= response.size(); ++i) {
    std::size_t k = 0;
    while (k < 8 && (response[i + k] | 0x20) == kName[k]) ++k;
    if (k == 8) response[i] = 'x';
  }
  return response;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static LoopbackServer* server = [] {
    ::setenv("no_proxy", "127.0.0.1", 1);
    ::setenv("NO_PROXY", "127.0.0.1", 1);
    return new LoopbackServer();
  }();
  fuzz::InputReader input(data, size);
  const std::string name = input.TakeLine().substr(0, kMaxFieldLength);
  const std::string value(name.rbegin(), name.rend());
  server->SetResponse(WithoutRedirects(input.Rest()));

  CHttpClient client;
  client.SetTimeoutMs(5000);
  client.SetUrl("http://127.0.0.1:" + std::to_string(server->Port()) + "/fuzz");
  client.AddFormField(name, value);
  client.Post(std::string());

  // The form body: "name=value&", each part escaped and decoding back.
  const std::string body = server->ReceivedBody();
  if (client.LastResult() == 0 || !body.empty()) {
    const std::size_t equals = body.find('=');
    FUZZ_CHECK(equals != std::string::npos && !body.empty() && body.back() == '&');
    for (std::size_t i = 0; i + 1 < body.size(); ++i) FUZZ_CHECK(Unreserved(body[i]) || i == equals);
    std::string decodedName, decodedValue;
    FUZZ_CHECK(PercentDecode(body.substr(0, equals), decodedName));
    FUZZ_CHECK(PercentDecode(body.substr(equals + 1, body.size() - equals - 2), decodedValue));
    FUZZ_CHECK(decodedName == name && decodedValue == value);
  }
  for (const CHttpClient::Header& header : client.ResponseHeaders())
    FUZZ_CHECK(header.first.find('\n') == std::string::npos && header.second.find('\n') == std::string::npos);
  client.EscapeLastPathSegment(name);
  return 0;
}
