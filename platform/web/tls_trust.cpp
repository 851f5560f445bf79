/*
 * Decides whether a page server's certificate passes under the program's own trust files, and
 * passes a positive answer to WebKit before a load goes on. CheckServer opens a TLS connection
 * whose state lives in one heap-allocated ServerCheck. If GIO objects to the certificate, the
 * handshake asks VerifiesWithProgramTrust, which runs OpenSSL over a store cached between checks.
 * OnServerReached then registers an accepted certificate with the view's web context and waits for
 * a later query to return. The paths that end a check meet in ServerCheck::Finish, which frees the
 * state and runs the caller's callback.
 */
#include "platform/web/tls_trust.h"

#include <gio/gio.h>
#include <glib/gstdio.h>
#include <openssl/x509.h>
#include <webkit2/webkit2.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <memory>
#include <string>

#include "platform/base/ini.h"
#include "platform/base/paths.h"
#include "platform/web/gtk_engine.h"

namespace platform::web {

namespace {

constexpr int kSettingChars = 1024;
// Used when the address names no port of its own.
constexpr guint16 kHttpsPort = 443;
// A server that does not answer holds the navigation this long at most;
// the engine then reaches it (or not) with the system's store alone.
constexpr guint kCheckTimeoutSeconds = 10;

struct StoreFree {
  void operator()(X509_STORE* store) const { X509_STORE_free(store); }
};
struct StoreContextFree {
  void operator()(X509_STORE_CTX* context) const { X509_STORE_CTX_free(context); }
};
struct CertificateFree {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
struct ChainFree {
  // Frees the certificates along with the stack, so whatever is pushed onto it belongs to it.
  void operator()(STACK_OF(X509)* chain) const { sk_X509_pop_free(chain, X509_free); }
};
struct UriFree {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};

bool g_warnedNoCrl = false;

void WarnNoCrlOnce() {
  if (g_warnedNoCrl) return;
  g_warnedNoCrl = true;
  LogWebLine("TLS: no CRL is available for a page server's chain; revocation not checked");
}

// As the program's other TLS clients read it: absolute, or relative to the
// program folder; empty when not set.
std::string TrustFileSetting(const char16_t* key) {
  const std::u16string ini = platform::ProgramFolder() + u"\\SYS\\SET\\SystemSetting.ini";
  WCHAR value[kSettingChars] = {};
  GetPrivateProfileStringW(u"TLS", key, u"", value, kSettingChars, ini.c_str());
  std::u16string text(value);
  if (text.empty()) return std::string();
  // A leading separator or a colon in second place makes a path absolute: "C:\ca.pem" stays as it
  // is, while "certs\ca.pem" gets the program folder in front.
  const bool absolute = text[0] == u'\\' || text[0] == u'/' || (text.size() > 1 && text[1] == u':');
  if (!absolute) text = platform::ProgramFolder() + u"\\" + text;
  return platform::ToLinuxPath(text);
}

// Carries a certificate from GIO to OpenSSL by way of its DER bytes. The caller owns the result,
// which is null when there are no bytes or they do not parse.
X509* ToX509(GTlsCertificate* certificate) {
  GByteArray* der = nullptr;
  g_object_get(certificate, "certificate", &der, nullptr);
  if (der == nullptr) return nullptr;
  // d2i_X509 moves the pointer it is given, so it gets a copy and the array keeps its own.
  const unsigned char* bytes = der->data;
  X509* x509 = d2i_X509(nullptr, &bytes, static_cast<long>(der->len));
  g_byte_array_unref(der);
  return x509;
}

// Only the absence of a CRL is forgiven, as for the program's sockets.
int ForgiveMissingCrl(int ok, X509_STORE_CTX* store) {
  if (ok) return 1;
  // Any other error, such as a revoked or expired certificate, keeps its failure and ends the
  // verification.
  if (X509_STORE_CTX_get_error(store) != X509_V_ERR_UNABLE_TO_GET_CRL) return 0;
  WarnNoCrlOnce();
  // Clears the recorded error, which would otherwise remain in the context after a successful
  // verification.
  X509_STORE_CTX_set_error(store, X509_V_OK);
  return 1;
}

// Returns null as soon as one step fails, so a caller never verifies against a store that lacks
// its CA or CRL file.
std::unique_ptr<X509_STORE, StoreFree> BuildPageTrustStore(const std::string& caFile, const std::string& crlFile) {
  std::unique_ptr<X509_STORE, StoreFree> store(X509_STORE_new());
  if (!store || X509_STORE_set_default_paths(store.get()) != 1) return nullptr;
  if (X509_STORE_load_file(store.get(), caFile.c_str()) != 1) {
    LogWebLine("TLS: the extra CA file cannot be read; only the system store is trusted");
    return nullptr;
  }
  if (crlFile.empty()) return store;
  X509_LOOKUP* lookup = X509_STORE_add_lookup(store.get(), X509_LOOKUP_file());
  // The loader returns the number of CRLs it read, so a file that yields none is a failure too.
  if (lookup == nullptr || X509_load_crl_file(lookup, crlFile.c_str(), X509_FILETYPE_PEM) <= 0) {
    LogWebLine("TLS: the CRL file cannot be read; the page's server is refused");
    return nullptr;
  }
  // The first flag alone checks just the leaf; the second extends the check to the whole chain.
  // Issuers without a CRL then reach ForgiveMissingCrl.
  X509_STORE_set_flags(store.get(), X509_V_FLAG_CRL_CHECK | X509_V_FLAG_CRL_CHECK_ALL);
  return store;
}

// A trust file as it is now (path, size, modification time, file number):
// a file rewritten on disk gives another identity.
std::string TrustFileIdentity(const std::string& path) {
  if (path.empty()) return std::string();
  GStatBuf info{};
  // A missing file has an identity too, so the store is built again once the file appears.
  if (g_stat(path.c_str(), &info) != 0) return path + "\n-";
  return path + "\n" + std::to_string(info.st_size) + "\n" + std::to_string(info.st_mtim.tv_sec) + "." +
         std::to_string(info.st_mtim.tv_nsec) + "\n" + std::to_string(info.st_ino);
}

// The store for the files as they are now. Parsing the system's CA file
// costs more than the whole check of a server, so the store is kept (UI
// thread only) and built again only when a file or its setting changes.
// Null when the files cannot be read (logged when it was built).
X509_STORE* TrustStore(const std::string& caFile, const std::string& crlFile) {
  static std::string key;
  static std::unique_ptr<X509_STORE, StoreFree> store;
  static bool built = false;
  // Taken before the files are read: if one is rewritten during the build, the next call sees
  // another identity and builds again.
  const std::string now = TrustFileIdentity(caFile) + "\n\n" + TrustFileIdentity(crlFile);
  // A failed build is remembered as well. The flag tells a null store that was tried from one
  // never built, so a bad file is not parsed again until it changes.
  if (!built || now != key) {
    store = BuildPageTrustStore(caFile, crlFile);
    key = now;
    built = true;
  }
  // The static keeps ownership; the pointer holds only until a later call rebuilds the store.
  return store.get();
}

void LogRefused(const char* host, const char* reason) {
  LogWebLine((std::string("TLS: the certificate of ") + host + " is not trusted (" + reason + "); the page is not loaded")
                 .c_str());
}

void LogNotChecked(const char* host, const char* reason) {
  LogWebLine((std::string("TLS: the certificate of ") + host + " could not be checked (" + reason +
              "); only what the system trusts is accepted")
                 .c_str());
}

// One server check, from the navigation's request to the engine going on.
struct ServerCheck {
  WebKitWebView* view = nullptr;  // weak: cleared when the view goes
  ServerChecked done;
  GSocketClient* client = nullptr;
  GCancellable* cancellable = nullptr;
  guint timer = 0;
  bool timedOut = false;
  bool refused = false;                 // the program's trust said no (and logged it)
  GTlsCertificate* accepted = nullptr;  // what the program's trust accepted
  std::string uri;
  std::string host;

  ~ServerCheck() {
    // The timer handler and OnServerReached both zero this field, so only a source that still
    // exists is removed.
    if (timer != 0) g_source_remove(timer);
    // GObject holds the address of the view field and would write to freed memory if the view went
    // after this object.
    if (view != nullptr) g_object_remove_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&view));
    if (client != nullptr) g_object_unref(client);
    if (cancellable != nullptr) g_object_unref(cancellable);
    if (accepted != nullptr) g_object_unref(accepted);
  }

  void Finish() {
    // The callback and the view are moved to locals because delete ends the members. The callback
    // runs last and gets null when the view has gone. Nobody may touch the check after Finish.
    ServerChecked then = std::move(done);
    WebKitWebView* alive = view;
    delete this;
    if (then) then(alive);
  }
};

gboolean OnCheckTimeout(gpointer data) {
  auto* check = static_cast<ServerCheck*>(data);
  check->timer = 0;
  check->timedOut = true;
  // Only cancels: the pending connect still holds the check, and its completion, now with an
  // error, brings OnServerReached to finish it.
  g_cancellable_cancel(check->cancellable);
  return G_SOURCE_REMOVE;
}

// GIO raises this signal only when its own verification found errors. A server the system trusts
// therefore leaves both refused and accepted unset.
gboolean OnAcceptCertificate(GTlsConnection*, GTlsCertificate* certificate, GTlsCertificateFlags, gpointer data) {
  auto* check = static_cast<ServerCheck*>(data);
  if (!VerifiesWithProgramTrust(check->uri.c_str(), certificate)) {
    check->refused = true;
    return FALSE;
  }
  g_set_object(&check->accepted, certificate);
  return TRUE;
}

void OnClientEvent(GSocketClient*, GSocketClientEvent event, GSocketConnectable*, GIOStream* connection,
                   gpointer data) {
  // The TLS connection first becomes available with this event, just before the handshake, so the
  // handler is attached in time to be asked.
  if (event != G_SOCKET_CLIENT_TLS_HANDSHAKING || !G_IS_TLS_CONNECTION(connection)) return;
  g_signal_connect(connection, "accept-certificate", G_CALLBACK(OnAcceptCertificate), data);
}

// The allowance goes to the engine's network process, and so does this
// question after it: its answer means the allowance is in effect there.
void OnAllowanceInEffect(GObject* source, GAsyncResult* result, gpointer data) {
  // The items themselves are of no use and are freed; a failed query gives an empty list and the
  // check finishes all the same.
  GList* items = webkit_website_data_manager_fetch_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result, nullptr);
  g_list_free_full(items, [](gpointer item) { webkit_website_data_unref(static_cast<WebKitWebsiteData*>(item)); });
  static_cast<ServerCheck*>(data)->Finish();
}

void OnServerReached(GObject* source, GAsyncResult* result, gpointer data) {
  auto* check = static_cast<ServerCheck*>(data);
  // The time limit covers the connection only; it must not fire during the query that may follow.
  if (check->timer != 0) {
    g_source_remove(check->timer);
    check->timer = 0;
  }
  GError* error = nullptr;
  GSocketConnection* connection = g_socket_client_connect_to_uri_finish(G_SOCKET_CLIENT(source), result, &error);
  if (connection != nullptr) {
    // The handshake was all that was wanted, so the connection is dropped without sending a
    // request.
    g_object_unref(connection);
  } else if (!check->refused && check->accepted == nullptr) {
    const std::string reason = check->timedOut ? "no answer within " + std::to_string(kCheckTimeoutSeconds) + " s"
                                               : std::string(error != nullptr ? error->message : "no connection");
    LogNotChecked(check->host.c_str(), reason.c_str());
  }
  g_clear_error(&error);
  // With no view there is nothing to tell, and with nothing accepted the engine goes on with the
  // system's trust alone.
  if (check->view == nullptr || check->accepted == nullptr) {
    check->Finish();
    return;
  }
  webkit_web_context_allow_tls_certificate_for_host(webkit_web_view_get_context(check->view), check->accepted,
                                                    check->host.c_str());
  webkit_website_data_manager_fetch(webkit_web_view_get_website_data_manager(check->view),
                                    WEBKIT_WEBSITE_DATA_COOKIES, nullptr, OnAllowanceInEffect, check);
}

}  // namespace

void RefuseCertificateErrors(WebKitWebView* view) {
  WebKitWebsiteDataManager* data = view != nullptr ? webkit_web_view_get_website_data_manager(view) : nullptr;
  // The policy belongs to the data manager, so it holds for each view that shares it.
  if (data != nullptr) webkit_website_data_manager_set_tls_errors_policy(data, WEBKIT_TLS_ERRORS_POLICY_FAIL);
}

bool NeedsServerCheck(const char* uri) {
  if (uri == nullptr) return false;
  std::unique_ptr<GUri, UriFree> parsed(g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr));
  if (!parsed || g_ascii_strcasecmp(g_uri_get_scheme(parsed.get()), "https") != 0) return false;
  const char* host = g_uri_get_host(parsed.get());
  // Only the setting is looked at, not the file: an unreadable CA file still leads to a check,
  // which then accepts nothing extra.
  return host != nullptr && *host != '\0' && !TrustFileSetting(u"EXTRA_CA_FILE").empty();
}

bool CheckServer(WebKitWebView* view, const char* uri, ServerChecked done) {
  if (view == nullptr || !NeedsServerCheck(uri)) return false;
  std::unique_ptr<GUri, UriFree> parsed(g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr));
  auto* check = new ServerCheck;
  check->done = std::move(done);
  check->view = view;
  // Registers the field's own address, which is why the check lives on the heap and is never
  // moved.
  g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&check->view));
  check->uri = uri;
  check->host = g_uri_get_host(parsed.get());
  check->cancellable = g_cancellable_new();
  check->client = g_socket_client_new();
  g_socket_client_set_tls(check->client, TRUE);
  g_socket_client_set_timeout(check->client, kCheckTimeoutSeconds);
  g_signal_connect(check->client, "event", G_CALLBACK(OnClientEvent), check);
  // The socket's own time-out does not bound a server that accepts and then
  // stalls the handshake; this does.
  check->timer = g_timeout_add_seconds(kCheckTimeoutSeconds, OnCheckTimeout, check);
  // From here the pending connect keeps the check alive, and OnServerReached runs from the main
  // loop on success, failure and cancellation alike.
  g_socket_client_connect_to_uri_async(check->client, uri, kHttpsPort, check->cancellable, OnServerReached, check);
  return true;
}

bool VerifiesWithProgramTrust(const char* uri, GTlsCertificate* certificate) {
  if (uri == nullptr || certificate == nullptr) return false;
  std::unique_ptr<GUri, UriFree> parsed(g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr));
  const char* host = parsed ? g_uri_get_host(parsed.get()) : nullptr;
  if (host == nullptr || *host == '\0') return false;
  const std::string caFile = TrustFileSetting(u"EXTRA_CA_FILE");
  if (caFile.empty()) {
    LogRefused(host, "no extra CA is configured");
    return false;
  }
  X509_STORE* store = TrustStore(caFile, TrustFileSetting(u"CRL_FILE"));
  if (store == nullptr) {
    LogRefused(host, "the trust files cannot be read");
    return false;
  }
  std::unique_ptr<X509, CertificateFree> leaf(ToX509(certificate));
  std::unique_ptr<STACK_OF(X509), ChainFree> sent(sk_X509_new_null());
  if (!leaf || !sent) return false;
  // Follows the links from the leaf upwards. These certificates only help to build the chain;
  // trust has to come from the store.
  for (GTlsCertificate* issuer = g_tls_certificate_get_issuer(certificate); issuer != nullptr;
       issuer = g_tls_certificate_get_issuer(issuer)) {
    if (X509* x509 = ToX509(issuer)) sk_X509_push(sent.get(), x509);
  }
  // The context borrows the leaf and the stack. Being declared after them, it is freed before
  // them.
  std::unique_ptr<X509_STORE_CTX, StoreContextFree> context(X509_STORE_CTX_new());
  if (!context || X509_STORE_CTX_init(context.get(), store, leaf.get(), sent.get()) != 1) return false;
  // Turns down a certificate whose extensions do not allow use as a TLS server.
  X509_STORE_CTX_set_purpose(context.get(), X509_PURPOSE_SSL_SERVER);
  X509_STORE_CTX_set_verify_cb(context.get(), ForgiveMissingCrl);
  X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(context.get());
  const bool named = g_hostname_is_ip_address(host) ? X509_VERIFY_PARAM_set1_ip_asc(param, host) == 1
                                                    : X509_VERIFY_PARAM_set1_host(param, host, 0) == 1;
  // Without an expected name, a valid chain for some other host would pass, so failing to set it
  // refuses.
  if (!named) return false;
  if (X509_verify_cert(context.get()) == 1) return true;
  LogRefused(host, X509_verify_cert_error_string(X509_STORE_CTX_get_error(context.get())));
  return false;
}

}  // namespace platform::web
