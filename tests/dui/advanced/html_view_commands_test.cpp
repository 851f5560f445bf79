// Page commands without the web engine: which targets are commands, the
// values each rule cuts out (percent-encoded and Chinese ones included,
// narrow in code page 950), and which pages may send them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dui/advanced/html_view_commands.h"
#include "platform/base/codepage.h"
#include "platform/base/paths.h"

namespace {

namespace fs = std::filesystem;

struct CommandCase {
  const char16_t* target;  // as the engine reports it (still percent-encoded)
  const char16_t* action;  // empty: an ordinary navigation
  std::vector<std::u16string> values;
};

std::vector<std::u16string> Wide(const std::vector<std::string>& values) {
  std::vector<std::u16string> out;
  for (const std::string& value : values) out.push_back(platform::AnsiToWide(value, CP_ACP));
  return out;
}

TEST(PageCommands, TargetsGiveTheirActionAndValues) {
  const CommandCase cases[] = {
      {u"https://h/x/$INFO(some text)", u"tp.e.statement.showMessage", {u"some text", u"INFO"}},
      {u"https://h/$INFO(no close", u"tp.e.statement.showMessage", {u"", u"INFO"}},
      // Every field ended by a comma, or the last one by ")": same values.
      {u"https://h/$FORM(FUN=W30202,EMAIL=x,C006=1,C007=2,C008=3,)", u"tp.e.statement", {u"x", u"1", u"2", u"3"}},
      {u"https://h/$FORM(FUN=W30202,EMAIL=x,C006=1,C007=2,C008=3)", u"tp.e.statement", {u"x", u"1", u"2", u"3"}},
      // An absent field is empty, not text cut from elsewhere.
      {u"https://h/$FORM(FUN=W30202,C006=1,C007=2,C008=3)", u"tp.e.statement", {u"", u"1", u"2", u"3"}},
      {u"https://h/$FORM(FUN=W9050,)", u"tp.online.service", {u"W9050"}},
      {u"https://h/$FORM(FUN=W9060)", u"tp.online.service", {u"W9060"}},
      {u"https://h/$FORM(FUN=W1,TYPE=1,SIGN=xyz,NO=77)",
       u"tp.online.signature",
       {u"1", u"xyz", u"77", u"W1", u"FUN=W1,TYPE=1,SIGN=xyz,NO=77"}},
      {u"https://h/$GEN(p1,p2,p3,p44)", u"tp.online.signature.trade", {u"p1", u"p2", u"p3", u"p44"}},
      {u"https://h/$GEN(p1,,p2,p3,p4)", u"tp.online.signature.trade", {u"p1", u"p2", u"p3", u"p4"}},
      {u"https://h/$GEN(p1,p2,p3,p4,p5)", u"tp.online.signature.trade", {u"p1", u"p2", u"p3", u"p4", u"p5)"}},
      // Percent-encoded UTF-8, Chinese included, comes out in code page 950.
      {u"https://h/%24FORM(FUN=W30202,EMAIL=a%40b.tw,C006=%E5%8F%B0%E5%8C%97,C007=2,C008=3)",
       u"tp.e.statement",
       {u"a@b.tw", u"台北", u"2", u"3"}},
      {u"file:///opt/app/web/$INFO(%E7%B0%BD%E7%BD%B2)", u"tp.e.statement.showMessage", {u"簽署", u"INFO"}},
      // A marker anywhere but at the start of the last path segment is an
      // ordinary navigation.
      {u"https://h/page.htm?go=$FORM(FUN=W30202,EMAIL=x,)", u"", {}},
      {u"https://h/page.htm#$INFO(x)", u"", {}},
      {u"https://h/a$FORM(FUN=W1)", u"", {}},
      {u"https://h/$FORM(FUN=W1)/next.htm", u"", {}},
      {u"https://h/$INFO", u"", {}},
      {u"https://h/index.htm", u"", {}},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(platform::WideToAnsi(c.target, CP_UTF8));
    const PageCommand command = ParsePageCommand(PercentDecodeUtf8(c.target));
    EXPECT_EQ(std::u16string(command.action.GetString()), c.action);
    EXPECT_EQ(Wide(command.values), c.values);
    EXPECT_EQ(command.singleText, command.action == u"tp.online.service");
  }
}

TEST(PageCommands, ShortGenIsRefusedWithAReason) {
  for (const char16_t* target : {u"https://h/$GEN(p1,p2,p3)", u"https://h/$GEN(p1,,,p2)", u"https://h/$GEN()"}) {
    CString reason;
    const PageCommand command = ParsePageCommand(target, &reason);
    EXPECT_EQ(command.action, u"tp.online.signature.trade");
    EXPECT_TRUE(command.values.empty());
    EXPECT_FALSE(reason.IsEmpty());
  }
}

TEST(PageCommands, PercentDecodingKeepsBrokenEscapes) {
  EXPECT_EQ(PercentDecodeUtf8(u"a%2"), u"a%2");
  EXPECT_EQ(PercentDecodeUtf8(u"%zz%41"), u"%zzA");
  EXPECT_EQ(PercentDecodeUtf8(u"%E5%8F"), u"%E5%8F");  // a cut UTF-8 sequence
  EXPECT_EQ(PercentDecodeUtf8(u"%20%E5%8F%B0"), u" 台");
}

TEST(PageCommands, OnlyLocalPagesAndListedHttpsHostsAreTrusted) {
  const fs::path folder = fs::temp_directory_path() / ("page_trust_" + std::to_string(getpid()));
  fs::create_directories(folder / "web");
  PageCommandTrust trust;
  trust.programFolder = CString(platform::ToWindowsPath(folder.string()).c_str());
  trust.hosts = {u"trade.example.tw", u"localhost", u"sign.example.tw:8443", u"bad host", u"bad.example.tw/path"};
  const std::string base = "file://" + folder.string();
  struct TrustCase {
    std::string page;
    bool trusted;
  };
  const TrustCase cases[] = {
      // Local pages below the program folder.
      {base + "/web/form.htm", true},
      {base + "/web/%E8%A1%A8.htm", true},
      {"file://localhost" + folder.string() + "/web/form.htm", true},
      {base + "/web/form.htm?x=1#top", true},
      {base + "/web/../../outside.htm", false},
      {base + "/web/%2E%2E/%2E%2E/outside.htm", false},
      {base + "\\..\\..\\outside.htm", false},
      {"file:///etc/passwd", false},
      {"file://evil.test" + folder.string() + "/web/form.htm", false},
      // Listed hosts over https, any case, on the listed port.
      {"https://trade.example.tw/form.htm", true},
      {"HTTPS://TRADE.example.tw/form.htm", true},
      {"https://trade.example.tw:443/form.htm", true},
      {"https://trade.example.tw:0443/form.htm", true},
      {"https://trade.example.tw/$FORM(FUN=W1,)?a=b\\c#d", true},
      {"https://tr%61de.example.tw/form.htm", true},  // the host the engine reaches
      {"https://sign.example.tw:8443/form.htm", true},
      {"https://localhost/x", true},
      // Another port, scheme or host.
      {"https://trade.example.tw:8443/form.htm", false},
      {"https://sign.example.tw/form.htm", false},
      {"http://trade.example.tw/form.htm", false},
      {"wss://trade.example.tw/form.htm", false},
      {"https://trade.example.tw.evil.test/form.htm", false},
      {"https://evil.test/trade.example.tw/", false},
      {"https://evil.test/?https://trade.example.tw/", false},
      {"https://evil.test#@trade.example.tw/", false},
      {"https://trade.example.tw./form.htm", false},  // another origin to the engine
      {"https://trade..example.tw/form.htm", false},
      {"https://trade%2Eexample%2Etw.evil.test/", false},
      {"https://bad host/", false},
      {"https://bad.example.tw/path", false},
      // A host hidden behind user information or a backslash.
      {"https://evil\\@trade.example.tw/", false},
      {"https://evil.test\\@trade.example.tw/form.htm", false},
      {"https://evil.test\\.trade.example.tw/", false},
      {"https:\\\\evil.test\\@trade.example.tw/", false},
      {"https://user@localhost/x", false},
      {"https://trade.example.tw@evil.test/", false},
      {"https://trade.example.tw:443@evil.test/", false},
      {"https://trade.example.tw%2F@evil.test/", false},
      {"https://:@trade.example.tw/", false},
      // Look-alike and damaged names.
      {"https://trаde.example.tw/", false},  // Cyrillic a
      {"https://xn--trde-63d.example.tw/", false},
      {"https://trade.example.tw%00.evil.test/", false},
      {"https://trade.example.tw:99999/", false},
      {" https://trade.example.tw/", false},
      {"https://trade.exa\tmple.tw/", false},
      {"https://trade.example.tw\n/", false},
      {"about:blank", false},
      {"https:", false},
      {"", false},
  };
  for (const TrustCase& c : cases) {
    SCOPED_TRACE(c.page);
    EXPECT_EQ(IsTrustedCommandPage(CString(platform::AnsiToWide(c.page, CP_UTF8).c_str()), trust), c.trusted);
  }
  fs::remove_all(folder);
}

TEST(PageCommands, TheFrameThatAskedIsTheReferrerElseALocalFileItself) {
  struct RequesterCase {
    const char16_t* url;
    const char16_t* headers;
    const char16_t* requester;
  };
  const RequesterCase cases[] = {
      {u"https://h/$FORM(FUN=W9050,)", u"Referer: https://frame.test/page.htm\r\n", u"https://frame.test/page.htm"},
      {u"https://h/$FORM(FUN=W9050,)", u"Accept: */*\r\nreferer:  https://frame.test/ \r\n", u"https://frame.test/"},
      {u"https://h/$FORM(FUN=W9050,)", u"", u""},
      {u"https://h/$FORM(FUN=W9050,)", u"X-Referer: https://h/\r\nReferer-Policy: x\r\n", u""},
      {u"file:///opt/app/web/$INFO(x)", u"", u"file:///opt/app/web/$INFO(x)"},
      {u"file:///opt/app/web/$INFO(x)", u"Referer: https://frame.test/\r\n", u"https://frame.test/"},
  };
  for (const RequesterCase& c : cases) {
    SCOPED_TRACE(platform::WideToAnsi(c.headers, CP_UTF8));
    EXPECT_EQ(std::u16string(PageCommandRequester(c.url, c.headers).GetString()), c.requester);
  }
}

TEST(PageCommands, TrustedHostsComeFromTheSystemSettings) {
  const fs::path folder = fs::temp_directory_path() / ("page_hosts_" + std::to_string(getpid()));
  fs::create_directories(folder / "SYS" / "SET");
  std::ofstream(folder / "SYS" / "SET" / "SystemSetting.ini") << "[HTMLVIEW]\r\nCOMMAND_HOSTS= Trade.Example.tw ,,localhost\r\n";
  platform::SetProgramFolderForTests(platform::ToWindowsPath(folder.string()));
  const PageCommandTrust trust = ReadPageCommandTrust();
  platform::SetProgramFolderForTests(u"");
  ASSERT_EQ(trust.hosts.size(), 2u);
  EXPECT_EQ(trust.hosts[0], u"trade.example.tw");
  EXPECT_EQ(trust.hosts[1], u"localhost");
  fs::remove_all(folder);
}

}  // namespace
