/*
 * Runs the private profile functions on a real file in a temporary folder and checks both what
 * they return and the bytes left on disk. A test typically puts the contents in place with
 * PutBytes or PutAnsi, calls the functions with a Windows-style path, and reads back with Get or
 * Bytes. The file is called set/user.INI on disk but Set\User.ini in the calls, so lookups that
 * find it also prove that paths ignore case. Later tests cover encodings, refused input,
 * permissions, parallel writers and replacement through a temporary file, the last by means of a
 * hook that TearDown must clear.
 */
#include "platform/base/ini.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/base/lasterror.h"
#include "platform/base/paths.h"
#include "platform/base/utf.h"

namespace fs = std::filesystem;

namespace {

// Lets a whole list be compared as one string: the names Sys and sys, each ended by a NUL, become
// "Sys|sys|", and an empty list becomes an empty string.
std::u16string ListOf(const WCHAR* buf) {
  // A NUL-separated list up to its double NUL, with "|" for each NUL.
  std::u16string out;
  // Steps over one item and its NUL at a time. An item of length 0 is the second NUL and ends the
  // loop, so the buffer has to be terminated properly.
  for (const WCHAR* p = buf; *p; p += std::char_traits<char16_t>::length(p) + 1) {
    out += p;
    out += u'|';
  }
  return out;
}

class Ini : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "ini_test.XXXXXX").string();
    // mkdtemp writes the unique name over the X characters, so it needs a writable string, and
    // root_ is set only once it has succeeded.
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    root_ = templ;
    // Spelled differently on purpose from the folder made in the next line and from the file that
    // PutBytes writes.
    file_ = platform::ToWindowsPath(root_.string()) + u"\\Set\\User.ini";
    fs::create_directory(root_ / "set");
  }
  void TearDown() override {
    // The hook outlives a single test, so without this a later write would still run it.
    platform::SetIniReplaceHookForTests(nullptr);
    fs::remove_all(root_);
  }
  // Opening truncates the file, so each call replaces the whole contents. The stream is a
  // temporary and closes at the end of the statement, before the next profile call reads the file.
  void PutBytes(const std::string& bytes) const {
    std::ofstream(root_ / "set" / "user.INI", std::ios::binary) << bytes;
  }
  void PutAnsi(const std::u16string& text) const { PutBytes(platform::WideToAnsi(text, CP_ACP)); }
  // Reads through the exact name on disk, without the path mapping under test, so line endings and
  // encoding are seen as they are.
  std::string Bytes() const {
    std::ifstream in(root_ / "set" / "user.INI", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::u16string Get(const char16_t* app, const char16_t* key, const char16_t* def = u"<def>",
                     DWORD size = 256) const {
    // Filled with # and one character longer than the size passed on. The returned count must
    // equal the length up to the NUL, so text without its terminator in the right place is
    // noticed.
    std::vector<WCHAR> buf(size + 1, u'#');
    const DWORD n = GetPrivateProfileStringW(app, key, def, buf.data(), size, file_.c_str());
    EXPECT_EQ(n, std::char_traits<char16_t>::length(buf.data()));
    return std::u16string(buf.data(), n);
  }
  fs::path root_;
  std::u16string file_;
};

// Holds the awkward cases in one file: two sections whose names differ only in case, mixed line
// endings, paired and unpaired quotes, a key without a value, a line without an equals sign, and
// blanks around names and values.
const char16_t kSample[] =
    u"; settings written by hand\r\n"
    u"[Sys]\r\n"
    u"Name = 交易 \r\n"
    u"Quoted=\"  spaced  \"\n"
    u"Single='x'\r\n"
    u"Half=\"open\r\n"
    u"Empty=\r\n"
    u"NoEquals\r\n"
    u"  ; indented comment\r\n"
    u"\r\n"
    u"[sys]\r\n"
    u"Name=second section of the same name\r\n"
    u"[ Other ]\r\n"
    u"Num=42\r\n"
    u"Neg=-7\r\n"
    u"Hex=0x1F\r\n"
    u"Junk=abc\r\n"
    u"Lead=  12ab\r\n";

TEST_F(Ini, LookupIgnoresCaseAndTrims) {
  PutAnsi(kSample);
  struct Case {
    const char16_t* app;
    const char16_t* key;
    std::u16string expected;
  };
  // The second [sys] section is not consulted: Name comes from the first. A matching pair of
  // quotes is removed and keeps the blanks inside it, while the single quote of Half stays. Empty
  // and NoEquals exist, so they give an empty string and not the default.
  const Case cases[] = {
      {u"SYS", u"NAME", u"交易"},
      {u"sys", u"quoted", u"  spaced  "},
      {u"Sys", u"Single", u"x"},
      {u"Sys", u"Half", u"\"open"},
      {u"Sys", u"Empty", u""},
      {u"Sys", u"NoEquals", u""},
      {u"Sys", u"Missing", u"<def>"},
      {u"Nope", u"Name", u"<def>"},
      {u"other", u"NUM", u"42"},
      {u" Other ", u" Num ", u"42"},
      // Comments are not keys.
      {u"Sys", u"; indented comment", u"<def>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Get(c.app, c.key), c.expected) << platform::Utf16ToUtf8(c.key);
  }
  // Trailing blanks of the default go; a null default is empty.
  EXPECT_EQ(Get(u"Sys", u"Missing", u"dflt  "), u"dflt");
  EXPECT_EQ(Get(u"Sys", u"Missing", nullptr), u"");
}

TEST_F(Ini, IntegersParseAsWindows) {
  PutAnsi(kSample);
  struct Case {
    const char16_t* key;
    UINT expected;
  };
  // Hex is read as 0x1F = 31, and Lead skips its blanks and stops at the first letter, giving 12.
  // Junk exists but has no digits, so it gives 0; only Missing falls back to the default 5.
  const Case cases[] = {{u"Num", 42},  {u"Neg", static_cast<UINT>(-7)}, {u"Hex", 31},
                        {u"Junk", 0},  {u"Lead", 12},                    {u"Missing", 5}};
  for (const auto& c : cases) {
    EXPECT_EQ(GetPrivateProfileIntW(u"Other", c.key, 5, file_.c_str()), c.expected)
        << platform::Utf16ToUtf8(c.key);
  }
  // An empty value, unlike one without digits, does give the default.
  EXPECT_EQ(GetPrivateProfileIntW(u"Sys", u"Empty", 9, file_.c_str()), 9u);
}

TEST_F(Ini, ListingsAndTruncation) {
  PutAnsi(kSample);
  WCHAR buf[256];
  DWORD n = GetPrivateProfileSectionNamesW(buf, 256, file_.c_str());
  EXPECT_EQ(ListOf(buf), u"Sys|sys|Other|");
  // Sys and sys take 4 characters each with their NULs and Other takes 6, which makes 14. The
  // final NUL that ends the list is not counted.
  EXPECT_EQ(n, 14u);
  n = GetPrivateProfileStringW(u"SYS", nullptr, u"", buf, 256, file_.c_str());
  // Name appears once, so the keys of the second section with that name are not merged in.
  EXPECT_EQ(ListOf(buf), u"Name|Quoted|Single|Half|Empty|NoEquals|");
  n = GetPrivateProfileSectionW(u"other", buf, 256, file_.c_str());
  EXPECT_EQ(ListOf(buf), u"Num=42|Neg=-7|Hex=0x1F|Junk=abc|Lead=12ab|");

  struct Cut {
    const char16_t* app;
    const char16_t* key;
    DWORD size;
    DWORD expected;
    std::u16string text;  // the buffer up to expected + 2 characters
  };
  // A cut value returns size - 1 and a cut list size - 2, as a list needs two NULs at the end:
  // size 7 keeps the five characters Sys, NUL, s. The list rows give an explicit length, because a
  // plain literal would end at its first NUL.
  const Cut cuts[] = {
      {u"Other", u"Junk", 3, 2, u"ab\0"},
      {u"Other", u"Junk", 1, 0, u"\0"},
      {nullptr, nullptr, 7, 5, std::u16string(u"Sys\0s\0\0", 7)},
      {nullptr, nullptr, 5, 3, std::u16string(u"Sys\0\0", 5)},
      {u"Other", nullptr, 5, 3, std::u16string(u"Num\0\0", 5)},
  };
  for (const auto& c : cuts) {
    WCHAR out[16];
    // The # characters make a write beyond the given size visible.
    std::fill(std::begin(out), std::end(out), u'#');
    EXPECT_EQ(GetPrivateProfileStringW(c.app, c.key, u"", out, c.size, file_.c_str()), c.expected);
    EXPECT_EQ(std::u16string(out, c.text.size()), c.text);
    EXPECT_EQ(out[c.size], u'#');  // nothing written past the buffer
  }
  // An empty list is two NULs.
  std::fill(std::begin(buf), std::end(buf), u'#');
  EXPECT_EQ(GetPrivateProfileSectionW(u"Absent", buf, 256, file_.c_str()), 0u);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(buf[1], 0);
}

TEST_F(Ini, MissingFileAndBadArguments) {
  // SetUp makes only the folder, so there is no file yet. The default is returned, and the last
  // error tells why.
  EXPECT_EQ(Get(u"A", u"B"), u"<def>");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(GetPrivateProfileStringW(u"A", u"B", u"d", nullptr, 10, file_.c_str()), 0u);
  WCHAR buf[8];
  // Without a file name the default is still copied, and 1 is the length of "d".
  EXPECT_EQ(GetPrivateProfileStringW(u"A", u"B", u"d", buf, 8, nullptr), 1u);
  EXPECT_FALSE(WritePrivateProfileStringW(u"A", u"B", u"C", nullptr));
  EXPECT_FALSE(WritePrivateProfileStringW(nullptr, u"B", u"C", file_.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // Windows does not create the folder.
  const std::u16string deep = platform::ToWindowsPath(root_.string()) + u"\\no\\such\\x.ini";
  EXPECT_FALSE(WritePrivateProfileStringW(u"A", u"B", u"C", deep.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(fs::exists(root_ / "no"));
  // Deleting from a file that does not exist creates nothing.
  EXPECT_TRUE(WritePrivateProfileStringW(u"A", u"B", nullptr, file_.c_str()));
  EXPECT_FALSE(fs::exists(root_ / "set" / "User.ini"));
}

TEST_F(Ini, WritesKeepEveryOtherLine) {
  PutBytes(
      "; top comment\r\n"
      "[Sys]\n"
      "Keep = 1  \r\n"
      "Change=old\r\n"
      "# not a comment on Windows, kept anyway\r\n"
      "Drop=x\r\n"
      "\r\n"
      "[Gone]\r\n"
      "k=v\r\n"
      "; comment inside the gone section\r\n"
      "[Tail]\r\n"
      "t=1");
  // A null value deletes the key, and a null key deletes the whole section. The five calls change
  // a key, add one, delete one, drop a section and append a new one.
  ASSERT_TRUE(WritePrivateProfileStringW(u"SYS", u"change", u"new", file_.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(u"sys", u"Added", u"2", file_.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(u"Sys", u"DROP", nullptr, file_.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(u"gone", nullptr, nullptr, file_.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(u"New", u"n", u"交易", file_.c_str()));
  // Added goes after the last line with text in its section, before the blank line. The bare \n
  // after [Sys] becomes \r\n, the comment inside [Gone] goes with its section, and t=1 gains the
  // line end it lacked so that [New] starts on its own line.
  EXPECT_EQ(Bytes(),
            "; top comment\r\n"
            "[Sys]\r\n"
            "Keep = 1  \r\n"
            "Change=new\r\n"
            "# not a comment on Windows, kept anyway\r\n"
            "Added=2\r\n"
            "\r\n"
            "[Tail]\r\n"
            "t=1\r\n"
            "[New]\r\n"
            "n=" + platform::WideToAnsi(u"交易", CP_ACP) + "\r\n");
  // The file keeps the case it had on disk.
  EXPECT_FALSE(fs::exists(root_ / "set" / "User.ini"));

  // Replaces the whole section, so t=1 is gone afterwards. The literal's own closing NUL supplies
  // the second NUL that ends the list.
  ASSERT_TRUE(WritePrivateProfileSectionW(u"tail", u"a=1\0b=2\0", file_.c_str()));
  WCHAR buf[64];
  GetPrivateProfileSectionW(u"Tail", buf, 64, file_.c_str());
  EXPECT_EQ(ListOf(buf), u"a=1|b=2|");
}

TEST_F(Ini, NewFileIsCreatedInTheWrittenCase) {
  // The folder SET must resolve to the existing set, while the new file has nothing to match and
  // keeps its spelling.
  const std::u16string fresh = platform::ToWindowsPath(root_.string()) + u"\\SET\\Fresh.ini";
  ASSERT_TRUE(WritePrivateProfileStringW(u"SYS", u"SETTING_SELF_PLATFORM", u"1", fresh.c_str()));
  // Opened by its exact name, so a file created in another case would not be found.
  std::ifstream in(root_ / "set" / "Fresh.ini", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_EQ(ss.str(), "[SYS]\r\nSETTING_SELF_PLATFORM=1\r\n");
}

TEST_F(Ini, Cp950ValuesRoundTrip) {
  PutBytes("");
  const std::u16string values[] = {u"台股行情", u"元大證券 2330", u"繁體中文測試"};
  for (const auto& v : values) {
    // The section and key names are Chinese too, so finding them again depends on decoding names
    // as well as values. Each round overwrites the same key.
    ASSERT_TRUE(WritePrivateProfileStringW(u"名稱", u"鍵", v.c_str(), file_.c_str()));
    EXPECT_EQ(Get(u"名稱", u"鍵"), v);
    EXPECT_NE(Bytes().find(platform::WideToAnsi(v, CP_ACP)), std::string::npos);
  }
  // Big5 bytes on disk, not UTF-8.
  EXPECT_EQ(Bytes().find("\xe5\x8f\xb0"), std::string::npos);
}

TEST_F(Ini, Utf16FileStaysUtf16) {
  // FF FE is the byte order mark of little-endian UTF-16, hence the low byte first in the loop
  // below.
  std::string bytes = "\xFF\xFE";
  for (char16_t c : std::u16string(u"[Sys]\r\nName=日本語 😀\r\n")) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  PutBytes(bytes);
  EXPECT_EQ(Get(u"sys", u"name"), u"日本語 😀");
  ASSERT_TRUE(WritePrivateProfileStringW(u"Sys", u"More", u"한국어", file_.c_str()));
  const std::string after = Bytes();
  ASSERT_GE(after.size(), 2u);
  EXPECT_EQ(after.substr(0, 2), "\xFF\xFE");
  std::u16string text;
  for (size_t i = 2; i + 1 < after.size(); i += 2) {
    // The casts to unsigned char keep bytes of 0x80 and above from turning negative and spoiling
    // the combined value.
    text.push_back(static_cast<char16_t>(static_cast<unsigned char>(after[i]) |
                                         (static_cast<unsigned char>(after[i + 1]) << 8)));
  }
  // The new line is added in UTF-16 as well, with no second mark in between. Japanese, Korean and
  // the emoji would not all survive a trip through the ANSI code page.
  EXPECT_EQ(text, u"[Sys]\r\nName=日本語 😀\r\nMore=한국어\r\n");
  EXPECT_EQ(Get(u"Sys", u"More"), u"한국어");
}

TEST_F(Ini, ValuesCannotInjectSettings) {
  PutAnsi(u"[Sys]\r\nAdmin=0\r\n");
  // Each row holds text that would read back as something else: line breaks in a value, an equals
  // sign in a key, a key that looks like a section header, and a section name that closes its own
  // bracket.
  const char16_t* bad[][3] = {
      {u"Sys", u"Note", u"x\r\n[Sys]\r\nAdmin=1"},
      {u"Sys", u"A=B", u"1"},
      {u"Sys", u"[Sys]", u"1"},
      {u"Sys]\r\n[X", u"k", u"1"},
  };
  for (const auto& b : bad) {
    EXPECT_FALSE(WritePrivateProfileStringW(b[0], b[1], b[2], file_.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  // A refused write leaves the file byte for byte as it was.
  EXPECT_EQ(Bytes(), "[Sys]\r\nAdmin=0\r\n");
}

TEST_F(Ini, OwnerOnlyFileStaysOwnerOnly) {
  PutAnsi(u"[Login]\r\nUser=a\r\n");
  fs::permissions(root_ / "set" / "user.INI", fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(WritePrivateProfileStringW(u"Login", u"User", u"b", file_.c_str()));
  // A write puts a new file in place of the old one, so the mode has to be carried over; a file
  // created afresh would get the process defaults.
  EXPECT_EQ(fs::status(root_ / "set" / "user.INI").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
}

// Each write reads, changes and replaces the whole file, so two that overlap without a lock would
// lose one of the keys. Eight threads with 12 keys each make 96 values that must all be there at
// the end.
TEST_F(Ini, ConcurrentWritersAllLand) {
  PutAnsi(u"[Sys]\r\n");
  constexpr int kThreads = 8;
  constexpr int kKeys = 12;
  // Each thread spells the file differently; they are one file.
  const std::u16string spellings[] = {file_, platform::ToWindowsPath(root_.string()) + u"\\SET\\USER.INI",
                                      platform::ToWindowsPath(root_.string()) + u"/set/./user.ini"};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is copied because the loop goes on changing it. The rest is captured by reference, which
    // works because the threads are joined before those variables go away.
    threads.emplace_back([&, t] {
      const std::u16string& path = spellings[t % 3];
      for (int k = 0; k < kKeys; ++k) {
        const std::u16string key = platform::Utf8ToUtf16("T" + std::to_string(t) + "K" + std::to_string(k));
        // The value is unique to the thread and key, for example 3005 for thread 3 and key 5, so a
        // value stored under the wrong key shows up.
        const std::u16string value = platform::Utf8ToUtf16(std::to_string(t * 1000 + k));
        EXPECT_TRUE(WritePrivateProfileStringW(u"Sys", key.c_str(), value.c_str(), path.c_str()));
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) {
    for (int k = 0; k < kKeys; ++k) {
      const std::u16string key = platform::Utf8ToUtf16("T" + std::to_string(t) + "K" + std::to_string(k));
      // The default -1 becomes the largest UINT, which no thread writes, so a lost key cannot pass
      // for a stored one.
      EXPECT_EQ(GetPrivateProfileIntW(u"SYS", key.c_str(), -1, file_.c_str()),
                static_cast<UINT>(t * 1000 + k));
    }
  }
  // No temporary file is left behind.
  for (auto& e : fs::directory_iterator(root_ / "set")) {
    EXPECT_EQ(e.path().filename(), "user.INI");
  }
}

// A global, because the hook is given nothing but the path of the temporary file and has nowhere
// else to leave what it read.
std::string g_seenTemp;
void RecordTemp(const std::string& temp) {
  std::ifstream in(temp, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  g_seenTemp = ss.str();
}
// _exit ends the process at once, without destructors or exit handlers, much as a crash would. The
// code 3 is what the exit check in the test below looks for.
void DieBeforeRename(const std::string&) { ::_exit(3); }

TEST_F(Ini, ReplaceIsAtomic) {
  PutAnsi(u"[Sys]\r\nA=old\r\n");
  // The new contents are complete on disk before they replace the file.
  platform::SetIniReplaceHookForTests(&RecordTemp);
  ASSERT_TRUE(WritePrivateProfileStringW(u"Sys", u"A", u"new", file_.c_str()));
  // Read by the hook before the rename, so it shows that the temporary file already held the
  // complete new text.
  EXPECT_EQ(g_seenTemp, "[Sys]\r\nA=new\r\n");
  EXPECT_EQ(Bytes(), "[Sys]\r\nA=new\r\n");

  // A crash between the two leaves the old file whole.
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  // The exit code 3 comes from DieBeforeRename, so a match proves that the write got as far as the
  // hook and did not return.
  EXPECT_EXIT(
      {
        platform::SetIniReplaceHookForTests(&DieBeforeRename);
        WritePrivateProfileStringW(u"Sys", u"A", u"lost", file_.c_str());
      },
      ::testing::ExitedWithCode(3), "");
  EXPECT_EQ(Bytes(), "[Sys]\r\nA=new\r\n");
  EXPECT_EQ(Get(u"Sys", u"A"), u"new");
}

}  // namespace
