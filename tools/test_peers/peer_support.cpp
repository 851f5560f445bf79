/*
 * Small stateless helpers for the peers: a calendar clock, loopback sockets, message digests and a
 * tolerant read of JSON string members. The socket helpers build on each other and close their
 * descriptor on failure, so -1 leaves nothing to clean up.
 */
#include "tools/test_peers/peer_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include <openssl/evp.h>
#include <rapidjson/document.h>

namespace peers {

std::int64_t RealCalendarMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

int BindLoopback(int* port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // The port in addr is still 0 here, which lets the system choose one; getsockname then reads the
  // choice back.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(fd);
    return -1;
  }
  *port = ntohs(addr.sin_port);
  return fd;
}

int ListenLoopback(int backlog, int* port) {
  const int fd = BindLoopback(port);
  if (fd < 0) return -1;
  if (::listen(fd, backlog) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::string Digest(const EVP_MD* md, const std::string& bytes) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), out, &length, md, nullptr);
  // The length is needed because raw digests can contain NUL bytes: 16 bytes for MD5, 64 for
  // SHA-512.
  return std::string(reinterpret_cast<const char*>(out), length);
}

std::string StringMember(const rapidjson::Value& doc, const char* name) {
  // This check comes first because FindMember may only be called on an object.
  if (!doc.IsObject()) return std::string();
  const auto it = doc.FindMember(name);
  if (it == doc.MemberEnd() || !it->value.IsString()) return std::string();
  return std::string(it->value.GetString(), it->value.GetStringLength());
}

}  // namespace peers
