/*
 * Serves canned HTTP or HTTPS replies on a loopback port and keeps a parsed record of every
 * request it reads. An accept thread starts one thread per connection; each reads requests in a
 * loop, records them, looks up a route by method and path, and builds the reply from a copy of
 * that route. Routes, records, sockets and the stopping flag are shared under one mutex. The
 * constructor returns with the port already listening, and Stop wakes and joins all the threads
 * before it closes the sockets.
 */
#include "tools/test_peers/http_peer.h"

#include <sys/socket.h>
#include <zlib.h>

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace peers {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

namespace {

// Changes ASCII letters only, whatever the locale, and keeps the length, so a position found in
// the lowered copy is also valid in the original.
std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Gives -1 for anything but a hex digit, which lets PercentDecode test both digits before it
// combines them.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Form decoding: "+" becomes a space and "%41" becomes 4 * 16 + 1 = 65, the letter A. An
// incomplete or malformed escape, such as "%4" at the end, is kept as it stands.
std::string PercentDecode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
               HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Splits before decoding, so an escaped "%26" or "%3D" stays inside its field. Order and
// duplicates are kept: "a=1&&b&a=x=y" gives a with "1", b with an empty value, then a with "x=y".
std::vector<std::pair<std::string, std::string>> ParseForm(const std::string& body) {
  std::vector<std::pair<std::string, std::string>> fields;
  size_t start = 0;
  while (start <= body.size()) {
    size_t end = body.find('&', start);
    if (end == std::string::npos) end = body.size();
    const std::string item = body.substr(start, end - start);
    if (!item.empty()) {
      const size_t eq = item.find('=');
      if (eq == std::string::npos) {
        fields.emplace_back(PercentDecode(item), std::string());
      } else {
        fields.emplace_back(PercentDecode(item.substr(0, eq)), PercentDecode(item.substr(eq + 1)));
      }
    }
    start = end + 1;
  }
  return fields;
}

// The value of `key="..."` (or key=token) inside a header value.
std::string HeaderParam(const std::string& value, const std::string& key, bool* found) {
  // The search runs on the lowered copy, so key must be given in lower case; the result is cut
  // from value and keeps its case.
  const std::string lower = Lower(value);
  size_t pos = 0;
  while ((pos = lower.find(key + "=", pos)) != std::string::npos) {
    // Rejects a match inside a longer parameter name: looking for "name" must not stop at the end
    // of "filename=".
    const bool boundaryOk = pos == 0 || lower[pos - 1] == ' ' || lower[pos - 1] == ';';
    if (!boundaryOk) {
      pos += key.size();
      continue;
    }
    size_t start = pos + key.size() + 1;
    if (found) *found = true;
    if (start < value.size() && value[start] == '"') {
      // A quoted value may contain semicolons. If the closing quote is missing, the rest of the
      // header is taken.
      const size_t end = value.find('"', start + 1);
      return value.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
    }
    const size_t end = value.find(';', start);
    std::string token = value.substr(start, end == std::string::npos ? std::string::npos : end - start);
    while (!token.empty() && token.back() == ' ') token.pop_back();
    return token;
  }
  if (found) *found = false;
  return std::string();
}

// Walks from delimiter to delimiter, with pos just past the current one; "--" there marks the end.
// Text before the first delimiter is ignored, and a part without a complete header block or a
// following delimiter is dropped together with what comes after it.
std::vector<HttpPart> ParseMultipart(const std::string& body, const std::string& boundary) {
  std::vector<HttpPart> parts;
  const std::string delim = "--" + boundary;
  size_t pos = body.find(delim);
  if (pos == std::string::npos) return parts;
  pos += delim.size();
  while (pos + 2 <= body.size() && body.compare(pos, 2, "--") != 0) {
    if (body.compare(pos, 2, "\r\n") == 0) pos += 2;
    const size_t headerEnd = body.find("\r\n\r\n", pos);
    if (headerEnd == std::string::npos) break;
    const size_t dataStart = headerEnd + 4;
    // The CRLF before a delimiter belongs to the delimiter, so data "ab" followed by CRLF and the
    // boundary yields exactly "ab", while line breaks within the data are kept.
    const size_t next = body.find("\r\n" + delim, dataStart);
    if (next == std::string::npos) break;
    HttpPart part;
    part.data = body.substr(dataStart, next - dataStart);
    size_t line = pos;
    while (line < headerEnd) {
      size_t lineEnd = body.find("\r\n", line);
      if (lineEnd == std::string::npos || lineEnd > headerEnd) lineEnd = headerEnd;
      const std::string text = body.substr(line, lineEnd - line);
      const size_t colon = text.find(':');
      if (colon != std::string::npos) {
        const std::string name = Lower(text.substr(0, colon));
        std::string value = text.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.erase(0, 1);
        if (name == "content-disposition") {
          part.name = HeaderParam(value, "name", nullptr);
          // hasFilename separates an empty filename from one that was not sent.
          part.filename = HeaderParam(value, "filename", &part.hasFilename);
        } else if (name == "content-type") {
          part.contentType = value;
        }
      }
      line = lineEnd + 2;
    }
    parts.push_back(std::move(part));
    pos = next + 2 + delim.size();
  }
  return parts;
}

}  // namespace

// Names compare without regard to case and the first match wins. A missing header also gives an
// empty string; HasHeader tells the two apart.
std::string HttpRecord::Header(const std::string& name) const {
  const std::string want = Lower(name);
  for (const auto& h : headers) {
    if (Lower(h.first) == want) return h.second;
  }
  return std::string();
}

bool HttpRecord::HasHeader(const std::string& name) const { return HeaderCount(name) > 0; }

int HttpRecord::HeaderCount(const std::string& name) const {
  const std::string want = Lower(name);
  int count = 0;
  for (const auto& h : headers) {
    if (Lower(h.first) == want) ++count;
  }
  return count;
}

std::string GzipBytes(const std::string& data) {
  z_stream zs{};
  // 15 selects the 32 KiB window and the added 16 asks zlib for a gzip header and trailer.
  if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2 failed");
  }
  // deflateBound sizes the output for the worst case, so a single Z_FINISH call can complete the
  // stream; the surplus is trimmed by total_out.
  std::string out(deflateBound(&zs, data.size()) + 32, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  if (rc != Z_STREAM_END) throw std::runtime_error("deflate failed");
  return out;
}

// Builds a small gzip body that expands to at least the given size, rounded up to whole MiB:
// 1048577 bytes become 2 blocks. The expanded data never exists in memory beyond one block.
std::string GzipBomb(std::uint64_t bytes) {
  constexpr std::size_t kBlock = 1u << 20;
  const std::uint64_t blocks = (bytes + kBlock - 1) / kBlock;
  // Raw deflate: one MiB of zeros ended by a full flush is a run of blocks
  // that refers to nothing before it and ends on a byte boundary, so copies
  // of it follow one another as they are; an empty final block ends them.
  z_stream zs{};
  // Negative window bits give raw deflate without header or trailer, since both are written by
  // hand below.
  if (deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2 failed");
  }
  const std::string zeros(kBlock, '\0');
  std::string block(deflateBound(&zs, kBlock) + 64, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
  zs.avail_in = static_cast<uInt>(zeros.size());
  zs.next_out = reinterpret_cast<Bytef*>(block.data());
  zs.avail_out = static_cast<uInt>(block.size());
  deflate(&zs, Z_FULL_FLUSH);
  block.resize(block.size() - zs.avail_out);
  // No input is left at this point, so finishing the same stream produces just the closing block.
  std::string last(64, '\0');
  zs.next_out = reinterpret_cast<Bytef*>(last.data());
  zs.avail_out = static_cast<uInt>(last.size());
  const int rc = deflate(&zs, Z_FINISH);
  last.resize(last.size() - zs.avail_out);
  deflateEnd(&zs);
  if (rc != Z_STREAM_END) throw std::runtime_error("deflate failed");

  const uLong blockCrc = crc32(0L, reinterpret_cast<const Bytef*>(zeros.data()), kBlock);
  uLong crc = crc32(0L, Z_NULL, 0);
  // Joins the checksums mathematically, giving the CRC of all the blocks without running over the
  // zeros again.
  for (std::uint64_t i = 0; i < blocks; ++i) crc = crc32_combine(crc, blockCrc, kBlock);
  const std::uint64_t total = blocks * kBlock;

  // The explicit length is needed because the header contains zero bytes, which would otherwise
  // end the string early.
  std::string out("\x1f\x8b\x08\0\0\0\0\0\0\x03", 10);  // gzip header, no name, Unix
  out.reserve(out.size() + block.size() * blocks + last.size() + 8);
  for (std::uint64_t i = 0; i < blocks; ++i) out += block;
  out += last;
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((crc >> shift) & 0xff));
  // The trailer holds the CRC and then the size, both little-endian. The size is kept modulo 2^32:
  // 3 MiB is written as 00 00 30 00, and exactly 4 GiB as four zero bytes.
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((total >> shift) & 0xff));
  return out;
}

// Day and month names come from fixed tables, so the locale has no effect. Zero gives "Thu, 01 Jan
// 1970 00:00:00 GMT".
std::string HttpDate(long long secondsSince1970) {
  static const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const time_t t = static_cast<time_t>(secondsSince1970);
  struct tm tm {};
  gmtime_r(&t, &tm);
  char text[64];
  std::snprintf(text, sizeof(text), "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[tm.tm_wday],
                tm.tm_mday, kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min,
                tm.tm_sec);
  return text;
}

// The mutex covers the flag, the containers and the connection count, and wake signals a change of
// stopping. The sockets list only grows, so a connection's index stays valid for its thread. A
// null tls means plain HTTP.
struct HttpPeer::Impl {
  asio::io_context io;
  tcp::acceptor acceptor{io};
  std::unique_ptr<asio::ssl::context> tls;
  mutable std::mutex mutex;
  std::condition_variable wake;
  bool stopping = false;
  std::map<std::string, HttpRoute> routes;  // "METHOD path"
  std::vector<HttpRecord> records;
  std::vector<std::shared_ptr<tcp::socket>> sockets;
  std::vector<std::thread> threads;
  std::thread acceptThread;
  int connections = 0;
};

HttpPeer::HttpPeer() : impl_(std::make_unique<Impl>()) { Start(); }

// A certificate or key that cannot be loaded throws here, before any thread has been started.
HttpPeer::HttpPeer(const TlsFiles& files) : impl_(std::make_unique<Impl>()) {
  impl_->tls = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
  impl_->tls->use_certificate_chain_file(files.certChainPem);
  impl_->tls->use_private_key_file(files.keyPem, asio::ssl::context::pem);
  Start();
}

HttpPeer::~HttpPeer() { Stop(); }

// Fills the default routes without the lock, as no other thread exists yet; SetRoute can replace
// them later.
void HttpPeer::Start() {
  const char* platformJson = "{\"code\":\"00000\",\"msg\":\"ok\"}";
  for (const char* path :
       {"/v3/getInfo", "/v1/getFileList", "/v1/getTree", "/v1/getAlert", "/v1/useTimeLog"}) {
    HttpRoute route;
    route.body = platformJson;
    impl_->routes[std::string("POST ") + path] = route;
  }
  for (const char* path : {"/exception", "/feedback", "/upload"}) {
    HttpRoute route;
    route.body = "{\"result\":\"ok\"}";
    impl_->routes[std::string("POST ") + path] = route;
  }
  // Port 0 lets the system choose a free one, which is read back after bind. Once listen returns,
  // clients may connect even before the accept thread runs.
  const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
  impl_->acceptor.open(endpoint.protocol());
  impl_->acceptor.set_option(tcp::acceptor::reuse_address(true));
  impl_->acceptor.bind(endpoint);
  impl_->acceptor.listen();
  port_ = impl_->acceptor.local_endpoint().port();
  impl_->acceptThread = std::thread([this] { AcceptLoop(); });
}

std::string HttpPeer::BaseUrl() const {
  return std::string(impl_->tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

// Replaces the whole route, including its remaining failTimes. A request already matched goes on
// with its own copy.
void HttpPeer::SetRoute(const std::string& method, const std::string& path, HttpRoute route) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->routes[method + " " + path] = std::move(route);
}

std::vector<HttpRecord> HttpPeer::Records() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->records;
}

std::vector<HttpRecord> HttpPeer::RecordsFor(const std::string& path) const {
  std::vector<HttpRecord> out;
  // Records() returns a temporary copy, so moving elements out of it leaves the stored records
  // intact.
  for (HttpRecord& r : Records()) {
    if (r.path == path) out.push_back(std::move(r));
  }
  return out;
}

int HttpPeer::Connections() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->connections;
}

// A second call returns at once. The flag is set and the sockets are shut down under one lock, so
// a connection is either in the list and woken here or refused by AcceptLoop.
void HttpPeer::Stop() {
  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (impl_->stopping) return;
    impl_->stopping = true;
    // shutdown() wakes a thread blocked in accept() or read() on Linux.
    ::shutdown(impl_->acceptor.native_handle(), SHUT_RDWR);
    for (auto& s : impl_->sockets) ::shutdown(s->native_handle(), SHUT_RDWR);
  }
  impl_->wake.notify_all();
  if (impl_->acceptThread.joinable()) impl_->acceptThread.join();
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // The accept thread has ended, so no more threads can be added. They are joined outside the
    // lock because they need it to finish.
    threads.swap(impl_->threads);
  }
  for (auto& t : threads) t.join();
  boost::system::error_code ec;
  impl_->acceptor.close(ec);
  for (auto& s : impl_->sockets) s->close(ec);
}

void HttpPeer::AcceptLoop() {
  for (;;) {
    auto socket = std::make_shared<tcp::socket>(impl_->io);
    boost::system::error_code ec;
    impl_->acceptor.accept(*socket, ec);
    // Accepting happens without the lock, so stopping has to be checked again before the socket is
    // registered; one that arrives too late closes when its pointer goes out of scope.
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (impl_->stopping) return;
    if (ec) continue;
    ++impl_->connections;
    impl_->sockets.push_back(socket);
    const int index = static_cast<int>(impl_->sockets.size()) - 1;
    impl_->threads.emplace_back([this, index] { Serve(index); });
  }
}

void HttpPeer::Serve(int connectionIndex) {
  std::shared_ptr<tcp::socket> socket;
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // Copied under the lock because the accept thread may be growing the vector at the same time.
    socket = impl_->sockets[connectionIndex];
  }
  // Generic because the plain socket and the TLS stream are different types that share the same
  // request loop.
  auto serve = [this, &socket](auto& stream) {
    // Kept across requests, since a read may already have taken in the start of the next one; the
    // parser handles one message and is made anew.
    beast::flat_buffer buffer;
    for (;;) {
      http::request_parser<http::string_body> parser;
      // Raises Beast's much smaller default limit for request bodies to 256 MiB, so that large
      // uploads get through.
      parser.body_limit(256u * 1024u * 1024u);
      boost::system::error_code ec;
      http::read(stream, buffer, parser, ec);
      if (ec) return;
      const http::request<http::string_body>& req = parser.get();

      HttpRecord record;
      record.method = std::string(req.method_string());
      record.target = std::string(req.target());
      record.path = record.target.substr(0, record.target.find('?'));
      for (const auto& field : req.base()) {
        record.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
      }
      record.body = req.body();
      const std::string contentType = Lower(record.Header("Content-Type"));
      if (contentType.rfind("application/x-www-form-urlencoded", 0) == 0) {
        record.form = ParseForm(record.body);
      } else if (contentType.rfind("multipart/form-data", 0) == 0) {
        // The boundary comes from the original header, not the lowered copy, because its case
        // matters when matching the body.
        record.boundary = HeaderParam(record.Header("Content-Type"), "boundary", nullptr);
        record.parts = ParseMultipart(record.body, record.boundary);
      }

      HttpRoute route;
      bool found = false;
      bool dropConnection = false;
      {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        // Stored before the reply is sent, so a client that has its answer will find the record;
        // unmatched and dropped requests are recorded too.
        impl_->records.push_back(record);
        auto it = impl_->routes.find(record.method + " " + record.path);
        if (it != impl_->routes.end()) {
          found = true;
          // With failTimes at 2, the first two matching requests lose their connection without a
          // reply and the third is answered.
          if (it->second.failTimes > 0) {
            --it->second.failTimes;
            dropConnection = true;
          }
          route = it->second;
        }
      }
      if (dropConnection) {
        ::shutdown(socket->native_handle(), SHUT_RDWR);
        return;
      }
      if (found && route.delayMs > 0) {
        std::unique_lock<std::mutex> lock(impl_->mutex);
        // The wait releases the mutex so other connections carry on, and Stop can end it early.
        impl_->wake.wait_for(lock, std::chrono::milliseconds(route.delayMs),
                             [this] { return impl_->stopping; });
        if (impl_->stopping) return;
      }

      http::response<http::string_body> res;
      res.version(req.version());
      res.set(http::field::server, "test-http-peer");
      if (!found) {
        res.result(http::status::not_found);
        res.set(http::field::content_type, "text/html");
        res.body() = "<html><body><h1>404 Not Found</h1></body></html>";
      } else {
        // A redirect target overrides the configured status with 302.
        res.result(static_cast<unsigned>(route.redirectTo.empty() ? route.status : 302));
        if (!route.redirectTo.empty()) res.set(http::field::location, route.redirectTo);
        res.set(http::field::content_type, route.contentType);
        res.body() = route.echoBody ? record.body : route.body;
        // This body replaces any other and is sent whether or not the client offered gzip, unlike
        // the plain gzip option below.
        if (route.gzipBombBytes > 0) {
          res.body() = GzipBomb(route.gzipBombBytes);
          res.set(http::field::content_encoding, "gzip");
        } else if (route.gzip &&
                   Lower(record.Header("Accept-Encoding")).find("gzip") != std::string::npos) {
          res.body() = GzipBytes(res.body());
          res.set(http::field::content_encoding, "gzip");
        }
        if (route.lastModified >= 0) {
          res.set(http::field::last_modified, HttpDate(route.lastModified));
        }
        // insert adds a field rather than replacing one, so a route can send the same header
        // several times.
        for (const auto& h : route.headers) res.insert(h.first, h.second);
      }
      res.keep_alive(req.keep_alive());
      // Sets the length from the final body, so it must follow every change to it, compression
      // included.
      res.prepare_payload();
      http::write(stream, res, ec);
      if (ec || !req.keep_alive()) return;
    }
  };
  if (impl_->tls) {
    asio::ssl::stream<tcp::socket&> stream(*socket, *impl_->tls);
    boost::system::error_code ec;
    stream.handshake(asio::ssl::stream_base::server, ec);
    if (ec) return;
    serve(stream);
  } else {
    serve(*socket);
  }
  // The socket itself is closed by Stop; the client sees the end now.
  ::shutdown(socket->native_handle(), SHUT_RDWR);
}

}  // namespace peers
