/*
 * Encrypts and decrypts whole messages with AES-256 through the function table OpenSsl() gives.
 * The ECB calls check their arguments first and meet in EcbInto, which runs init, update and final
 * on a context of its own; EcbRun adds a pool buffer for the calls that fill a std::string. The
 * CBC pair runs the same three steps itself and carries the IV in the first 16 bytes of the
 * message. Only the two fetched ciphers outlive a call.
 */
#include "net/payload_cipher.h"

#include <climits>
#include <cstring>
#include <memory>

#include "foundation/char_pool.h"
#include "net/openssl_library.h"

namespace {

// unique_ptr skips the deleter for a null pointer, so OpenSsl() is dereferenced here only when the
// library has given a context.
struct CtxDeleter {
  void operator()(EVP_CIPHER_CTX* ctx) const { OpenSsl()->EVP_CIPHER_CTX_free(ctx); }
};
using CtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CtxDeleter>;

struct CipherDeleter {
  void operator()(EVP_CIPHER* cipher) const { OpenSsl()->EVP_CIPHER_free(cipher); }
};

// The ciphers are looked up among the providers once, not for every
// message: that look-up costs more than encrypting a short message.
// Called once a context exists, so the library is loaded.
const EVP_CIPHER* Aes256Ecb() {
  static const std::unique_ptr<EVP_CIPHER, CipherDeleter> cipher(
      OpenSsl()->EVP_CIPHER_fetch(nullptr, "AES-256-ECB", nullptr));
  // The fallback cipher belongs to the library and stays outside the unique_ptr, which would free
  // it. A failed fetch is remembered too and not tried again.
  return cipher ? cipher.get() : OpenSsl()->EVP_aes_256_ecb();
}

const EVP_CIPHER* Aes256Cbc() {
  static const std::unique_ptr<EVP_CIPHER, CipherDeleter> cipher(
      OpenSsl()->EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr));
  return cipher ? cipher.get() : OpenSsl()->EVP_aes_256_cbc();
}

// A new cipher context; null also where OpenSSL cannot be loaded.
CtxPtr NewContext() {
  const OpenSslLibrary* ssl = OpenSsl();
  return CtxPtr(ssl != nullptr ? ssl->EVP_CIPHER_CTX_new() : nullptr);
}

// Runs AES-256-ECB with the 32-byte `key` over `length` bytes from `in` into `out` (which may be
// `in` itself, or else must not overlap it) and gives the bytes produced.
int EcbInto(bool encrypt, const void* key, const void* in, std::size_t length,
            unsigned char* out, std::size_t& produced) {
  // This check comes before Aes256Ecb() and *OpenSsl(), which both need the library loaded.
  CtxPtr ctx = NewContext();
  if (!ctx) return net::kCipherNoContext;
  const OpenSslLibrary& ssl = *OpenSsl();
  // ECB uses no IV, so these bytes do not affect the result.
  const unsigned char iv[16] = {};
  if (ssl.EVP_CipherInit_ex(ctx.get(), Aes256Ecb(), nullptr, static_cast<const unsigned char*>(key), iv,
                            encrypt ? 1 : 0) != 1)
    return net::kCipherInitFailed;
  ssl.EVP_CIPHER_CTX_set_padding(ctx.get(), 1);
  int body = 0;
  // When decrypting, the last block is held back for the final step, which checks its padding: 32
  // bytes in give a body of 16 and a tail of 0 to 15.
  if (ssl.EVP_CipherUpdate(ctx.get(), out, &body, static_cast<const unsigned char*>(in),
                           static_cast<int>(length)) != 1)
    return net::kCipherUpdateFailed;
  int tail = 0;
  if (ssl.EVP_CipherFinal_ex(ctx.get(), out + body, &tail) != 1) return net::kCipherFinalFailed;
  produced = static_cast<std::size_t>(body + tail);
  return net::kCipherOk;
}

int CheckEcbArguments(const void* key, std::size_t keyLength, const void* data,
                      std::size_t length) {
  if (data == nullptr || length == 0) return net::kCipherBadData;
  if (key == nullptr || keyLength != 32) return net::kCipherBadKey;
  // OpenSSL counts in int, so the length and one block of padding must fit together.
  if (length > INT_MAX - 16) return net::kCipherNoBuffer;
  return net::kCipherOk;
}

int EcbRun(bool encrypt, std::string& out, const void* key, std::size_t keyLength,
           const void* data, std::size_t length) {
  if (const int rc = CheckEcbArguments(key, keyLength, data, length); rc != net::kCipherOk)
    return rc;
  // Both directions may write up to one block more than they read.
  PoolBuffer buffer(length + 16);
  if (buffer.get() == nullptr) return net::kCipherNoBuffer;
  std::size_t produced = 0;
  const int rc = EcbInto(encrypt, key, data, length, buffer.get(), produced);
  // Earlier blocks may already be decrypted when the padding fails; they stay in the pool buffer.
  // Other failures leave `out` as it was.
  if (rc == net::kCipherFinalFailed) out.clear();
  if (rc != net::kCipherOk) return rc;
  // `out` is first written here, after the input has been read, so `data` may point into it.
  out.assign(buffer.chars(), produced);
  return net::kCipherOk;
}

}  // namespace

int AES256ECBEncrypt(std::string& out, const void* key, std::size_t keyLength, const void* data,
                     std::size_t length) {
  return EcbRun(true, out, key, keyLength, data, length);
}

int AES256ECBEncryptInto(unsigned char* out, const void* key, std::size_t keyLength,
                         const void* data, std::size_t length, std::size_t& produced) {
  if (const int rc = CheckEcbArguments(key, keyLength, data, length); rc != net::kCipherOk)
    return rc;
  if (out == nullptr) return net::kCipherNoBuffer;
  return EcbInto(true, key, data, length, out, produced);
}

int AES256ECBDecrypt(std::string& out, const void* key, std::size_t keyLength, const void* data,
                     std::size_t length) {
  return EcbRun(false, out, key, keyLength, data, length);
}

int AES256ECBDecryptInPlace(void* data, std::size_t length, const void* key,
                            std::size_t keyLength, std::size_t& plainLength) {
  if (const int rc = CheckEcbArguments(key, keyLength, data, length); rc != net::kCipherOk)
    return rc;
  auto* bytes = static_cast<unsigned char*>(data);
  // Padding takes at least one byte, so the plain text is shorter than `length` and fits over its
  // cipher text.
  return EcbInto(false, key, bytes, length, bytes, plainLength);
}

int AES256CBCEncrypt(const std::string& plain, const std::vector<std::uint8_t>& key,
                     std::vector<std::uint8_t>& out) {
  if (key.size() != 32 || plain.size() > INT_MAX - 32) return -1;
  CtxPtr ctx = NewContext();
  if (!ctx) return -1;
  const OpenSslLibrary& ssl = *OpenSsl();
  unsigned char iv[16];
  // A fresh IV for each message makes equal plain texts encrypt differently.
  if (ssl.RAND_bytes(iv, sizeof iv) != 1) return -1;
  if (ssl.EVP_EncryptInit_ex(ctx.get(), Aes256Cbc(), nullptr, key.data(), iv) != 1) return -1;
  // Room for IV, text and a full block of padding: 20 bytes of text reserve 52, and the resize
  // below leaves 16 + 32 = 48.
  std::vector<std::uint8_t> result(16 + plain.size() + 16);
  std::memcpy(result.data(), iv, 16);
  int produced = 0;
  if (ssl.EVP_EncryptUpdate(ctx.get(), result.data() + 16, &produced,
                            reinterpret_cast<const unsigned char*>(plain.data()),
                            static_cast<int>(plain.size())) != 1)
    return -1;
  int tail = 0;
  if (ssl.EVP_EncryptFinal_ex(ctx.get(), result.data() + 16 + produced, &tail) != 1) return -1;
  result.resize(16 + static_cast<std::size_t>(produced + tail));
  out = std::move(result);
  return 0;
}

int AES256CBCDecrypt(std::string& out, const std::vector<std::uint8_t>& key, const void* data,
                     std::size_t length) {
  // Even an empty text encrypts to 32 bytes, IV and one padding block, so 16 or fewer hold no
  // message.
  if (key.size() != 32 || data == nullptr || length <= 16 || length > INT_MAX - 32) return -1;
  const auto* bytes = static_cast<const unsigned char*>(data);
  CtxPtr ctx = NewContext();
  if (!ctx) return -3;
  const OpenSslLibrary& ssl = *OpenSsl();
  if (ssl.EVP_DecryptInit_ex(ctx.get(), Aes256Cbc(), nullptr, key.data(), bytes) != 1) return -1;
  std::string plain(length - 16 + 16, '\0');
  int produced = 0;
  if (ssl.EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &produced,
                            bytes + 16, static_cast<int>(length - 16)) != 1)
    return net::kCipherUpdateFailed;
  int tail = 0;
  if (ssl.EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + produced,
                              &tail) != 1)
    return net::kCipherFinalFailed;
  plain.resize(static_cast<std::size_t>(produced + tail));
  // `out` changes only once the padding has been accepted.
  out = std::move(plain);
  return 0;
}
