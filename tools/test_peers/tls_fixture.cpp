/*
 * Builds a small test PKI with OpenSSL and writes it as PEM files into one folder. The constructor
 * names the paths, makes three keys and two self-signed roots, signs five leaves that share one
 * key, then makes three CRLs. ok_ turns true only when the last file is written, so a failed step
 * leaves the paths set, ok() false and perhaps some files on disk. Reuse takes the same paths and
 * either adopts what is there or runs the constructor again.
 */
#include "tools/test_peers/tls_fixture.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

namespace peers {

namespace {

// Deleters that let unique_ptr own the OpenSSL objects, so the early returns further down free
// whatever was already made.
struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertFree {
  void operator()(X509* x) const { X509_free(x); }
};
struct CrlFree {
  void operator()(X509_CRL* c) const { X509_CRL_free(c); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;
using Crl = std::unique_ptr<X509_CRL, CrlFree>;

constexpr long kDay = 24 * 3600;

Key NewKey() { return Key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256")); }

// The context tells OpenSSL where derived values come from: "hash" reads the key of `cert`,
// "keyid:always" reads the key identifier of `issuer`. Both must already be set when this runs.
bool AddExt(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (ext == nullptr) return false;
  // X509_add_ext stores a copy, so `ext` is still ours to free whether or not the call succeeds.
  const bool ok = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return ok;
}

// issuer == nullptr: self-signed CA.
Cert MakeCert(EVP_PKEY* key, EVP_PKEY* signKey, X509* issuer, const char* cn, long serial,
              long notBefore, long notAfter, bool ca, const char* san) {
  Cert cert(X509_new());
  if (!cert) return nullptr;
  X509* x = cert.get();
  // The encoded version counts from zero, so 2 means X.509 v3, which extensions require.
  X509_set_version(x, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x), serial);
  X509_gmtime_adj(X509_getm_notBefore(x), notBefore);
  X509_gmtime_adj(X509_getm_notAfter(x), notAfter);
  X509_set_pubkey(x, key);
  // This pointer refers to the name inside the certificate, so the entries added below change it
  // in place. They must precede X509_set_issuer_name, which copies the finished name for a
  // self-signed CA.
  X509_NAME* name = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("Test Peers"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn),
                             -1, -1, 0);
  X509_set_issuer_name(x, issuer != nullptr ? X509_get_subject_name(issuer) : name);
  X509* signer = issuer != nullptr ? issuer : x;
  bool ok = AddExt(x, signer, NID_subject_key_identifier, "hash");
  if (ca) {
    ok = ok && AddExt(x, signer, NID_basic_constraints, "critical,CA:TRUE");
    ok = ok && AddExt(x, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    ok = ok && AddExt(x, signer, NID_basic_constraints, "critical,CA:FALSE");
    ok = ok && AddExt(x, signer, NID_key_usage, "critical,digitalSignature,keyEncipherment");
    ok = ok && AddExt(x, signer, NID_ext_key_usage, "serverAuth");
    ok = ok && AddExt(x, signer, NID_authority_key_identifier, "keyid:always");
    ok = ok && AddExt(x, signer, NID_subject_alt_name, san);
  }
  // Signing comes last because the signature covers every field and extension set above. X509_sign
  // returns the signature length, so 0 means failure.
  if (!ok || X509_sign(x, signKey, EVP_sha256()) == 0) return nullptr;
  return cert;
}

// An empty serial list gives a validly signed CRL that revokes nothing. The CRL is current from
// one hour ago until seven days from now.
Crl MakeCrl(X509* ca, EVP_PKEY* caKey, const std::vector<long>& revokedSerials) {
  Crl crl(X509_CRL_new());
  if (!crl) return nullptr;
  X509_CRL* c = crl.get();
  X509_CRL_set_version(c, 1);
  X509_CRL_set_issuer_name(c, X509_get_subject_name(ca));
  const time_t now = std::time(nullptr);
  ASN1_TIME* last = ASN1_TIME_adj(nullptr, now, 0, -3600);
  ASN1_TIME* next = ASN1_TIME_adj(nullptr, now, 7, 0);
  X509_CRL_set1_lastUpdate(c, last);
  X509_CRL_set1_nextUpdate(c, next);
  for (long serial : revokedSerials) {
    X509_REVOKED* r = X509_REVOKED_new();
    ASN1_INTEGER* s = ASN1_INTEGER_new();
    ASN1_INTEGER_set(s, serial);
    X509_REVOKED_set_serialNumber(r, s);
    X509_REVOKED_set_revocationDate(r, last);
    // The CRL takes ownership of `r`, while the serial and the date were copied into it, so `s`
    // and later `last` are freed here.
    X509_CRL_add0_revoked(c, r);
    ASN1_INTEGER_free(s);
  }
  ASN1_TIME_free(last);
  ASN1_TIME_free(next);
  // Sorting by serial has to happen before signing, since the signature covers the order of the
  // entries.
  X509_CRL_sort(c);
  if (X509_CRL_sign(c, caKey, EVP_sha256()) == 0) return nullptr;
  return crl;
}

// fclose stands first in the condition so that the file is closed even after a failed write, and
// an error while flushing counts as failure too.
template <typename F>
bool WritePem(const std::string& path, F write) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) return false;
  const bool ok = write(f);
  return std::fclose(f) == 0 && ok;
}

bool SaveCert(const std::string& path, X509* x) {
  return WritePem(path, [&](FILE* f) { return PEM_write_X509(f, x) == 1; });
}

bool SaveKey(const std::string& path, EVP_PKEY* k) {
  return WritePem(path, [&](FILE* f) {
    return PEM_write_PrivateKey(f, k, nullptr, nullptr, 0, nullptr, nullptr) == 1;
  });
}

// Returns null both when the file can't be opened and when it holds no readable certificate.
Cert LoadCert(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) return nullptr;
  Cert cert(PEM_read_X509(f, nullptr, nullptr, nullptr));
  std::fclose(f);
  return cert;
}

bool SaveCrl(const std::string& path, X509_CRL* c) {
  return WritePem(path, [&](FILE* f) { return PEM_write_X509_CRL(f, c) == 1; });
}

}  // namespace

// Only sets paths and touches no files, so it must run before anything is saved or loaded. All
// five leaves get the same key path.
void TlsFixture::NameFiles(const std::string& folder) {
  const std::string base = folder + "/";
  const std::string keyFile = base + "leaf_key.pem";
  const std::pair<CertFiles*, const char*> leaves[] = {
      {&valid, "valid"}, {&expired, "expired"}, {&wrongName, "wrong_name"},
      {&untrusted, "untrusted"}, {&revoked, "revoked"}};
  for (const auto& [files, name] : leaves) {
    files->cert = base + name + "_cert.pem";
    files->key = keyFile;
  }
  caFile_ = base + "ca.pem";
  crlFile_ = base + "crl.pem";
  emptyCrlFile_ = base + "crl_empty.pem";
  foreignCrlFile_ = base + "crl_foreign.pem";
}

TlsFixture::TlsFixture(const std::string& folder) {
  NameFiles(folder);
  Key rootKey = NewKey(), otherKey = NewKey(), leafKey = NewKey();
  if (!rootKey || !otherKey || !leafKey) return;
  Cert root = MakeCert(rootKey.get(), rootKey.get(), nullptr, "Test Root CA", 1, -kDay,
                       30 * kDay, true, nullptr);
  Cert other = MakeCert(otherKey.get(), otherKey.get(), nullptr, "Untrusted Root CA", 1, -kDay,
                        30 * kDay, true, nullptr);
  if (!root || !other) return;
  const char* localSan = "DNS:localhost,IP:127.0.0.1";
  // The pointers are borrowed: `files` points into this fixture, the issuer and its key belong to
  // the locals above.
  struct Leaf {
    CertFiles* files;
    X509* issuer;
    EVP_PKEY* issuerKey;
    long serial, notBefore, notAfter;
    const char* san;
  } leaves[] = {
      {&valid, root.get(), rootKey.get(), 10, -kDay, 30 * kDay, localSan},
      {&expired, root.get(), rootKey.get(), 11, -3 * kDay, -kDay, localSan},
      {&wrongName, root.get(), rootKey.get(), 12, -kDay, 30 * kDay, "DNS:wrong.example.invalid"},
      {&untrusted, other.get(), otherKey.get(), 13, -kDay, 30 * kDay, localSan},
      {&revoked, root.get(), rootKey.get(), 14, -kDay, 30 * kDay, localSan},
  };
  if (!SaveKey(valid.key, leafKey.get())) return;
  for (const Leaf& leaf : leaves) {
    Cert cert = MakeCert(leafKey.get(), leaf.issuerKey, leaf.issuer, "localhost", leaf.serial,
                         leaf.notBefore, leaf.notAfter, false, leaf.san);
    if (!cert || !SaveCert(leaf.files->cert, cert.get())) return;
  }
  // 14 is the serial of the `revoked` leaf in the table above; the two must change together.
  Crl crl = MakeCrl(root.get(), rootKey.get(), {14});
  Crl emptyCrl = MakeCrl(root.get(), rootKey.get(), {});
  Crl foreignCrl = MakeCrl(other.get(), otherKey.get(), {});
  if (!crl || !emptyCrl || !foreignCrl) return;
  ok_ = SaveCert(caFile_, root.get()) && SaveCrl(crlFile_, crl.get()) &&
        SaveCrl(emptyCrlFile_, emptyCrl.get()) && SaveCrl(foreignCrlFile_, foreignCrl.get());
}

// A leaf made with 30 days to run and minDaysLeft of 5 is kept for about 25 days; with 30 or more,
// nothing is ever kept and each call generates anew.
TlsFixture TlsFixture::Reuse(const std::string& folder, int minDaysLeft) {
  TlsFixture kept;
  kept.NameFiles(folder);
  const std::time_t until = std::time(nullptr) + static_cast<std::time_t>(minDaysLeft) * kDay;
  const auto holds = [until](const std::string& path) {
    Cert cert = LoadCert(path);
    // X509_cmp_time takes a non-const pointer, and the captured `until` is const inside the
    // lambda, hence the copy. It returns 0 on a malformed time, which fails both strict
    // comparisons.
    std::time_t at = until;
    return cert && X509_cmp_time(X509_get0_notBefore(cert.get()), nullptr) < 0 &&
           X509_cmp_time(X509_get0_notAfter(cert.get()), &at) > 0;
  };
  // The key is only checked for being openable; its content isn't parsed.
  FILE* key = std::fopen(kept.valid.key.c_str(), "r");
  if (key != nullptr) std::fclose(key);
  if (key != nullptr && holds(kept.caFile_) && holds(kept.valid.cert)) {
    kept.ok_ = true;
    return kept;
  }
  return TlsFixture(folder);
}

std::string MakeTempFolder(const std::string& prefix) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/" + prefix +
                        "XXXXXX";
  // mkdtemp overwrites the six X characters in place, so it needs a writable, null-terminated
  // buffer.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (::mkdtemp(buf.data()) == nullptr) return std::string();
  return std::string(buf.data());
}

void RemoveTree(const std::string& folder) {
  std::error_code ec;
  // The empty name that MakeTempFolder returns on failure is ignored here, and the error_code
  // overload keeps a failed removal from throwing.
  if (!folder.empty()) std::filesystem::remove_all(folder, ec);
}

}  // namespace peers
