#include "net/payload_cipher.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>
#include <cstring>
#include <memory>

#include "foundation/char_pool.h"

namespace {

struct CtxDeleter {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CtxDeleter>;

// A pool buffer of the class that holds `n` bytes, handed back on scope exit.
class PoolBuffer {
 public:
  explicit PoolBuffer(std::size_t n) {
    if (n > UINT32_MAX) return;
    vrkCharPool::RoundUpSize(static_cast<std::uint32_t>(n), size_);
    if (size_ == 0) return;
    data_ = vrkCharPool::Instance().Alloc(size_);
    if (data_ != nullptr) std::memset(data_, 0, size_);
  }
  ~PoolBuffer() {
    if (data_ != nullptr) vrkCharPool::Instance().Free(size_, data_);
  }
  PoolBuffer(const PoolBuffer&) = delete;
  PoolBuffer& operator=(const PoolBuffer&) = delete;
  unsigned char* get() const { return reinterpret_cast<unsigned char*>(data_); }

 private:
  std::uint32_t size_ = 0;
  char* data_ = nullptr;
};

int EcbRun(bool encrypt, std::string& out, const void* key, std::size_t keyLength,
           const void* data, std::size_t length) {
  if (data == nullptr || length == 0) return net::kCipherBadData;
  if (key == nullptr || keyLength != 32) return net::kCipherBadKey;
  if (length > INT_MAX - 16) return net::kCipherNoBuffer;
  CtxPtr ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return net::kCipherNoContext;
  // Both directions may write up to one block more than they read.
  PoolBuffer buffer(length + 16);
  if (buffer.get() == nullptr) return net::kCipherNoBuffer;
  const unsigned char iv[16] = {};
  if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_ecb(), nullptr,
                        static_cast<const unsigned char*>(key), iv, encrypt ? 1 : 0) != 1)
    return net::kCipherInitFailed;
  EVP_CIPHER_CTX_set_padding(ctx.get(), 1);
  int produced = 0;
  if (EVP_CipherUpdate(ctx.get(), buffer.get(), &produced,
                       static_cast<const unsigned char*>(data), static_cast<int>(length)) != 1)
    return net::kCipherUpdateFailed;
  int tail = 0;
  if (EVP_CipherFinal_ex(ctx.get(), buffer.get() + produced, &tail) != 1) {
    out.clear();
    return net::kCipherFinalFailed;
  }
  out.assign(reinterpret_cast<const char*>(buffer.get()), static_cast<std::size_t>(produced + tail));
  return net::kCipherOk;
}

}  // namespace

int AES256ECBEncrypt(std::string& out, const void* key, std::size_t keyLength, const void* data,
                     std::size_t length) {
  return EcbRun(true, out, key, keyLength, data, length);
}

int AES256ECBDecrypt(std::string& out, const void* key, std::size_t keyLength, const void* data,
                     std::size_t length) {
  return EcbRun(false, out, key, keyLength, data, length);
}

int AES256CBCEncrypt(const std::string& plain, const std::vector<std::uint8_t>& key,
                     std::vector<std::uint8_t>& out) {
  if (key.size() != 32 || plain.size() > INT_MAX - 32) return -1;
  unsigned char iv[16];
  if (RAND_bytes(iv, sizeof iv) != 1) return -1;
  CtxPtr ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return -1;
  if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv) != 1) return -1;
  std::vector<std::uint8_t> result(16 + plain.size() + 16);
  std::memcpy(result.data(), iv, 16);
  int produced = 0;
  if (EVP_EncryptUpdate(ctx.get(), result.data() + 16, &produced,
                        reinterpret_cast<const unsigned char*>(plain.data()),
                        static_cast<int>(plain.size())) != 1)
    return -1;
  int tail = 0;
  if (EVP_EncryptFinal_ex(ctx.get(), result.data() + 16 + produced, &tail) != 1) return -1;
  result.resize(16 + static_cast<std::size_t>(produced + tail));
  out = std::move(result);
  return 0;
}

int AES256CBCDecrypt(std::string& out, const std::vector<std::uint8_t>& key, const void* data,
                     std::size_t length) {
  if (key.size() != 32 || data == nullptr || length <= 16 || length > INT_MAX - 32) return -1;
  const auto* bytes = static_cast<const unsigned char*>(data);
  CtxPtr ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return -3;
  if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key.data(), bytes) != 1)
    return -1;
  std::string plain(length - 16 + 16, '\0');
  int produced = 0;
  if (EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &produced,
                        bytes + 16, static_cast<int>(length - 16)) != 1)
    return net::kCipherUpdateFailed;
  int tail = 0;
  if (EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + produced,
                          &tail) != 1)
    return net::kCipherFinalFailed;
  plain.resize(static_cast<std::size_t>(produced + tail));
  out = std::move(plain);
  return 0;
}
