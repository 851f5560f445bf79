#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "net/tcp_request.h"
#include "net/vrf_tcp_manager.h"
#include "platform/base/ini.h"
#include "platform/base/paths.h"
#include "platform/base/utf.h"
#include "tools/test_peers/frame_codec_peer.h"
#include "tools/test_peers/tls_fixture.h"

namespace {

const std::string kKey = "00112233445566778899aabbccddeeff";

// A TLS server on 127.0.0.1 that accepts the key step and answers every
// other request frame with a reply frame carrying the same payload bytes:
// the same work for the client's request and for the raw TLS floor.
class FrameEchoServer {
 public:
  FrameEchoServer() {
    folder_ = peers::MakeTempFolder("net_bench_");
    ::mkdir((folder_ + "/SYS").c_str(), 0700);
    ::mkdir((folder_ + "/SYS/SET").c_str(), 0700);
    certs_ = std::make_unique<peers::TlsFixture>(folder_);
    platform::SetProgramFolderForTests(platform::ToWindowsPath(folder_));
    const std::u16string ini = platform::ToWindowsPath(folder_ + "/SYS/SET/SystemSetting.ini");
    WritePrivateProfileStringW(u"TLS", u"EXTRA_CA_FILE",
                               platform::Utf8ToUtf16(certs_->CaFile()).c_str(), ini.c_str());
    ctx_ = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate_chain_file(ctx_, certs_->valid.cert.c_str());
    SSL_CTX_use_PrivateKey_file(ctx_, certs_->valid.key.c_str(), SSL_FILETYPE_PEM);
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listen_, 16);
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    acceptor_ = std::thread([this] { AcceptLoop(); });
  }
  ~FrameEchoServer() {
    ::shutdown(listen_, SHUT_RDWR);
    ::close(listen_);
    acceptor_.join();
    for (auto& t : workers_) t.join();
    SSL_CTX_free(ctx_);
    platform::SetProgramFolderForTests(u"");
    peers::RemoveTree(folder_);
  }
  int Port() const { return port_; }
  const std::string& CaFile() const { return certs_->CaFile(); }

 private:
  void AcceptLoop() {
    for (;;) {
      const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) return;
      workers_.emplace_back([this, fd] { Serve(fd); });
    }
  }
  static bool ReadExact(SSL* ssl, std::string& out, std::size_t n) {
    out.resize(n);
    std::size_t got = 0;
    while (got < n) {
      const int r = SSL_read(ssl, out.data() + got, static_cast<int>(n - got));
      if (r <= 0) return false;
      got += static_cast<std::size_t>(r);
    }
    return true;
  }
  void Serve(int fd) {
    const int noDelay = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    SSL* ssl = SSL_new(ctx_);
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) == 1) {
      std::string head, payload, request;
      peers::Request req;
      std::size_t used = 0;
      while (ReadExact(ssl, head, 20)) {
        const std::uint32_t length = ntohl(*reinterpret_cast<const std::uint32_t*>(head.data() + 16));
        if (!ReadExact(ssl, payload, length)) break;
        request = head + payload;
        if (!peers::DecodeRequest(request, req, used)) break;
        // The key step is answered as the platform does; every other frame
        // gets its own payload back, still under the client's session key.
        const std::string reply = req.api == 1 ? peers::EncodeReply(req.sequence, 0, "{\"code\":\"00000\"}")
                                               : peers::EncodeReply(req.sequence, req.encoding, req.payload);
        if (SSL_write(ssl, reply.data(), static_cast<int>(reply.size())) <= 0) break;
      }
    }
    ERR_clear_error();
    SSL_free(ssl);
    ::close(fd);
  }

  std::string folder_;
  std::unique_ptr<peers::TlsFixture> certs_;
  SSL_CTX* ctx_ = nullptr;
  int listen_ = -1;
  int port_ = 0;
  std::thread acceptor_;
  std::vector<std::thread> workers_;
};

// The manager's work runs on its send thread, so CPU time is counted for
// the whole process (the server's threads included, the same for both).
double ProcessCpuSeconds() {
  timespec ts{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double Median(std::vector<double> samples) {
  if (samples.empty()) return 0;
  const auto middle = samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2);
  std::nth_element(samples.begin(), middle, samples.end());
  return *middle;
}

FrameEchoServer& Server() {
  static FrameEchoServer server;
  return server;
}

// A raw OpenSSL client on a blocking socket: the baseline.
struct RawClient {
  SSL_CTX* ctx = nullptr;
  SSL* ssl = nullptr;
  int fd = -1;
  bool Open(int port, const std::string& caFile) {
    ctx = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_max_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_load_verify_locations(ctx, caFile.c_str(), nullptr);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return false;
    const int noDelay = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    ssl = SSL_new(ctx);
    SSL_set_fd(ssl, fd);
    X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), "127.0.0.1");
    return SSL_connect(ssl) == 1;
  }
  ~RawClient() {
    if (ssl != nullptr) {
      SSL_shutdown(ssl);
      SSL_free(ssl);
    }
    if (fd >= 0) ::close(fd);
    SSL_CTX_free(ctx);
  }
};

// The same raw connection driven the way the protocol asks a request to
// go: a thread of its own sends and reads each frame while the caller
// waits for the reply (two thread hand-offs), and the body goes out and
// comes back under AES-256-ECB. The floor of the manager's design, done
// with plain OpenSSL and a condition variable; UTF conversions left out.
class SendThreadFloor {
 public:
  explicit SendThreadFloor(RawClient& raw) : raw_(raw), thread_([this] { Run(); }) {}
  ~SendThreadFloor() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  // Sends `body` and answers the reply's plain text, or "" on failure.
  std::string Request(const std::string& body) {
    std::unique_lock lock(mutex_);
    body_ = &body;
    ++asked_;
    lock.unlock();
    wake_.notify_one();
    lock.lock();
    done_.wait(lock, [this] { return answered_ == asked_; });
    return std::move(reply_);
  }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stop_ || answered_ != asked_; });
      if (stop_) return;
      const std::string& body = *body_;
      lock.unlock();
      std::string reply = RoundTrip(body);
      lock.lock();
      reply_ = std::move(reply);
      ++answered_;
      lock.unlock();
      done_.notify_one();
      lock.lock();
    }
  }
  // AES-256-ECB with the cipher fetched once, as the program keeps it.
  static bool Ecb(bool encrypt, const std::string& in, std::string& out) {
    static EVP_CIPHER* const cipher = EVP_CIPHER_fetch(nullptr, "AES-256-ECB", nullptr);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    out.resize(in.size() + 16);
    int body = 0, tail = 0;
    const bool ok =
        EVP_CipherInit_ex(ctx, cipher, nullptr, reinterpret_cast<const unsigned char*>(kKey.data()),
                          nullptr, encrypt ? 1 : 0) == 1 &&
        EVP_CipherUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &body,
                         reinterpret_cast<const unsigned char*>(in.data()),
                         static_cast<int>(in.size())) == 1 &&
        EVP_CipherFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + body, &tail) == 1;
    EVP_CIPHER_CTX_free(ctx);
    out.resize(ok ? static_cast<std::size_t>(body + tail) : 0);
    return ok;
  }
  std::string RoundTrip(const std::string& body) {
    std::string cipher;
    if (!Ecb(true, body, cipher)) return {};
    const std::string frame = peers::EncodeRequest(1, 3, 139, 1, cipher);
    if (SSL_write(raw_.ssl, frame.data(), static_cast<int>(frame.size())) <= 0) return {};
    char head[14];
    if (!ReadExact(head, sizeof head)) return {};
    std::uint32_t length = 0;
    std::memcpy(&length, head + 10, 4);
    cipher.assign(ntohl(length), '\0');
    if (!ReadExact(cipher.data(), cipher.size())) return {};
    std::string plain;
    if (!Ecb(false, cipher, plain)) return {};
    return plain;
  }
  bool ReadExact(char* out, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
      const int r = SSL_read(raw_.ssl, out + got, static_cast<int>(n - got));
      if (r <= 0) return false;
      got += static_cast<std::size_t>(r);
    }
    return true;
  }

  RawClient& raw_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  const std::string* body_ = nullptr;
  std::string reply_;
  std::uint64_t asked_ = 0, answered_ = 0;
  bool stop_ = false;
  std::thread thread_;
};

// One iteration = one platform request as a caller makes it: the JSON body
// (a CString) handed to TCPRequestAndWait on a CVRFTcpManager connected
// over TLS, which converts it to UTF-8, encrypts it, frames it and sends it
// on its send thread, reads, decrypts and trims the reply and hands it back
// as a CString to the waiting caller. The floor is raw OpenSSL on a
// blocking socket writing the same request frame bytes and reading the same
// reply bytes; it leaves out the payload cipher (AES-256-ECB both ways),
// which the platform's protocol asks for and plain TLS does not have.
// Counters: requests per second of each (from the mean times);
// manager_speed_over_raw (the goal: at least 0.8), the raw floor's median
// time over the manager's, and the same from the means; manager_cpu_over_raw
// compares the CPU time of the whole process. A third path runs beside
// them, SendThreadFloor: manager_speed_over_send_thread_floor compares the
// manager with the least its design asks (hand-offs and payload cipher).
void BM_PlatformRequestOverTls(benchmark::State& state) {
  FrameEchoServer& server = Server();
  const std::size_t size = static_cast<std::size_t>(state.range(0));
  const std::string body = "{\"d\":\"" + std::string(size > 8 ? size - 8 : 0, 'a') + "\"}";

  SVRFManagerConfig config;
  config.servers.push_back({u"127.0.0.1", server.Port(), 1});
  config.tls = true;
  config.pid = u"VRK";
  config.app = u"com.varkel.tq";
  config.ver = u"48";
  config.platform = u"WINDOWS";
  config.hid = u"00155D0A0B0C";
  config.os = u"Debian 12";
  CVRFTcpManager manager(config);
  manager.Start();
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!manager.IsConnected() && std::chrono::steady_clock::now() < giveUp)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (!manager.IsConnected()) {
    state.SkipWithError("the manager did not connect");
    return;
  }
  RawClient raw, floorRaw;
  if (!raw.Open(server.Port(), server.CaFile()) ||
      !floorRaw.Open(server.Port(), server.CaFile())) {
    state.SkipWithError("raw TLS connect failed");
    return;
  }
  SendThreadFloor floor(floorRaw);
  SVRFTCPRequestInfo request;
  request.api = 139;
  request.version = 1;
  request.text = CString(platform::Utf8ToUtf16(body));
  // Frame bytes of the manager's size: the body under a session key.
  const std::string frameBytes = peers::EncodeRequest(1, 3, 139, 1, peers::EcbEncrypt(kKey, body));
  const std::size_t replySize = frameBytes.size() - 6;
  std::string rawReply(replySize, '\0');

  using Clock = std::chrono::steady_clock;
  Clock::duration managerTime{}, rawTime{};
  double managerCpu = 0, rawCpu = 0;
  // Every request's time, for medians: on a shared machine a preempted
  // request would otherwise weigh on one side's mean by chance.
  std::vector<double> managerSamples, rawSamples, floorSamples;
  for (auto _ : state) {
    const double c0 = ProcessCpuSeconds();
    const auto t0 = Clock::now();
    SVRFTCPReplyInfo reply;
    if (!TCPRequestAndWait(&manager, request, reply) || reply.code != kTcpReplyOk ||
        static_cast<std::size_t>(reply.text.GetLength()) != body.size()) {
      state.SkipWithError("request through the manager failed");
      break;
    }
    const auto t1 = Clock::now();
    const double c1 = ProcessCpuSeconds();
    SSL_write(raw.ssl, frameBytes.data(), static_cast<int>(frameBytes.size()));
    std::size_t got = 0;
    while (got < replySize) {
      const int r = SSL_read(raw.ssl, rawReply.data() + got, static_cast<int>(replySize - got));
      if (r <= 0) break;
      got += static_cast<std::size_t>(r);
    }
    const auto t2 = Clock::now();
    const double c2 = ProcessCpuSeconds();
    if (floor.Request(body).size() != body.size()) {
      state.SkipWithError("request through the send-thread floor failed");
      break;
    }
    floorSamples.push_back(std::chrono::duration<double>(Clock::now() - t2).count());
    managerTime += t1 - t0;
    rawTime += t2 - t1;
    managerSamples.push_back(std::chrono::duration<double>(t1 - t0).count());
    rawSamples.push_back(std::chrono::duration<double>(t2 - t1).count());
    managerCpu += c1 - c0;
    rawCpu += c2 - c1;
    benchmark::DoNotOptimize(reply.text.GetString());
  }
  manager.Stop();
  const double managerSeconds = std::chrono::duration<double>(managerTime).count();
  const double rawSeconds = std::chrono::duration<double>(rawTime).count();
  const double n = static_cast<double>(state.iterations());
  if (managerSeconds > 0 && rawSeconds > 0) {
    state.counters["manager_requests_per_s"] = n / managerSeconds;
    state.counters["raw_requests_per_s"] = n / rawSeconds;
    state.counters["manager_speed_over_raw"] = Median(rawSamples) / Median(managerSamples);
    state.counters["manager_mean_speed_over_raw"] = rawSeconds / managerSeconds;
    state.counters["manager_speed_over_send_thread_floor"] =
        Median(floorSamples) / Median(managerSamples);
  }
  if (managerCpu > 0 && rawCpu > 0) state.counters["manager_cpu_over_raw"] = managerCpu / rawCpu;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(2 * body.size()));
}

BENCHMARK(BM_PlatformRequestOverTls)->Arg(200)->Arg(64 * 1024)->UseRealTime();

}  // namespace
