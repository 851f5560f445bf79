// Registered window messages and HWND_BROADCAST across the user's processes.
//
// Numbers: "<runtime>/window-messages" lists "<number> <hex UTF-8 name>"
// lines, changed only under an exclusive flock, so every process gives a name
// the same number (0xC000-0xFFFF, first come first numbered).
//
// Broadcasts: each process with top-level windows listens on
// "<runtime>/peers/<pid>.sock". A request carries the message number, wParam
// and lParam; the listener hands it to its own top-level windows (posted, or
// sent with the sender's flags and time-out, so it is answered on the thread
// that owns those windows) and replies with the result.
#include "platform/user/cross_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "platform/base/lasterror.h"
#include "platform/base/runtime_dir.h"
#include "platform/base/utf.h"
#include "platform/user/message_queue.h"
#include "platform/user/user_internal.h"

namespace platform::user {

namespace {

constexpr std::uint32_t kMagic = 0x57424331;  // "WBC1"
constexpr UINT kFirstRegistered = 0xC000;
constexpr UINT kLastRegistered = 0xFFFF;

struct Request {
  std::uint32_t magic;
  std::uint32_t send;
  std::uint32_t msg;
  std::uint32_t flags;
  std::uint32_t timeoutMs;
  std::uint32_t reserved;
  std::uint64_t wParam;
  std::int64_t lParam;
};

struct Reply {
  std::uint32_t magic;
  std::uint32_t answered;
  std::int64_t result;
};

std::string HexOf(const std::string& s) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

bool ReadAll(int fd, void* data, size_t size, int timeoutMs) {
  auto* p = static_cast<char*>(data);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (size) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd pfd{fd, POLLIN, 0};
    const int r = ::poll(&pfd, 1, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    const ssize_t n = ::recv(fd, p, size, 0);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool WriteAll(int fd, const void* data, size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size) {
    const ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

std::string PeersFolder() {
  const std::string root = platform::UserRuntimeFolder();
  if (root.empty()) return {};
  const std::string dir = root + "/peers";
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077))
    return {};
  return dir;
}

class Listener {
 public:
  ~Listener() { Stop(); }

  void Start() {
    std::lock_guard lock(mu_);
    if (started_) return;
    started_ = true;
    const std::string dir = PeersFolder();
    if (dir.empty()) return;
    path_ = dir + "/" + std::to_string(::getpid()) + ".sock";
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path_.size() >= sizeof addr.sun_path) return;
    std::memcpy(addr.sun_path, path_.c_str(), path_.size() + 1);
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return;
    ::unlink(path_.c_str());
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 16) != 0) {
      ::close(fd_);
      fd_ = -1;
      return;
    }
    ::chmod(path_.c_str(), 0600);
    stopFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stopFd_ < 0) {
      ::close(fd_);
      fd_ = -1;
      ::unlink(path_.c_str());
      return;
    }
    thread_ = std::thread([this] {
      pthread_setname_np(pthread_self(), "broadcasts");
      Run();
    });
  }

  void Stop() {
    {
      std::lock_guard lock(mu_);
      if (!thread_.joinable()) return;
      stop_ = true;
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(stopFd_, &one, sizeof one);
    thread_.join();
    ::close(fd_);
    fd_ = -1;
    ::close(stopFd_);
    stopFd_ = -1;
    ::unlink(path_.c_str());
  }

 private:
  // Sleeps until a peer connects or Stop wakes it through stopFd_: an idle
  // program has nothing to look at.
  void Run() {
    while (!stop_) {
      pollfd pfd[2] = {{fd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
      const int r = ::poll(pfd, 2, -1);
      if (r <= 0 || !(pfd[0].revents & POLLIN)) continue;
      const int conn = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (conn < 0) continue;
      Serve(conn);
      ::close(conn);
    }
  }

  static void Serve(int conn) {
    // Only another process of the same user may talk to us.
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(conn, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::getuid()) return;
    Request req{};
    if (!ReadAll(conn, &req, sizeof req, 1000) || req.magic != kMagic) return;
    if (req.msg < kFirstRegistered || req.msg > kLastRegistered) return;
    Reply reply{kMagic, 0, 0};
    const auto wp = static_cast<WPARAM>(req.wParam);
    const auto lp = static_cast<LPARAM>(req.lParam);
    for (HWND h : BroadcastTargets()) {
      if (!req.send) {
        PostMessageW(h, req.msg, wp, lp);
        continue;
      }
      DWORD_PTR r = 0;
      const UINT timeout = std::min<UINT>(req.timeoutMs, 60000);
      if (SendMessageTimeoutW(h, req.msg, wp, lp, req.flags & (SMTO_BLOCK | SMTO_ABORTIFHUNG), timeout, &r)) {
        reply.answered = 1;
        // The first answer that is not 0, as for the sender's own windows.
        if (!reply.result) reply.result = static_cast<std::int64_t>(r);
      }
    }
    WriteAll(conn, &reply, sizeof reply);
  }

  std::mutex mu_;
  bool started_ = false;
  std::atomic<bool> stop_{false};
  int fd_ = -1;
  int stopFd_ = -1;  // eventfd written by Stop
  std::string path_;
  std::thread thread_;
};

Listener& TheListener() {
  static Listener listener;
  return listener;
}

bool ProcessAlive(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

}  // namespace

void EnsureBroadcastListener() { TheListener().Start(); }

bool BroadcastToOtherProcesses(UINT msg, WPARAM wParam, LPARAM lParam, bool send, UINT flags, UINT timeoutMs,
                               DWORD_PTR* result) {
  const std::string dir = PeersFolder();
  if (dir.empty()) return false;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return false;
  std::vector<std::pair<pid_t, std::string>> peers;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name.size() < 6 || name.substr(name.size() - 5) != ".sock") continue;
    const pid_t pid = static_cast<pid_t>(std::atol(name.c_str()));
    if (pid <= 0 || pid == ::getpid()) continue;
    peers.emplace_back(pid, dir + "/" + name);
  }
  ::closedir(d);
  bool any = false;
  const UINT timeout = timeoutMs == INFINITE ? 60000 : timeoutMs;
  for (auto& [pid, path] : peers) {
    // Not blocking: a peer that takes no connections (stopped, or hung
    // with its queue of waiting ones full) is passed over, as one that
    // does not answer, rather than holding the sender in connect().
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) continue;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) {
      ::close(fd);
      continue;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      ::close(fd);
      if (!ProcessAlive(pid)) ::unlink(path.c_str());
      continue;
    }
    Request req{kMagic, send ? 1u : 0u, msg, flags, timeout, 0, static_cast<std::uint64_t>(wParam),
                static_cast<std::int64_t>(lParam)};
    if (!WriteAll(fd, &req, sizeof req)) {
      ::close(fd);
      continue;
    }
    if (!send) {
      ::close(fd);
      any = true;
      continue;
    }
    // Wait for the answer; a sender that does not block keeps serving the
    // sends made to it meanwhile, so two processes broadcasting to each
    // other do not wait on each other.
    Reply reply{};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout + 200);
    bool got = false;
    auto me = ThisQueue();
    while (std::chrono::steady_clock::now() < deadline) {
      if (me && !(flags & SMTO_BLOCK)) ProcessPendingSends(me);
      pollfd pfd{fd, POLLIN, 0};
      const int r = ::poll(&pfd, 1, 5);
      if (r > 0) {
        got = ReadAll(fd, &reply, sizeof reply, 1000) && reply.magic == kMagic;
        break;
      }
      if (r < 0 && errno != EINTR) break;
    }
    ::close(fd);
    if (got && reply.answered) {
      if (result && (!any || !*result)) *result = static_cast<DWORD_PTR>(reply.result);
      any = true;
    }
  }
  return any;
}

}  // namespace platform::user

using namespace platform::user;

UINT RegisterWindowMessageW(LPCWSTR name) {
  if (!name || !name[0]) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  static std::mutex mu;
  static auto* cache = new std::map<std::string, UINT>;
  const std::string key = platform::Utf16ToUtf8(FoldCase(name));
  std::lock_guard lock(mu);
  if (auto it = cache->find(key); it != cache->end()) return it->second;
  const std::string root = platform::UserRuntimeFolder();
  UINT number = 0;
  if (root.empty()) {
    // No shared folder: numbers are at least stable within this process.
    number = kFirstRegistered + static_cast<UINT>(cache->size());
  } else {
    const std::string path = root + "/window-messages";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
      SetLastError(ERROR_ACCESS_DENIED);
      return 0;
    }
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    std::string content;
    char buf[4096];
    ssize_t n;
    while ((n = ::pread(fd, buf, sizeof buf, static_cast<off_t>(content.size()))) > 0)
      content.append(buf, static_cast<size_t>(n));
    const std::string hex = HexOf(key);
    UINT highest = kFirstRegistered - 1;
    size_t pos = 0;
    while (pos < content.size()) {
      size_t end = content.find('\n', pos);
      if (end == std::string::npos) end = content.size();
      const std::string line = content.substr(pos, end - pos);
      pos = end + 1;
      const size_t space = line.find(' ');
      if (space == std::string::npos) continue;
      const UINT num = static_cast<UINT>(std::strtoul(line.substr(0, space).c_str(), nullptr, 16));
      if (num < kFirstRegistered || num > kLastRegistered) continue;
      highest = std::max(highest, num);
      if (line.substr(space + 1) == hex) number = num;
    }
    if (!number && highest < kLastRegistered) {
      number = highest + 1;
      char head[16];
      std::snprintf(head, sizeof head, "%04X ", number);
      std::string line = std::string(head) + hex + "\n";
      if (::pwrite(fd, line.data(), line.size(), static_cast<off_t>(content.size())) !=
          static_cast<ssize_t>(line.size()))
        number = 0;
    }
    ::flock(fd, LOCK_UN);
    ::close(fd);
    if (!number) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
  }
  (*cache)[key] = number;
  return number;
}
