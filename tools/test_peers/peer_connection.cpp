/*
 * Reads, writes and ends one socket, going through the TLS session once UseTls has set one and
 * straight to the socket otherwise. The object owns both the descriptor and the session: Shut
 * releases them, and the destructor does so if nobody has. Seal and WriteAll work as a pair when a
 * caller wants control over single wire bytes: Seal produces the TLS records, and a raw WriteAll
 * sends them without encrypting them again.
 */
#include "tools/test_peers/peer_connection.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <cerrno>
#include <chrono>

namespace peers {

PeerConnection::~PeerConnection() {
  if (open_) Shut(Ending::kClose);
}

int PeerConnection::ReadSome(char* buf, std::size_t n) {
  if (ssl_ != nullptr) {
    const int r = SSL_read(ssl_, buf, static_cast<int>(n));
    // OpenSSL's error queue belongs to the thread and SSL_get_error looks at it, so a leftover
    // entry could spoil the verdict on a later call.
    if (r <= 0) ERR_clear_error();
    return r > 0 ? r : 0;
  }
  ssize_t r;
  do {
    r = ::recv(fd_, buf, n, 0);
  } while (r < 0 && errno == EINTR);
  return r > 0 ? static_cast<int>(r) : 0;
}

bool PeerConnection::ReadExact(char* out, std::size_t n, const std::atomic<bool>& stop, int idleMs) {
  using Clock = std::chrono::steady_clock;
  std::size_t got = 0;
  while (got < n) {
    // Bytes TLS has already decrypted would not wake poll.
    if (ssl_ == nullptr || SSL_pending(ssl_) == 0) {
      // The limit restarts for each wait, so it bounds the silence between bytes and not the whole
      // read.
      const auto giveUp = Clock::now() + std::chrono::milliseconds(idleMs);
      for (;;) {
        if (stop.load() || Clock::now() >= giveUp) return false;
        pollfd p{fd_, POLLIN, 0};
        // Waiting in slices of 20 ms lets a stop be noticed soon, however long the idle limit is.
        const int r = ::poll(&p, 1, 20);
        if (r > 0) break;
        if (r < 0 && errno != EINTR) return false;
      }
    }
    int r;
    if (ssl_ != nullptr) {
      r = SSL_read(ssl_, out + got, static_cast<int>(n - got));
      if (r <= 0) {
        const int error = SSL_get_error(ssl_, r);
        ERR_clear_error();
        // The socket was readable but held no complete application data, for instance only part of
        // a record, so wait again.
        if (error == SSL_ERROR_WANT_READ) continue;
        return false;
      }
    } else {
      const ssize_t s = ::recv(fd_, out + got, n - got, 0);
      if (s < 0 && errno == EINTR) continue;
      if (s <= 0) return false;
      r = static_cast<int>(s);
    }
    got += static_cast<std::size_t>(r);
  }
  return true;
}

bool PeerConnection::WriteAll(const char* p, std::size_t n, bool raw) {
  while (n > 0) {
    if (ssl_ != nullptr && !raw) {
      const int r = SSL_write(ssl_, p, static_cast<int>(n));
      if (r <= 0) {
        ERR_clear_error();
        return false;
      }
      p += r;
      n -= static_cast<std::size_t>(r);
      continue;
    }
    // MSG_NOSIGNAL turns a write to a closed connection into an error return in place of a SIGPIPE
    // that would end the process.
    const ssize_t r = ::send(fd_, p, n, MSG_NOSIGNAL);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= static_cast<std::size_t>(r);
  }
  return true;
}

std::string PeerConnection::Seal(const char* p, std::size_t n) {
  if (ssl_ == nullptr) return std::string(p, n);
  // The session writes into memory for this one call; the socket BIO is
  // put back afterwards (the extra reference keeps it alive meanwhile).
  BIO* wire = SSL_get_wbio(ssl_);
  BIO_up_ref(wire);
  BIO* memory = BIO_new(BIO_s_mem());
  SSL_set0_wbio(ssl_, memory);
  std::string sealed;
  // Sealing advances the session's record counter even though nothing has been sent yet, which is
  // why the records must go out in this order. On failure the result is empty.
  if (SSL_write(ssl_, p, static_cast<int>(n)) == static_cast<int>(n)) {
    char* data = nullptr;
    const long length = BIO_get_mem_data(memory, &data);
    if (length > 0) sealed.assign(data, static_cast<std::size_t>(length));
  }
  ERR_clear_error();
  // This frees the memory BIO, so the sealed bytes had to be copied out before it.
  SSL_set0_wbio(ssl_, wire);
  return sealed;
}

void PeerConnection::Shut(Ending ending) {
  if (ssl_ != nullptr) {
    // The notify needs both the session and the open socket, so it comes before either is
    // released.
    if (ending == Ending::kCloseNotify) SSL_shutdown(ssl_);
    SSL_free(ssl_);
    ssl_ = nullptr;
  }
  if (fd_ >= 0) {
    if (ending == Ending::kReset) {
      // Lingering with a time of zero makes the final close discard unsent data and send a reset
      // in place of a FIN.
      linger l{1, 0};
      ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    }
    ::close(fd_);
  }
  // Clearing the descriptor and the flag makes a second Shut do nothing and keeps the destructor
  // from closing a number that may have been reused.
  fd_ = -1;
  open_ = false;
}

}  // namespace peers
