#include "net/ssl_socket.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "net/openssl_library.h"
#include "net/tls_trust.h"
#include "platform/base/lasterror.h"
#include "platform/base/utf.h"

namespace {

DWORD MapVerifyResult(long result) {
  switch (result) {
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_CERT_NOT_YET_VALID:
      return CERT_E_EXPIRED;
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
    case X509_V_ERR_EMAIL_MISMATCH:
      return CERT_E_CN_NO_MATCH;
    case X509_V_ERR_CERT_REVOKED:
      return CRYPT_E_REVOKED;
    case X509_V_ERR_UNABLE_TO_GET_CRL:
    case X509_V_ERR_CRL_HAS_EXPIRED:
    case X509_V_ERR_CRL_NOT_YET_VALID:
    case X509_V_ERR_CRL_SIGNATURE_FAILURE:
    case X509_V_ERR_UNABLE_TO_DECRYPT_CRL_SIGNATURE:
    case X509_V_ERR_UNABLE_TO_GET_CRL_ISSUER:
      return CRYPT_E_REVOCATION_OFFLINE;
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_CERT_UNTRUSTED:
      return SEC_E_UNTRUSTED_ROOT;
    default:
      return CERT_E_CHAINING;
  }
}

bool IsAddressLiteral(const std::string& host) {
  unsigned char buf[16];
  return inet_pton(AF_INET, host.c_str(), buf) == 1 || inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

}  // namespace

// The TLS engine's transport. It reads from the socket straight into the
// engine's own record buffer, and only while the engine's caller allows one
// network read (mayRead): a Receive that already has bytes for its caller
// never waits for more. The records the engine writes gather in `out` and
// leave in one send (FlushOut), before any wait for the peer.
//
// A socket read that fails or finds the connection closed is not shown to
// the engine as such (it would end the TLS session for good): the engine is
// told to retry, and the result waits in readResult for the caller.
struct CSslSocket::State {
  explicit State(CSslSocket& socket) : owner(socket) {}
  ~State() {
    if (ssl != nullptr) OpenSsl()->SSL_free(ssl);
    if (ctx != nullptr) OpenSsl()->SSL_CTX_free(ctx);
  }

  CSslSocket& owner;
  SSL_CTX* ctx = nullptr;
  SSL* ssl = nullptr;  // owns the transport BIO
  bool established = false;
  bool raw = false;
  bool finished = false;  // a record failed: the connection is over
  DWORD lastError = 0;
  std::vector<char> out;
  bool mayRead = false;
  int readResult = 1;  // of the last network read: > 0 bytes, 0 closed, < 0 failed
};

// The engine's calls into the transport run inside OpenSSL, which is loaded.
struct CSslSocket::Transport {
  static State* Of(BIO* bio) { return static_cast<State*>(OpenSsl()->BIO_get_data(bio)); }
  // BIO_clear_retry_flags and BIO_set_retry_read of OpenSSL's headers.
  static void ClearRetry(BIO* bio) { OpenSsl()->BIO_clear_flags(bio, BIO_FLAGS_RWS | BIO_FLAGS_SHOULD_RETRY); }
  static void RetryRead(BIO* bio) { OpenSsl()->BIO_set_flags(bio, BIO_FLAGS_READ | BIO_FLAGS_SHOULD_RETRY); }

  static int Write(BIO* bio, const char* data, size_t length, size_t* written) {
    ClearRetry(bio);
    std::vector<char>& out = Of(bio)->out;
    out.insert(out.end(), data, data + length);
    *written = length;
    return 1;
  }

  static int Read(BIO* bio, char* buffer, size_t length, size_t* readBytes) {
    State* s = Of(bio);
    ClearRetry(bio);
    RetryRead(bio);
    if (!s->mayRead) return 0;
    s->mayRead = false;
    // What the engine wrote must reach the peer before its answer is awaited.
    if (!s->owner.FlushOut()) {
      s->readResult = -1;
      return 0;
    }
    const int want = static_cast<int>(std::min<size_t>(length, INT_MAX));
    const int n = s->owner.CBaseSocket::Receive(buffer, want);
    s->readResult = n;
    if (n < 0) {
      s->owner.Record(static_cast<DWORD>(WSAGetLastError()));
      return 0;
    }
    if (n == 0) return 0;
    ClearRetry(bio);
    *readBytes = static_cast<size_t>(n);
    return 1;
  }

  static long Ctrl(BIO* bio, int command, long, void*) {
    switch (command) {
      case BIO_CTRL_FLUSH:
        return 1;
      case BIO_CTRL_WPENDING:
        return static_cast<long>(Of(bio)->out.size());
      default:
        return 0;
    }
  }

  static BIO* New(State& state) {
    const OpenSslLibrary& ssl = *OpenSsl();
    static BIO_METHOD* const method = [&ssl] {
      BIO_METHOD* m = ssl.BIO_meth_new(ssl.BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "CSslSocket");
      if (m != nullptr) {
        ssl.BIO_meth_set_write_ex(m, &Write);
        ssl.BIO_meth_set_read_ex(m, &Read);
        ssl.BIO_meth_set_ctrl(m, &Ctrl);
      }
      return m;
    }();
    if (method == nullptr) return nullptr;
    BIO* bio = ssl.BIO_new(method);
    if (bio == nullptr) return nullptr;
    ssl.BIO_set_data(bio, &state);
    ssl.BIO_set_init(bio, 1);
    return bio;
  }
};

CSslSocket::CSslSocket() : state_(std::make_unique<State>(*this)) {}

CSslSocket::~CSslSocket() = default;

bool CSslSocket::IsEstablished() const { return state_->established; }

DWORD CSslSocket::GetSocketLastError() const { return state_->lastError; }

void CSslSocket::Record(DWORD code) {
  state_->lastError = code;
  SetLastError(code);
}

void CSslSocket::Release() {
  if (state_->ssl != nullptr) {
    OpenSsl()->SSL_free(state_->ssl);
    state_->ssl = nullptr;
  }
  state_->out.clear();
  state_->established = false;
}

BOOL CSslSocket::LoadSecurityInterface(UINT nSocketPort, int nSocketType,
                                       LPCWSTR lpszSocketAddress) {
  if (!CBaseSocket::CreateSocket(nSocketPort, nSocketType, lpszSocketAddress)) {
    Record(static_cast<DWORD>(WSAGetLastError()));
    return FALSE;
  }
  const OpenSslLibrary* ssl = OpenSsl();
  if (ssl == nullptr) {
    // Reported on standard error by the load; the socket cannot speak TLS.
    Record(SEC_E_INTERNAL_ERROR);
    return FALSE;
  }
  if (state_->ctx != nullptr) {
    ssl->SSL_CTX_free(state_->ctx);
    state_->ctx = nullptr;
  }
  SSL_CTX* ctx = ssl->SSL_CTX_new(ssl->TLS_client_method());
  if (ctx == nullptr) {
    Record(SEC_E_INTERNAL_ERROR);
    return FALSE;
  }
  const DWORD error = net::ApplyTlsTrust(ctx);
  if (error != 0) {
    ssl->SSL_CTX_free(ctx);
    Record(error);
    return FALSE;
  }
  state_->ctx = ctx;
  return TRUE;
}

BOOL CSslSocket::CreateSocket(UINT nSocketPort, int nSocketType, LPCWSTR lpszSocketAddress) {
  return LoadSecurityInterface(nSocketPort, nSocketType, lpszSocketAddress);
}

int CSslSocket::ConnectHost(LPCWSTR host, int port) {
  const Deadline by = ConnectDeadlineFromNow();
  if (!ConnectHostBy(host, port, by)) {
    Record(GetLastError());
    return 0;
  }
  // The handshake's reads end by the connect's own deadline: a server that
  // drips its handshake fails the attempt (WSAETIMEDOUT) however slowly
  // each byte comes.
  const std::optional<Deadline> readDeadline = GetReceiveDeadline();
  SetReceiveDeadline(by);
  state_->established = Handshake(CString(host)) == 1;
  SetReceiveDeadline(readDeadline);
  return state_->established ? 1 : 0;
}

bool CSslSocket::FlushOut() {
  State& s = *state_;
  // Everything the engine produced goes out in one send: a frame that spans
  // several records is then one write, not one per record.
  if (s.out.empty()) return true;
  const int n = static_cast<int>(s.out.size());
  const bool sent = CBaseSocket::Send(s.out.data(), n) == n;
  s.out.clear();
  if (!sent) Record(static_cast<DWORD>(WSAGetLastError()));
  return sent;
}

int CSslSocket::Handshake(const CString& hostText) {
  State& s = *state_;
  Release();
  if (s.ctx == nullptr) {
    Record(SEC_E_INTERNAL_ERROR);
    return 0;
  }
  const std::string host = platform::Utf16ToUtf8(hostText.GetString());
  if (host.empty()) {
    Record(SEC_E_WRONG_PRINCIPAL);
    return 0;
  }
  const OpenSslLibrary& ssl = *OpenSsl();  // loaded: the context exists
  s.ssl = ssl.SSL_new(s.ctx);
  BIO* transport = s.ssl != nullptr ? Transport::New(s) : nullptr;
  if (transport == nullptr) {
    Release();
    Record(SEC_E_INTERNAL_ERROR);
    return 0;
  }
  ssl.SSL_set_bio(s.ssl, transport, transport);
  // One network read takes as much as the record buffer holds, not a
  // record header and then its body.
  ssl.SSL_set_read_ahead(s.ssl, 1);
  ssl.SSL_set_connect_state(s.ssl);
  bool named;
  if (IsAddressLiteral(host)) {
    named = ssl.X509_VERIFY_PARAM_set1_ip_asc(ssl.SSL_get0_param(s.ssl), host.c_str()) == 1;
  } else {
    ssl.SSL_set_hostflags(s.ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    // SSL_set_tlsext_host_name of OpenSSL's headers.
    named = ssl.SSL_ctrl(s.ssl, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name,
                         const_cast<char*>(host.c_str())) == 1 &&
            ssl.SSL_set1_host(s.ssl, host.c_str()) == 1;
  }
  if (!named) {
    Release();
    Record(SEC_E_WRONG_PRINCIPAL);
    return 0;
  }

  s.raw = true;
  int result = 0;
  for (;;) {
    ssl.ERR_clear_error();
    s.mayRead = true;
    s.readResult = 1;
    const int rc = ssl.SSL_do_handshake(s.ssl);
    s.mayRead = false;
    const int error = rc == 1 ? SSL_ERROR_NONE : ssl.SSL_get_error(s.ssl, rc);
    if (!FlushOut()) break;
    if (rc == 1) {
      result = 1;
      break;
    }
    if (error == SSL_ERROR_WANT_READ) {
      if (s.readResult < 0) break;
      if (s.readResult == 0) {
        Record(ERROR_VC_DISCONNECTED);
        break;
      }
      continue;
    }
    const long verify = ssl.SSL_get_verify_result(s.ssl);
    Record(verify != X509_V_OK ? MapVerifyResult(verify) : SEC_E_ILLEGAL_MESSAGE);
    break;
  }
  s.raw = false;
  ssl.ERR_clear_error();
  if (result != 1) Release();
  // Bytes that came behind the last handshake message stay in the TLS
  // engine's input and are read by the first Receive.
  return result;
}

int CSslSocket::Receive(void* lpBuf, int nBufLen, int nFlags) {
  State& s = *state_;
  if (!s.established) {
    if (s.raw) return CBaseSocket::Receive(lpBuf, nBufLen, nFlags);
    return 0;
  }
  if (s.finished) {
    Record(s.lastError != 0 ? s.lastError : SEC_E_DECRYPT_FAILURE);
    return SOCKET_ERROR;
  }
  if (nBufLen < 0 || (lpBuf == nullptr && nBufLen > 0)) {
    Record(WSAEFAULT);
    return SOCKET_ERROR;
  }
  if (nBufLen == 0) return 0;
  auto* out = static_cast<char*>(lpBuf);
  int total = 0;
  const OpenSslLibrary& ssl = *OpenSsl();  // loaded: the connection is established
  for (;;) {
    ssl.ERR_clear_error();
    // Only a call that has nothing for its caller yet waits for the network;
    // bytes already buffered are handed out at once.
    s.mayRead = total == 0;
    s.readResult = 1;
    const int n = ssl.SSL_read(s.ssl, out + total, nBufLen - total);
    s.mayRead = false;
    const int error = n > 0 ? SSL_ERROR_NONE : ssl.SSL_get_error(s.ssl, n);
    FlushOut();
    if (n > 0) {
      total += n;
      if (total == nBufLen) return total;
      continue;
    }
    if (error == SSL_ERROR_WANT_READ) {
      if (total > 0) return total;
      if (s.readResult < 0) return SOCKET_ERROR;
      if (s.readResult == 0) return 0;
      continue;
    }
    if (error == SSL_ERROR_ZERO_RETURN) return total;  // close notify
    // A record that does not decrypt or parse: nothing after it can be
    // trusted, so the connection is finished.
    s.finished = true;
    Record(SEC_E_DECRYPT_FAILURE);
    ssl.ERR_clear_error();
    ShutDown(SD_BOTH);
    if (total > 0) return total;
    return SOCKET_ERROR;
  }
}

int CSslSocket::Send(const void* lpBuf, int nBufLen, int nFlags) {
  State& s = *state_;
  if (!s.established) {
    if (s.raw) return CBaseSocket::Send(lpBuf, nBufLen, nFlags);
    return 0;
  }
  if (s.finished) {
    Record(s.lastError != 0 ? s.lastError : SEC_E_DECRYPT_FAILURE);
    return SOCKET_ERROR;
  }
  if (nBufLen < 0 || (lpBuf == nullptr && nBufLen > 0)) {
    Record(WSAEFAULT);
    return SOCKET_ERROR;
  }
  if (nBufLen == 0) return 0;
  const OpenSslLibrary& ssl = *OpenSsl();  // loaded: the connection is established
  ssl.ERR_clear_error();
  const int n = ssl.SSL_write(s.ssl, lpBuf, nBufLen);
  if (n <= 0) {
    ssl.ERR_clear_error();
    Record(SEC_E_INTERNAL_ERROR);
    return 0;
  }
  if (!FlushOut()) return SOCKET_ERROR;
  return n;
}

void CSslSocket::Close() {
  State& s = *state_;
  if (s.established && !s.finished && s.ssl != nullptr) {
    s.established = false;
    s.raw = true;
    const OpenSslLibrary& ssl = *OpenSsl();  // loaded: the connection exists
    ssl.ERR_clear_error();
    if (ssl.SSL_shutdown(s.ssl) < 0) Record(SEC_E_INTERNAL_ERROR);
    FlushOut();
    s.raw = false;
    ssl.ERR_clear_error();
  }
  Release();
  s.finished = false;
  CBaseSocket::Close();
}
