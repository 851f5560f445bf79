#include "dui/advanced/html_view_commands.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "foundation/curl_library.h"
#include "platform/base/codepage.h"
#include "platform/base/ini.h"
#include "platform/base/paths.h"
#include "platform/base/utf.h"

namespace {

constexpr std::u16string_view kInfoMarker = u"$INFO(";
constexpr std::u16string_view kFormMarker = u"$FORM(";
constexpr std::u16string_view kGenMarker = u"$GEN(";
constexpr int kGenMinimumParts = 4;

std::string Narrow(std::u16string_view text) { return platform::WideToAnsi(text, CP_ACP); }

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Where the path of a URL starts and ends ("scheme://authority/path?query").
void PathBounds(std::u16string_view url, size_t& start, size_t& end) {
  start = 0;
  const size_t scheme = url.find(u"://");
  if (scheme != std::u16string_view::npos) {
    start = url.find(u'/', scheme + 3);
    if (start == std::u16string_view::npos) start = url.size();
  }
  end = url.find_first_of(u"?#", start);
  if (end == std::u16string_view::npos) end = url.size();
}

// The marker opens the path's last segment: it follows a "/", and after the
// last ")" of the segment no further "/" starts another one.
bool OpensLastSegment(std::u16string_view url, size_t marker, size_t pathStart, size_t pathEnd) {
  if (marker == std::u16string_view::npos || marker <= pathStart || marker >= pathEnd) return false;
  if (url[marker - 1] != u'/') return false;
  const std::u16string_view segment = url.substr(marker, pathEnd - marker);
  const size_t close = segment.rfind(u')');
  const size_t tail = close == std::u16string_view::npos ? 0 : close + 1;
  return segment.find(u'/', tail) == std::u16string_view::npos;
}

// The value after `name` up to the first of `ends`; empty when the name is
// absent or nothing ends the value.
std::u16string_view FieldValue(std::u16string_view command, std::u16string_view name, std::u16string_view ends) {
  const size_t at = command.find(name);
  if (at == std::u16string_view::npos) return {};
  const std::u16string_view rest = command.substr(at + name.size());
  const size_t end = rest.find_first_of(ends);
  if (end == std::u16string_view::npos) return {};
  return rest.substr(0, end);
}

// A field ends at its comma; the last one may end at ")" instead.
std::string Field(std::u16string_view command, std::u16string_view name) {
  std::u16string_view value = FieldValue(command, name, u",");
  if (value.empty() && command.find(name) != std::u16string_view::npos) {
    const std::u16string_view closed = FieldValue(command, name, u")");
    if (closed.find(u',') == std::u16string_view::npos) value = closed;
  }
  return Narrow(value);
}

PageCommand InfoCommand(std::u16string_view command) {
  PageCommand out;
  out.action = u"tp.e.statement.showMessage";
  const size_t close = command.find(u')');
  out.values.push_back(close == std::u16string_view::npos ? std::string() : Narrow(command.substr(0, close)));
  out.values.push_back("INFO");
  return out;
}

PageCommand FormCommand(std::u16string_view command) {
  PageCommand out;
  if (command.find(u"FUN=W30202") != std::u16string_view::npos) {
    out.action = u"tp.e.statement";
    for (std::u16string_view name : {u"EMAIL=", u"C006=", u"C007=", u"C008="}) out.values.push_back(Field(command, name));
    return out;
  }
  if (command.find(u"FUN=W9050") != std::u16string_view::npos ||
      command.find(u"FUN=W9060") != std::u16string_view::npos) {
    out.action = u"tp.online.service";
    out.singleText = true;
    out.values.push_back(Field(command, u"FUN="));
    return out;
  }
  out.action = u"tp.online.signature";
  out.values.push_back(Field(command, u"TYPE="));
  out.values.push_back(Field(command, u"SIGN="));
  out.values.push_back(Narrow(FieldValue(command, u"NO=", u")")));
  out.values.push_back(Field(command, u"FUN="));
  out.values.push_back(command.empty() ? std::string() : Narrow(command.substr(0, command.size() - 1)));
  return out;
}

PageCommand GenCommand(std::u16string_view command, CString* refusedReason) {
  PageCommand out;
  out.action = u"tp.online.signature.trade";
  const std::string text = Narrow(command);
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    // Consecutive commas give no empty parts.
    if (comma > start) out.values.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  if (static_cast<int>(out.values.size()) < kGenMinimumParts) {
    if (refusedReason != nullptr) refusedReason->Format(u"$GEN needs %d parts, got %d", kGenMinimumParts,
                                                        static_cast<int>(out.values.size()));
    out.values.clear();
    return out;
  }
  std::string& fourth = out.values[3];
  const size_t close = fourth.find(')');
  if (close != std::string::npos) fourth.resize(close);
  return out;
}

std::u16string Lower(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return out;
}

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
  return text.size() >= prefix.size() && Lower(text.substr(0, prefix.size())) == prefix;
}

bool IsBelowFolder(const std::string& path, const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path file = fs::weakly_canonical(path, error);
  if (error) return false;
  const fs::path base = fs::weakly_canonical(folder, error);
  if (error) return false;
  const std::string fileText = file.string();
  const std::string baseText = base.string() + "/";
  return fileText.compare(0, baseText.size(), baseText) == 0;
}

// An address as the web engine reads it, taken apart by libcurl's URL
// parser: the scheme and host in lower case, the port (the scheme's default
// when none is written) and, for a local file, the decoded path.
struct PageAddress {
  std::string scheme;
  std::string host;
  long port = 0;
  std::string path;
};

std::string CurlPart(const CurlLibrary& curl, CURLU* url, CURLUPart part, unsigned flags) {
  char* text = nullptr;
  if (curl.url_get(url, part, &text, flags) != CURLUE_OK || text == nullptr) return std::string();
  std::string out(text);
  curl.free(text);
  return out;
}

// Nothing for an address that the parser refuses or that carries a user
// name or password (which a trusted page never needs, and which is how a
// host is hidden in front of "@"). The engine reads addresses by the web's
// URL rules, not by RFC 3986 as libcurl does; where the two differ the
// text is changed first, so that both find the same host: a "\" before
// the query separates like "/" (in "https://evil\@trusted/" the host is
// "evil"), and spaces or control characters, which the engine drops or
// refuses, refuse the address.
std::optional<PageAddress> ParsePageAddress(std::u16string_view address) {
  std::string text = platform::Utf16ToUtf8(address);
  for (const char c : text) {
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return std::nullopt;
  }
  const size_t query = text.find_first_of("?#");
  for (size_t i = 0; i < std::min(query, text.size()); ++i) {
    if (text[i] == '\\') text[i] = '/';
  }
  // Without libcurl no address can be taken apart, and none is trusted.
  const CurlLibrary* curl = Curl();
  if (curl == nullptr) return std::nullopt;
  const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl->url(), curl->url_cleanup);
  if (!url || curl->url_set(url.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    return std::nullopt;
  // Present, even empty ("https://:@host/").
  auto has = [&](CURLUPart part) {
    char* value = nullptr;
    const bool present = curl->url_get(url.get(), part, &value, 0) == CURLUE_OK;
    curl->free(value);
    return present;
  };
  if (has(CURLUPART_USER) || has(CURLUPART_PASSWORD)) return std::nullopt;
  PageAddress out;
  out.scheme = CurlPart(*curl, url.get(), CURLUPART_SCHEME, 0);
  out.host = CurlPart(*curl, url.get(), CURLUPART_HOST, 0);
  for (char& c : out.host) {
    // A host the engine shows is ASCII (international names in their
    // "xn--" form); any other could only pass by looking alike.
    if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (char& c : out.scheme) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  const std::string port = CurlPart(*curl, url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  out.port = port.empty() ? 0 : std::strtol(port.c_str(), nullptr, 10);
  out.path = CurlPart(*curl, url.get(), CURLUPART_PATH, CURLU_URLDECODE);
  return out;
}

// A listed host ("name" or "name:port") as an https address.
std::optional<PageAddress> ParseListedHost(const CString& listed) {
  if (listed.IsEmpty()) return std::nullopt;
  const std::u16string address = u"https://" + std::u16string(listed.GetString(), listed.GetLength()) + u"/";
  std::optional<PageAddress> parsed = ParsePageAddress(address);
  if (!parsed || parsed->path != "/") return std::nullopt;
  return parsed;
}

}  // namespace

CString PercentDecodeUtf8(const CString& url) {
  const std::u16string_view text(url.GetString(), url.GetLength());
  std::u16string out;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != u'%') {
      out += text[i++];
      continue;
    }
    // A run of escapes is one UTF-8 sequence (or several).
    std::string bytes;
    size_t j = i;
    while (j + 2 < text.size() && text[j] == u'%' && HexDigit(text[j + 1]) >= 0 && HexDigit(text[j + 2]) >= 0) {
      bytes += static_cast<char>(HexDigit(text[j + 1]) * 16 + HexDigit(text[j + 2]));
      j += 3;
    }
    std::u16string decoded;
    if (bytes.empty() || !platform::TryUtf8ToUtf16(bytes, decoded)) {
      // Not a valid escape run: keep what was written.
      const size_t keep = bytes.empty() ? 1 : j - i;
      out.append(text.substr(i, keep));
      i += keep;
      continue;
    }
    out += decoded;
    i = j;
  }
  return CString(out.c_str(), static_cast<int>(out.size()));
}

PageCommand ParsePageCommand(const CString& target, CString* refusedReason) {
  const std::u16string_view url(target.GetString(), target.GetLength());
  size_t pathStart = 0;
  size_t pathEnd = 0;
  PathBounds(url, pathStart, pathEnd);
  struct Marker {
    std::u16string_view text;
    size_t at;
  };
  Marker markers[] = {{kInfoMarker, url.find(kInfoMarker)}, {kFormMarker, url.find(kFormMarker)},
                      {kGenMarker, url.find(kGenMarker)}};
  for (const Marker& marker : markers) {
    if (!OpensLastSegment(url, marker.at, pathStart, pathEnd)) continue;
    const std::u16string_view command = url.substr(marker.at + marker.text.size());
    if (marker.text == kInfoMarker) return InfoCommand(command);
    if (marker.text == kFormMarker) return FormCommand(command);
    return GenCommand(command, refusedReason);
  }
  return PageCommand{};
}

bool IsTrustedCommandPage(const CString& pageUrl, const PageCommandTrust& trust) {
  const std::optional<PageAddress> page = ParsePageAddress(std::u16string_view(pageUrl.GetString(), pageUrl.GetLength()));
  if (!page) return false;
  if (page->scheme == "file") {
    // libcurl takes only an empty host or "localhost" for a file, and has
    // resolved "." and ".." segments; the file itself is then resolved.
    if (page->path.empty() || page->path[0] != '/') return false;
    const std::string folder = platform::ToLinuxPath(std::u16string_view(trust.programFolder.GetString(),
                                                                         trust.programFolder.GetLength()));
    return !folder.empty() && IsBelowFolder(page->path, folder);
  }
  if (page->scheme != "https" || page->host.empty()) return false;
  for (const CString& listed : trust.hosts) {
    const std::optional<PageAddress> host = ParseListedHost(listed);
    if (host && host->host == page->host && host->port == page->port) return true;
  }
  return false;
}

CString NavigationReferrer(const CString& headers) {
  constexpr std::u16string_view kName = u"referer:";
  std::u16string_view rest(headers.GetString(), headers.GetLength());
  while (!rest.empty()) {
    const size_t end = rest.find_first_of(u"\r\n");
    std::u16string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::u16string_view::npos ? rest.size() : end + 1);
    if (!StartsWithNoCase(line, kName)) continue;
    line.remove_prefix(kName.size());
    const size_t first = line.find_first_not_of(u" \t");
    const size_t last = line.find_last_not_of(u" \t");
    if (first == std::u16string_view::npos) return CString();
    return CString(line.substr(first, last - first + 1));
  }
  return CString();
}

CString PageCommandRequester(const CString& url, const CString& headers) {
  const CString referrer = NavigationReferrer(headers);
  if (!referrer.IsEmpty()) return referrer;
  return StartsWithNoCase(std::u16string_view(url.GetString(), url.GetLength()), u"file://") ? url : CString();
}

PageCommandTrust ReadPageCommandTrust() {
  PageCommandTrust trust;
  const std::u16string folder = platform::ProgramFolder();
  trust.programFolder = CString(folder.c_str(), static_cast<int>(folder.size()));
  const std::u16string ini = folder + u"\\SYS\\SET\\SystemSetting.ini";
  WCHAR buffer[2048] = {};
  GetPrivateProfileStringW(u"HTMLVIEW", u"COMMAND_HOSTS", u"", buffer, 2048, ini.c_str());
  const std::u16string hosts = Lower(buffer);
  size_t start = 0;
  while (start <= hosts.size()) {
    size_t comma = hosts.find(u',', start);
    if (comma == std::u16string::npos) comma = hosts.size();
    std::u16string host = hosts.substr(start, comma - start);
    const size_t first = host.find_first_not_of(u" \t");
    const size_t last = host.find_last_not_of(u" \t");
    if (first != std::u16string::npos) {
      host = host.substr(first, last - first + 1);
      trust.hosts.emplace_back(host.c_str(), static_cast<int>(host.size()));
    }
    start = comma + 1;
  }
  return trust;
}
