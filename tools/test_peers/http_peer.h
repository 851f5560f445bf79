// A scripted HTTP/HTTPS server on 127.0.0.1 for the HTTP client's tests.
// Each request is recorded (method, target, headers, exact body bytes, and
// the fields of form and multipart bodies) before the peer answers it from
// its route table. Routes can answer with a status and a body, gzip the
// body, send Last-Modified, redirect, close the connection without an
// answer for the first N requests, or wait before answering. Unknown paths
// get a 404 HTML page.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace peers {

struct HttpPart {
  std::string name;
  std::string filename;  // empty for a plain field
  bool hasFilename = false;
  std::string contentType;
  std::string data;
};

struct HttpRecord {
  std::string method;
  std::string target;  // as sent, query included
  std::string path;    // target without the query
  std::vector<std::pair<std::string, std::string>> headers;  // in order, as sent
  std::string body;                                           // exact bytes
  std::vector<std::pair<std::string, std::string>> form;      // url-encoded bodies, decoded
  std::vector<HttpPart> parts;                                // multipart bodies
  std::string boundary;

  // Value of the first header of that name (case-insensitive), "" if none.
  std::string Header(const std::string& name) const;
  bool HasHeader(const std::string& name) const;
  int HeaderCount(const std::string& name) const;
};

struct HttpRoute {
  int status = 200;
  std::string body;
  std::string contentType = "application/json";
  std::vector<std::pair<std::string, std::string>> headers;
  bool gzip = false;             // gzip the body when the client accepts it
  long long lastModified = -1;   // seconds since 1970; -1 sends no Last-Modified
  std::string redirectTo;        // answers 302 with this Location
  int failTimes = 0;             // the first N requests get no answer (closed)
  int delayMs = 0;               // wait before answering
  bool echoBody = false;         // answer with the request's body
  // A gzip body that inflates to this many zero bytes (whole MiB, rounded
  // up), sent in place of `body` whatever the client accepts: a thousandth
  // of that size or less on the wire.
  std::uint64_t gzipBombBytes = 0;
};

class HttpPeer {
 public:
  struct TlsFiles {
    std::string certChainPem;  // leaf first, then any intermediates
    std::string keyPem;
  };

  HttpPeer();                         // plain HTTP
  explicit HttpPeer(const TlsFiles&);  // HTTPS
  ~HttpPeer();
  HttpPeer(const HttpPeer&) = delete;
  HttpPeer& operator=(const HttpPeer&) = delete;

  std::uint16_t Port() const { return port_; }
  // "http://127.0.0.1:<port>" or "https://127.0.0.1:<port>".
  std::string BaseUrl() const;
  void SetRoute(const std::string& method, const std::string& path, HttpRoute route);
  std::vector<HttpRecord> Records() const;
  std::vector<HttpRecord> RecordsFor(const std::string& path) const;
  // Connections accepted so far (TLS handshakes that failed included).
  int Connections() const;
  void Stop();

 private:
  struct Impl;
  void Start();
  void AcceptLoop();
  void Serve(int connectionIndex);

  std::unique_ptr<Impl> impl_;
  std::uint16_t port_ = 0;
};

// Helpers the tests share with the peer.
std::string GzipBytes(const std::string& data);
// The gzip stream of `bytes` zero bytes (whole MiB, rounded up), made from
// one compressed MiB repeated, so that even gigabytes cost little to make.
std::string GzipBomb(std::uint64_t bytes);
std::string HttpDate(long long secondsSince1970);

}  // namespace peers
