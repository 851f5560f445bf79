// OpenSSL (libssl and the libcrypto it brings), loaded when a TLS
// connection, a digest, a cipher or a random number first needs it rather
// than when the program starts. The windows the program opens first use
// none of it, and loading it took about a fifth of the process's start:
// libcrypto alone has more addresses for the loader to fix up than all of
// the program's own libraries together. Callers reach every OpenSSL
// function through the table; the headers' types and constants are used as
// they are. OpenSSL's function-like macros (SSL_CTX_set_min_proto_version,
// BIO_set_retry_read, sk_X509_num, ...) call the linked functions, so they
// are written out over the table's *_ctrl, *_flags and OPENSSL_sk_* members.
#pragma once

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

// Every function the program calls, each member named as the function.
#define NET_OPENSSL_FUNCTIONS(X)                                                                                   \
  X(BIO_clear_flags)                                                                                               \
  X(BIO_get_data)                                                                                                  \
  X(BIO_get_new_index)                                                                                             \
  X(BIO_meth_new)                                                                                                  \
  X(BIO_meth_set_ctrl)                                                                                             \
  X(BIO_meth_set_read_ex)                                                                                          \
  X(BIO_meth_set_write_ex)                                                                                         \
  X(BIO_new)                                                                                                       \
  X(BIO_set_data)                                                                                                  \
  X(BIO_set_flags)                                                                                                 \
  X(BIO_set_init)                                                                                                  \
  X(CRYPTO_memcmp)                                                                                                 \
  X(ERR_clear_error)                                                                                               \
  X(EVP_CIPHER_CTX_free)                                                                                           \
  X(EVP_CIPHER_CTX_new)                                                                                            \
  X(EVP_CIPHER_CTX_set_padding)                                                                                    \
  X(EVP_CIPHER_fetch)                                                                                              \
  X(EVP_CIPHER_free)                                                                                               \
  X(EVP_CipherFinal_ex)                                                                                            \
  X(EVP_CipherInit_ex)                                                                                             \
  X(EVP_CipherUpdate)                                                                                              \
  X(EVP_DecryptFinal_ex)                                                                                           \
  X(EVP_DecryptInit_ex)                                                                                            \
  X(EVP_DecryptUpdate)                                                                                             \
  X(EVP_Digest)                                                                                                    \
  X(EVP_EncryptFinal_ex)                                                                                           \
  X(EVP_EncryptInit_ex)                                                                                            \
  X(EVP_EncryptUpdate)                                                                                             \
  X(EVP_aes_256_cbc)                                                                                               \
  X(EVP_aes_256_ecb)                                                                                               \
  X(EVP_sha256)                                                                                                    \
  X(EVP_sha512)                                                                                                    \
  X(OPENSSL_cleanse)                                                                                               \
  X(OPENSSL_sk_new_null)                                                                                           \
  X(OPENSSL_sk_num)                                                                                                \
  X(OPENSSL_sk_pop_free)                                                                                           \
  X(OPENSSL_sk_value)                                                                                              \
  X(PKCS5_PBKDF2_HMAC)                                                                                             \
  X(RAND_bytes)                                                                                                    \
  X(SSL_CTX_ctrl)                                                                                                  \
  X(SSL_CTX_free)                                                                                                  \
  X(SSL_CTX_new)                                                                                                   \
  X(SSL_CTX_set_cert_store)                                                                                        \
  X(SSL_CTX_set_options)                                                                                           \
  X(SSL_CTX_set_verify)                                                                                            \
  X(SSL_ctrl)                                                                                                      \
  X(SSL_do_handshake)                                                                                              \
  X(SSL_free)                                                                                                      \
  X(SSL_get0_param)                                                                                                \
  X(SSL_get_error)                                                                                                 \
  X(SSL_get_verify_result)                                                                                         \
  X(SSL_new)                                                                                                       \
  X(SSL_read)                                                                                                      \
  X(SSL_set1_host)                                                                                                 \
  X(SSL_set_bio)                                                                                                   \
  X(SSL_set_connect_state)                                                                                         \
  X(SSL_set_hostflags)                                                                                             \
  X(SSL_set_read_ahead)                                                                                            \
  X(SSL_shutdown)                                                                                                  \
  X(SSL_write)                                                                                                     \
  X(TLS_client_method)                                                                                             \
  X(X509_LOOKUP_ctrl)                                                                                              \
  X(X509_LOOKUP_file)                                                                                              \
  X(X509_LOOKUP_hash_dir)                                                                                          \
  X(X509_STORE_CTX_get_error)                                                                                      \
  X(X509_STORE_CTX_set_error)                                                                                      \
  X(X509_STORE_add_cert)                                                                                           \
  X(X509_STORE_add_lookup)                                                                                         \
  X(X509_STORE_free)                                                                                               \
  X(X509_STORE_get1_all_certs)                                                                                     \
  X(X509_STORE_load_file)                                                                                          \
  X(X509_STORE_new)                                                                                                \
  X(X509_STORE_set_flags)                                                                                          \
  X(X509_STORE_up_ref)                                                                                             \
  X(X509_VERIFY_PARAM_set1_ip_asc)                                                                                 \
  X(X509_free)                                                                                                     \
  X(X509_load_crl_file)

// One function pointer for each name in NET_OPENSSL_FUNCTIONS. Load walks the same list to fill
// them, so a new OpenSSL function needs just one more X(...) entry to get both its member and its
// look-up. The cost of an entry is that it becomes a requirement: if the installed library lacks
// that one function, OpenSsl() returns nullptr and all use of OpenSSL fails.
struct OpenSslLibrary {
// X(SSL_free) becomes `decltype(&::SSL_free) SSL_free;`, a pointer with the signature the OpenSSL
// header declares, so calls through the table are type-checked like direct ones. decltype does not
// evaluate its operand, so naming the function here creates no link-time reference to it. The
// leading :: picks the global function and not the member of the same name being declared.
#define NET_OPENSSL_MEMBER(name) decltype(&::name) name;
  NET_OPENSSL_FUNCTIONS(NET_OPENSSL_MEMBER)
#undef NET_OPENSSL_MEMBER
};

// The library, loaded on the first call from any thread; nullptr when it
// cannot be loaded or lacks a function, which is reported once on standard
// error. Every later call returns the same answer. Code that holds an
// OpenSSL object (a context, a connection) got it through a loaded
// library and may call OpenSsl()-> without the check.
const OpenSslLibrary* OpenSsl();
