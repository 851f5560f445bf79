/*
 * Fills and adjusts the server lists of the single platform record from three sources: the saved
 * lists of SBKIP.ini, the overrides of VRF.ini and the built-in endpoints. SelectVRFServerAddress
 * joins them for the platform TCP server: it reads the saved lists, falls back to the built-in
 * pair if the list is still empty, picks an entry by a call counter and gives VRF.ini the last
 * word. The remaining overrides sit in one table, which stage 101 and HTTP discovery walk with
 * different rules. The counter, the shuffled pair and the seed share a mutex; the record has none.
 */
#include "api/server_lists.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <random>
#include <vector>

#include "api/builtin_endpoints.h"
#include "api/discovery_testing.h"
#include "api/local_environment.h"
#include "foundation/app_log.h"
#include "foundation/connect_environment.h"
#include "foundation/singleton_manager.h"
#include "foundation/string_cipher.h"
#include "foundation/text_helpers.h"
#include "foundation/text_split.h"
#include "platform/base/ini.h"

namespace {

// Longer than any list the file holds: a value cut short would not decrypt.
constexpr DWORD kSbkipValueChars = 8192;
constexpr DWORD kVrfIniValueChars = 1024;
constexpr int kHighestPort = 65535;

// State that must outlast a single SelectVRFServerAddress call. The mutex guards every other
// field.
struct RunState {
  std::mutex mutex;
  int selectCalls = 0;
  bool shuffled = false;
  // Filled only once `shuffled` is true; later calls that find an empty server list reuse this
  // order instead of drawing a new one.
  VRF::_ip_port builtinOrder[2];
  std::optional<std::uint32_t> seed;
};

// Built on first use, so it does not depend on the order in which globals of different source
// files are initialised.
RunState& Run() {
  static RunState state;
  return state;
}

CString SbkipPath() { return HomeFilePath(u"SYS\\SET\\SBKIP.ini"); }
CString VrfIniPath() { return HomeFilePath(u"SYS\\SET\\VRF.ini"); }

// A missing file, section or key reads as empty text, which the callers take as "not set". The
// terminating NUL needs a place in the buffer, so at most chars - 1 characters come back and a
// longer value is cut.
CString ReadIni(const CString& file, const char16_t* section, const char16_t* key, DWORD chars) {
  std::vector<WCHAR> buffer(chars, 0);
  GetPrivateProfileStringW(section, key, u"", buffer.data(), chars, file.GetString());
  return CString(buffer.data());
}

}  // namespace

// Reading stops at the first character that is not a digit, so "443;2" gives 443 and callers can
// pass the rest of a token without cutting it first. A sign is not a digit: "-5" gives 0.
int DecimalPrefix(const CString& text) {
  int i = 0;
  while (i < text.GetLength() && (text[i] == u' ' || text[i] == u'\t')) ++i;
  long long value = 0;
  for (; i < text.GetLength() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + (text[i] - u'0');
    // Capping at every step keeps the 64-bit value small: the largest intermediate is 2147483647 *
    // 10 + 9, so no number of digits can overflow it. A capped port then fails the callers' range
    // check.
    if (value > 0x7fffffff) value = 0x7fffffff;
  }
  return static_cast<int>(value);
}

namespace {

// Splits on ",", trims each token and stops at the first empty one.
std::vector<CString> ListTokens(const CString& text) {
  std::vector<CString> tokens;
  for (CString token : SplitCString(text, u",")) {
    // Trimming comes before the test, so a token of blanks ends the list too: "a, b, ,c" gives a
    // and b.
    token.Trim();
    if (token.IsEmpty()) break;
    tokens.push_back(token);
  }
  return tokens;
}

// "host:port;sl" with both separators inside the text, a non-empty host,
// port and sl above 0.
bool ParseServerToken(const CString& token, VRF::_ip_port& server) {
  // For "h1:443;2" the colon is at 2, the semicolon at 6 and the last index is 7, which gives host
  // "h1", port 443 and value1 2.
  const int colon = token.Find(u':');
  const int semicolon = token.Find(u';');
  const int last = token.GetLength() - 1;
  if (colon <= 0 || semicolon < 0 || colon == last || semicolon == last) return false;
  const int port = DecimalPrefix(token.Mid(colon + 1));
  const int sl = DecimalPrefix(token.Mid(semicolon + 1));
  if (port <= 0 || port > kHighestPort || sl <= 0) return false;
  server = VRF::_ip_port{token.Left(colon), port, sl, 0};
  return true;
}

// Takes the lock itself, so it must not be called while Run().mutex is held: std::mutex is not
// recursive.
std::uint32_t SeedOr(std::uint32_t fallback) {
  std::lock_guard lock(Run().mutex);
  return Run().seed.value_or(fallback);
}

// The overrides, one row per key: what each transport does with it.
enum class Use { kSkip, kReplace, kAppend };

struct Override {
  const char16_t* key;
  Use stage101;
  Use http;
  bool hostPort;  // the value counts only as a valid host:port
  void (*apply)(VRF::_VRF& record, const CString& value, Use use);
};

// Ignores the result of ParseHostPort because ApplyOverrides lets a row with hostPort set reach
// its function only after the same parse has succeeded. A new caller has to check the value first.
VRF::_ip_port HostPortOf(const CString& value) {
  VRF::_ip_port server;
  int port = 0;
  ParseHostPort(value, 0, server.host, port);
  server.port = port;
  return server;
}

// Serves the MFC-style arrays; the overload below is more specialised and is picked for
// std::vector, whose member names differ. With kReplace the new item ends up as the only entry.
template <class List, class Item>
void Put(List& list, const Item& item, Use use) {
  if (use == Use::kReplace) list.RemoveAll();
  list.Add(item);
}

template <class Item>
void Put(std::vector<Item>& list, const Item& item, Use use) {
  if (use == Use::kReplace) list.clear();
  list.push_back(item);
}

// The two Use columns are stage 101 and HTTP, in that order: AI is appended in stage 101 but
// replaces the list over HTTP, and NEWS counts in stage 101 alone. No two rows change the same
// list, so the row order has no effect.
const Override kOverrides[] = {
    {u"MOSA", Use::kReplace, Use::kReplace, true,
     [](VRF::_VRF& r, const CString& v, Use use) {
       const VRF::_ip_port server = HostPortOf(v);
       Put(r.quoteServers, VRF::_quote_server{server.host, server.port}, use);
     }},
    {u"TRADE", Use::kReplace, Use::kReplace, true,
     [](VRF::_VRF& r, const CString& v, Use use) {
       VRF::_trade_server trade;
       trade.hosts.Add(HostPortOf(v));
       Put(r.tradeServers, trade, use);
     }},
    {u"AI", Use::kAppend, Use::kReplace, true,
     [](VRF::_VRF& r, const CString& v, Use use) { Put(r.assistantHosts, HostPortOf(v), use); }},
    {u"QDX", Use::kAppend, Use::kAppend, true,
     [](VRF::_VRF& r, const CString& v, Use use) { Put(r.dataServiceHosts, HostPortOf(v), use); }},
    {u"ZEPH", Use::kReplace, Use::kAppend, false,
     [](VRF::_VRF& r, const CString& v, Use use) { Put(r.analysisHosts, v, use); }},
    {u"NEWS", Use::kReplace, Use::kSkip, false,
     [](VRF::_VRF& r, const CString& v, Use use) { Put(r.newsUrls, v, use); }},
    {u"CDN", Use::kReplace, Use::kReplace, false,
     [](VRF::_VRF& r, const CString& v, Use use) { Put(r.cdnHosts, v, use); }},
    {u"KESTO", Use::kAppend, Use::kSkip, true,
     [](VRF::_VRF& r, const CString& v, Use use) { Put(r.serviceHosts, HostPortOf(v), use); }},
    {u"NEWS_CONVERGENCE", Use::kAppend, Use::kSkip, false,
     [](VRF::_VRF& r, const CString& v, Use use) {
       // No port is split off here: the whole value becomes the host, and the port field is set to
       // -1.
       Put(r.newsHosts, VRF::_ip_port{v, -1, 0, 0}, use);
     }},
};

void ApplyOverrides(bool stage101) {
  const CString file = VrfIniPath();
  VRF::_VRF& record = PlatformRecord();
  for (const Override& row : kOverrides) {
    const Use use = stage101 ? row.stage101 : row.http;
    if (use == Use::kSkip) continue;
    const CString value = ReadIni(file, u"SYS", row.key, kVrfIniValueChars);
    if (value.IsEmpty()) continue;
    // Any TRADE value marks the environment, valid address or not.
    if (CString(row.key) == u"TRADE") GetService<CConnectEnvironment>()->m_bMark = true;
    CString host;
    int port = 0;
    // The check must come before apply, because a replacing row clears its list: a mistyped
    // address would otherwise wipe the servers already in the record.
    if (row.hostPort && !ParseHostPort(value, 0, host, port)) continue;
    row.apply(record, value, use);
  }
}

}  // namespace

VRF::_VRF& PlatformRecord() { return *GetService<VRF::_VRF>(); }

bool ParseHostPort(const CString& text, int searchFrom, CString& host, int& port) {
  const int colon = text.Find(u':', searchFrom);
  // Find returns -1 when there is no colon, so this one comparison rejects both a missing colon
  // and an empty host.
  if (colon <= 0 || colon == text.GetLength() - 1) return false;
  const int value = DecimalPrefix(text.Mid(colon + 1));
  if (value <= 0 || value > kHighestPort) return false;
  host = text.Left(colon);
  port = value;
  return true;
}

void AddServerOnce(VRF::ServerList& list, const VRF::_ip_port& server) {
  for (INT_PTR i = 0; i < list.GetSize(); ++i) {
    const VRF::_ip_port& entry = list[i];
    if (entry.host == server.host && entry.port == server.port && entry.value1 == server.value1)
      return;
  }
  list.Add(server);
}

void WriteSBKIPServers() {
  VRF::_VRF& record = PlatformRecord();
  const CString file = SbkipPath();

  CString urls;
  for (INT_PTR i = 0; i < record.platformHosts.GetSize(); ++i) {
    if (i > 0) urls += u",";
    urls += record.platformHosts[i];
  }
  // The temporary made by EncryptString lives until the end of the full statement, so the pointer
  // stays valid during the write. Storing it in a variable for a later statement would leave it
  // dangling.
  WritePrivateProfileStringW(u"VRF", u"tf1", urls.IsEmpty() ? u"" : EncryptString(urls).GetString(),
                             file.GetString());

  // This has to follow the write above: the file keeps the ";sl" parts, while the record goes on
  // with bare URLs. Only the text from the last ";" is cut, so "u;2" becomes "u".
  for (INT_PTR i = 0; i < record.platformHosts.GetSize(); ++i) {
    CString& entry = record.platformHosts[i];
    const int semicolon = entry.ReverseFind(u';');
    if (semicolon >= 0) entry.Truncate(semicolon);
  }

  CString servers;
  for (INT_PTR i = 0; i < record.brokerHosts.GetSize(); ++i) {
    const VRF::_ip_port& server = record.brokerHosts[i];
    CString token;
    token.Format(u"%s:%i;%i", server.host.GetString(), server.port, server.value1);
    if (i > 0) servers += u",";
    servers += token;
  }
  WritePrivateProfileStringW(u"VRF", u"hrx1",
                             servers.IsEmpty() ? u"" : EncryptString(servers).GetString(),
                             file.GetString());
  // ReadSBKIPServers falls back to these keys when the encrypted ones are empty. Left filled, they
  // would bring old servers back after an empty list was saved.
  WritePrivateProfileStringW(u"VRF", u"hrx", u"", file.GetString());
  WritePrivateProfileStringW(u"VRF", u"tf", u"", file.GetString());
}

void ReadSBKIPServers() {
  VRF::_VRF& record = PlatformRecord();
  const CString file = SbkipPath();

  CString urls = ReadIni(file, u"VRF", u"tf1", kSbkipValueChars);
  // Only the tf1 value is decrypted; the fallback tf is used as it stands. The server list below
  // follows the same pattern.
  urls = urls.IsEmpty() ? ReadIni(file, u"VRF", u"tf", kSbkipValueChars) : DecryptString(urls);
  for (const CString& url : ListTokens(urls)) {
    bool known = false;
    // Entries are compared as whole text, including any ";sl" part. Since the list grows inside
    // the loop, a URL that occurs twice in the file is also added once.
    for (INT_PTR i = 0; i < record.platformHosts.GetSize() && !known; ++i)
      known = record.platformHosts[i] == url;
    if (!known) record.platformHosts.Add(url);
  }

  CString servers = ReadIni(file, u"VRF", u"hrx1", kSbkipValueChars);
  servers =
      servers.IsEmpty() ? ReadIni(file, u"VRF", u"hrx", kSbkipValueChars) : DecryptString(servers);
  for (const CString& token : ListTokens(servers)) {
    VRF::_ip_port server;
    // A malformed token is skipped and reading goes on, whereas an empty token has already ended
    // the list in ListTokens.
    if (ParseServerToken(token, server)) AddServerOnce(record.brokerHosts, server);
  }
}

bool LoadServerListFromIni() {
  if (!PathExists(VrfIniPath())) return false;
  ApplyOverrides(true);
  return true;
}

void ApplyHttpServerOverrides() {
  if (PathExists(VrfIniPath())) ApplyOverrides(false);
}

void GetDefaultNewsHost() { PlatformRecord().newsUrls.Add(GetBuiltinEndpoints().newsUrl); }

// Each call moves the choice on by one, so it is not a plain getter. The saved servers must be
// read first: the built-in pair is used only if the list is still empty after that.
void SelectVRFServerAddress() {
  ReadSBKIPServers();
  VRF::_VRF& record = PlatformRecord();
  int call = 0;
  {
    RunState& run = Run();
    std::lock_guard lock(run.mutex);
    if (record.brokerHosts.IsEmpty()) {
      if (!run.shuffled) {
        const BuiltinEndpoints builtin = GetBuiltinEndpoints();
        run.builtinOrder[0] = builtin.platformServers[0];
        run.builtinOrder[1] = builtin.platformServers[1];
        // Reads the seed directly instead of through SeedOr, which would lock the mutex already
        // held here. With a seed set the order is repeatable.
        std::mt19937 generator(run.seed ? *run.seed : std::random_device{}());
        std::shuffle(std::begin(run.builtinOrder), std::end(run.builtinOrder), generator);
        run.shuffled = true;
      }
      record.brokerHosts.Add(run.builtinOrder[0]);
      record.brokerHosts.Add(run.builtinOrder[1]);
    }
    // Counts every call, whether the list came from the file or from the built-in pair. With three
    // entries, calls 0, 1, 2 and 3 take entries 0, 1, 2 and 0. The block above leaves at least one
    // entry, so the remainder never divides by zero.
    call = run.selectCalls++;
  }
  // Called once per run by the manager's creation; a further call takes
  // the next entry, wrapping round.
  record.chosenPlatformServer = record.brokerHosts[call % record.brokerHosts.GetSize()];

  const CString file = VrfIniPath();
  if (!PathExists(file)) return;
  // The order decides the winner: both valid values are appended, but the later key overwrites the
  // choice. If HRXOfficial is missing or malformed, a valid HRX stays chosen.
  for (const char16_t* key : {u"HRX", u"HRXOfficial"}) {
    VRF::_ip_port server;
    if (!ParseHostPort(ReadIni(file, u"SYS", key, kVrfIniValueChars), 0, server.host, server.port))
      continue;
    record.chosenPlatformServer = server;
    record.brokerHosts.Add(server);
  }
}

// `url` is left untouched when the index is out of range, so callers must look at the result
// before using it.
bool GetCurrentPlatformUrl(CString& url) {
  const VRF::_VRF& record = PlatformRecord();
  const int index = record.platformHostInUse;
  if (index >= 0 && index < record.platformHosts.GetSize()) {
    url = record.platformHosts[index];
    return true;
  }
  if (Log_isInitialised()) {
    CString line;
    line.Format(u"platform URL index %d outside the list of %d entries", index,
                static_cast<int>(record.platformHosts.GetSize()));
    Log_writeChar(line.GetString(), u'E');
  }
  return false;
}

std::uint32_t DiscoverySeed(std::uint32_t fallback) { return SeedOr(fallback); }

namespace apitesting {

// A seed set after the first shuffle does not change the stored order until ResetServerChoice has
// run. An empty optional goes back to random draws.
void SetDiscoverySeed(std::optional<std::uint32_t> seed) {
  std::lock_guard lock(Run().mutex);
  Run().seed = seed;
}

// Leaves the seed and the record alone. The next selection shuffles again only if the record's
// platform TCP list is empty at that time.
void ResetServerChoice() {
  std::lock_guard lock(Run().mutex);
  Run().selectCalls = 0;
  Run().shuffled = false;
}

}  // namespace apitesting
