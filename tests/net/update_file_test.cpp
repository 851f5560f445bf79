// Update files: CUpdateHttp::Write2FILE on a temporary folder, and
// DownloadUpdateFile from the scripted HTTP(S) peers.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "net/update_http.h"
#include "platform/base/paths.h"
#include "platform/base/utf.h"
#include "tests/net/support/net_test_support.h"
#include "tools/test_peers/http_peer.h"
#include "tools/test_peers/tls_fixture.h"

namespace {

namespace fs = std::filesystem;

CString W(const std::string& utf8) {
  const std::u16string wide = platform::Utf8ToUtf16(utf8);
  return CString(wide.c_str());
}
// Write2FILE, DownloadUpdateFile and FileExists are given Windows-style paths, while the tests
// check the results through the native path, so every folder or path handed over goes through
// here.
CString WinPath(const fs::path& p) {
  const std::u16string wide = platform::ToWindowsPath(p.string());
  return CString(wide.c_str());
}
std::string U8(const CString& text) { return platform::Utf16ToUtf8(text.GetString()); }

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

// Folders are listed as well as files, at any depth and relative to `dir`. Comparing with a single
// name therefore also proves that no temporary copy, backup or empty subfolder was left behind.
std::vector<std::string> Listing(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    names.push_back(fs::relative(e.path(), dir).string());
  }
  // Directory iteration has no defined order, so sorting is what makes a comparison with a fixed
  // list stable.
  std::sort(names.begin(), names.end());
  return names;
}

class UpdateFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = peers::MakeTempFolder("update_file");
    ASSERT_FALSE(root_.empty());
  }
  void TearDown() override { peers::RemoveTree(root_.string()); }

  // Leaves any message in error_ and passes -1 unless a time is given, which means the file is not
  // stamped.
  int Write(const fs::path& folder, const std::string& name, const std::string& data,
            long long fileTime = -1) {
    return CUpdateHttp::Write2FILE(WinPath(folder), W(name), data.data(), data.size(), error_,
                                   fileTime);
  }

  fs::path root_;
  // Shared by all Write calls of one test, so a test that checks the message of each call has to
  // empty it in between.
  CString error_;
};

TEST_F(UpdateFileTest, CreatesMissingFolders) {
  const fs::path folder = root_ / "DAT" / "TREE";
  ASSERT_EQ(Write(folder, "TSE.tree", "tree-bytes"), CUpdateHttp::kOk) << U8(error_);
  EXPECT_EQ(ReadFile(folder / "TSE.tree"), "tree-bytes");
  // A name with its own subfolders lands below the folder.
  ASSERT_EQ(Write(root_ / "SYS", "DLL\\plug\\mod.so", "lib"), CUpdateHttp::kOk) << U8(error_);
  EXPECT_EQ(ReadFile(root_ / "SYS" / "DLL" / "plug" / "mod.so"), "lib");
  // Checked after both writes: success leaves no text behind.
  EXPECT_TRUE(error_.IsEmpty());
}

TEST_F(UpdateFileTest, ReplacementLeavesOnlyTheNewFile) {
  // The old text has 28 characters and the new one 3, so writing over it without cutting the file
  // would leave a visible tail after "new".
  WriteFile(root_ / "app.bin", "old contents that are longer");
  ::chmod((root_ / "app.bin").c_str(), 0755);
  ASSERT_EQ(Write(root_, "app.bin", "new"), CUpdateHttp::kOk) << U8(error_);
  EXPECT_EQ(ReadFile(root_ / "app.bin"), "new");
  EXPECT_EQ(Listing(root_), std::vector<std::string>{"app.bin"});
  // A replaced program stays runnable.
  struct stat st;
  ASSERT_EQ(::stat((root_ / "app.bin").c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also holds.
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  // A stale copy from an older updater is cleared away too.
  WriteFile(root_ / "app.bin.old", "stale");
  ASSERT_EQ(Write(root_, "app.bin", "newer"), CUpdateHttp::kOk);
  EXPECT_EQ(Listing(root_), std::vector<std::string>{"app.bin"});
}

TEST_F(UpdateFileTest, HostileNamesAreRefused) {
  const fs::path folder = root_ / "inside";
  fs::create_directories(folder);
  // Some names climb out with either kind of slash: "a\..\..\evil.bin" goes down one level and up
  // two, ending at root_/evil.bin. Others start at a root or a drive, name no file at all (empty,
  // "sub\", "."), or carry a colon after the file name.
  const std::vector<std::string> names = {
      "..\\evil.bin", "../evil.bin", "a\\..\\..\\evil.bin", "a/../b/../../evil.bin",
      "\\evil.bin",   "/evil.bin",   (root_ / "evil.bin").string(), "C:\\evil.bin",
      "C:evil.bin",   "",            "sub\\",           ".",
      "file.bin:stream",
  };
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    // Without this, the message from the name before could satisfy the check below.
    error_.Empty();
    EXPECT_EQ(Write(folder, name, "payload"), CUpdateHttp::kFailed);
    EXPECT_NE(U8(error_).find("CUpdateHttp::Write2FILE => "), std::string::npos);
  }
  // The listing includes folders, so a refused name may not even leave a subfolder such as "a" or
  // "sub".
  EXPECT_TRUE(Listing(folder).empty());
  // `folder` lies one level below root_, so this is where the climbing names would have landed.
  EXPECT_FALSE(fs::exists(root_ / "evil.bin"));
  EXPECT_FALSE(fs::exists("/evil.bin"));
  // The name is a good one here, so the refusal can only come from the null data pointer with its
  // length of 3.
  EXPECT_EQ(CUpdateHttp::Write2FILE(WinPath(folder), u"x.bin", nullptr, 3, error_, -1),
            CUpdateHttp::kFailed);
  EXPECT_EQ(U8(error_), "CUpdateHttp::Write2FILE => fdat->File_Data==NULL");
}

TEST_F(UpdateFileTest, ShortWriteKeepsTheOldFile) {
  WriteFile(root_ / "quote.so", "the working old library");
  // The file-size limit makes the write come up short, as a full disk would.
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default SIGXFSZ ends the process. With the signal ignored, a write past the limit returns
  // an error or a short count that Write2FILE can report.
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &previous), 0);
  struct rlimit small = saved;
  // Only the soft limit is lowered; the hard one stays, so the process may raise it again. Of the
  // 262144 bytes written below, 65536 fit, so the write starts well and then falls short.
  small.rlim_cur = 64 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int result = Write(root_, "quote.so", std::string(256 * 1024, 'n'));
  // The limit is lifted before the signal action is put back, so no write in between can end the
  // process. The checks wait until after both, since a failed ASSERT would return early and leave
  // the limit on for later tests.
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &previous, nullptr);

  EXPECT_EQ(result, CUpdateHttp::kFailed);
  EXPECT_EQ(U8(error_), "CUpdateHttp::Write2FILE:寫入長度不符合");
  EXPECT_EQ(ReadFile(root_ / "quote.so"), "the working old library");
  EXPECT_EQ(Listing(root_), std::vector<std::string>{"quote.so"});
}

TEST_F(UpdateFileTest, FileTimeBecomesTheLastWriteTime) {
  struct Case {
    long long fileTime;
    bool stamped;
  };
  // Zero is a real time, the start of 1970, and must be stamped; -1 asks for none. The order
  // matters: the last case replaces a file dated 1970, so a time carried over from the old file
  // would fail the check.
  const std::vector<Case> cases = {{1600000000, true}, {0, true}, {-1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileTime);
    const time_t before = std::time(nullptr);
    ASSERT_EQ(Write(root_, "stamp.bin", "x", c.fileTime), CUpdateHttp::kOk);
    struct stat st;
    ASSERT_EQ(::stat((root_ / "stamp.bin").c_str(), &st), 0);
    if (c.stamped) {
      EXPECT_EQ(st.st_mtime, c.fileTime);
    } else {
      // A file system may take its time from a coarser clock that runs slightly behind time(),
      // hence the second of slack.
      EXPECT_GE(st.st_mtime, before - 1);
    }
  }
}

TEST_F(UpdateFileTest, FileExistsFindsFilesAndFolders) {
  WriteFile(root_ / "here.txt", "x");
  EXPECT_TRUE(FileExists(WinPath(root_ / "here.txt")));
  EXPECT_TRUE(FileExists(WinPath(root_)));
  EXPECT_FALSE(FileExists(WinPath(root_ / "absent.txt")));
  EXPECT_FALSE(FileExists(u""));
}

struct Progress {
  std::vector<double> downloaded;
  double total = 0;
};

// libcurl reports a total of 0 while the size is unknown, so only positive totals are kept.
// Returning 0 lets the transfer go on; another value would abort it.
int RecordProgress(void* user, double dlTotal, double dlNow, double, double) {
  auto* p = static_cast<Progress*>(user);
  p->downloaded.push_back(dlNow);
  if (dlTotal > 0) p->total = dlTotal;
  return 0;
}

// Downloads come from HTTPS peers signed by the test CA that the program
// folder of the suite trusts.
class UpdateDownloadTest : public UpdateFileTest {
 protected:
  // Made once for the suite and shared by its tests through the static pointer, so a test must not
  // change it.
  static void SetUpTestSuite() { trusted_ = new nettest::TrustedFolder(); }
  static void TearDownTestSuite() {
    delete trusted_;
    trusted_ = nullptr;
  }
  void SetUp() override {
    // The base version has to be called by hand, as it creates the root_ folder that the downloads
    // are stored in.
    UpdateFileTest::SetUp();
    ASSERT_TRUE(trusted_->ok());
  }
  // The certificate paths come from trusted_, so this works only between SetUpTestSuite and
  // TearDownTestSuite. Each call starts a separate peer owned by the caller.
  static std::unique_ptr<peers::HttpPeer> SecurePeer() {
    const peers::CertFiles& files = trusted_->Certs().valid;
    return std::make_unique<peers::HttpPeer>(peers::HttpPeer::TlsFiles{files.cert, files.key});
  }

  static nettest::TrustedFolder* trusted_;
};

nettest::TrustedFolder* UpdateDownloadTest::trusted_ = nullptr;

TEST_F(UpdateDownloadTest, StoresTheFileWithItsTimeAndReportsProgress) {
  auto peer = SecurePeer();
  std::string big;
  // Ever-changing numbers make a lost or swapped block visible, and just over 3 MiB is enough for
  // several progress reports.
  for (long long i = 0; big.size() < 3 * 1024 * 1024; ++i) big += std::to_string(i * 7919) + ",";
  peers::HttpRoute route;
  route.body = big;
  route.contentType = "application/octet-stream";
  route.lastModified = 1650000000;
  peer->SetRoute("GET", "/patch/TQ main.exe", route);
  // Set under both spellings, so the route is found whether the peer matches the path with its
  // space or with %20.
  peer->SetRoute("GET", "/patch/TQ%20main.exe", route);

  Progress progress;
  CString error;
  ASSERT_TRUE(DownloadUpdateFile(W(peer->BaseUrl() + "/patch/TQ main.exe"),
                                 WinPath(root_ / "bin"), u"TQ main.exe", error, &RecordProgress,
                                 &progress))
      << U8(error);
  EXPECT_EQ(ReadFile(root_ / "bin" / "TQ main.exe"), big);
  struct stat st;
  ASSERT_EQ(::stat((root_ / "bin" / "TQ main.exe").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 1650000000);

  ASSERT_GE(progress.downloaded.size(), 2u);
  for (size_t i = 1; i < progress.downloaded.size(); ++i) {
    EXPECT_GE(progress.downloaded[i], progress.downloaded[i - 1]);
  }
  // The last report has to cover the whole body, not just the last block before the end.
  EXPECT_EQ(progress.downloaded.back(), static_cast<double>(big.size()));
  EXPECT_EQ(progress.total, static_cast<double>(big.size()));
}

TEST_F(UpdateDownloadTest, AnErrorPageDoesNotReplaceTheFile) {
  auto peer = SecurePeer();
  WriteFile(root_ / "keep.dll", "good library");
  CString error;
  // No route was set for this path, so the peer answers 404 with a page that must not end up in
  // keep.dll.
  EXPECT_FALSE(DownloadUpdateFile(W(peer->BaseUrl() + "/patch/keep.dll"), WinPath(root_),
                                  u"keep.dll", error));
  EXPECT_EQ(U8(error), "DownloadUpdateFile => HTTP 404");
  EXPECT_EQ(ReadFile(root_ / "keep.dll"), "good library");
  // A download that fails at the network level says so.
  const std::string gone = peer->BaseUrl();
  // The address was copied first; with the peer stopped, nobody answers there any more.
  peer->Stop();
  EXPECT_FALSE(DownloadUpdateFile(W(gone + "/patch/keep.dll"), WinPath(root_), u"keep.dll",
                                  error));
  // Only the start is compared, because the rest of the text depends on how the connection failed.
  EXPECT_EQ(U8(error).rfind("CMyCurl::GetFile => ", 0), 0u);
  // A hostile name from the file list is refused after the download.
  auto other = SecurePeer();
  peers::HttpRoute ok;
  ok.body = "x";
  other->SetRoute("GET", "/f", ok);
  EXPECT_FALSE(DownloadUpdateFile(W(other->BaseUrl() + "/f"), WinPath(root_), u"..\\f", error));
  EXPECT_NE(U8(error).find("CUpdateHttp::Write2FILE"), std::string::npos);
  // From root_, "..\f" would have landed in the parent folder.
  EXPECT_FALSE(fs::exists(root_.parent_path() / "f"));
}

// A gzip answer of about a megabyte that inflates to a gigabyte is cut off
// at the file limit while it arrives: the download fails, the old file
// stays as it was and nothing else is left in the folder.
TEST_F(UpdateDownloadTest, AnAnswerPastTheFileLimitStoresNothing) {
  auto peer = SecurePeer();
  peers::HttpRoute bomb;
  // 1 << 30 is 1073741824 bytes, eight times the limit of 134217728 named in the message below.
  bomb.gzipBombBytes = std::uint64_t{1} << 30;
  bomb.contentType = "application/octet-stream";
  peer->SetRoute("GET", "/patch/quote.so", bomb);
  WriteFile(root_ / "quote.so", "old module");
  CString error;
  EXPECT_FALSE(DownloadUpdateFile(W(peer->BaseUrl() + "/patch/quote.so"), WinPath(root_),
                                  u"quote.so", error));
  EXPECT_EQ(U8(error), "CMyCurl::GetFile => 回應超過 134217728 位元組，已中止");
  EXPECT_EQ(ReadFile(root_ / "quote.so"), "old module");
  EXPECT_EQ(Listing(root_), std::vector<std::string>{"quote.so"});
  // Asked once: the answer would be as large again.
  EXPECT_EQ(peer->RecordsFor("/patch/quote.so").size(), 1u);
}

// A module fetched over plain http could be anyone's: only https is asked,
// also after a redirect, and a refused URL leaves the old file as it was.
TEST_F(UpdateDownloadTest, OnlyHttpsIsFetched) {
  peers::HttpPeer plain;
  auto secure = SecurePeer();
  peers::HttpRoute module;
  module.body = "new module";
  module.contentType = "application/octet-stream";
  // The plain peer offers the same body as the secure one, so a fetch over http would show as "new
  // module" in the file.
  plain.SetRoute("GET", "/patch/quote.so", module);
  secure->SetRoute("GET", "/patch/quote.so", module);
  peers::HttpRoute down;
  down.redirectTo = plain.BaseUrl() + "/patch/quote.so";
  secure->SetRoute("GET", "/moved/quote.so", down);
  const std::string plainAt = "127.0.0.1:" + std::to_string(plain.Port());
  const std::string secureAt = "127.0.0.1:" + std::to_string(secure->Port());
  const std::string refused = "DownloadUpdateFile => 下載網址不是https，已拒絕";

  struct Case {
    const char* name;
    std::string url;
    bool stored;
    std::string error;  // the whole text, or its start after a transfer
  };
  // The scheme is compared without regard to case, and "https:/" with a single slash does not
  // count as https. The moved case passes that first check and fails only during the transfer, so
  // its message starts differently.
  const std::vector<Case> cases = {
      {"plain http", "http://" + plainAt + "/patch/quote.so", false, refused},
      {"plain http in capitals", "HTTP://" + plainAt + "/patch/quote.so", false, refused},
      {"no scheme", plainAt + "/patch/quote.so", false, refused},
      {"scheme cut short", "https:/" + secureAt + "/patch/quote.so", false, refused},
      {"https moved to http", "https://" + secureAt + "/moved/quote.so", false,
       "CMyCurl::GetFile => "},
      {"https", "https://" + secureAt + "/patch/quote.so", true, ""},
      {"https in capitals", "HTTPS://" + secureAt + "/patch/quote.so", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written afresh for each case, since a successful one leaves "new module" behind and would
    // hide a wrong store in the next.
    WriteFile(root_ / "quote.so", "old module");
    CString error;
    EXPECT_EQ(DownloadUpdateFile(W(c.url), WinPath(root_), u"quote.so", error), c.stored);
    EXPECT_EQ(ReadFile(root_ / "quote.so"), c.stored ? "new module" : "old module");
    EXPECT_EQ(U8(error).rfind(c.error, 0), 0u) << U8(error);
    // A refusal before the transfer has a fixed text and is compared whole; after a transfer the
    // tail may vary.
    if (c.error == refused) {
      EXPECT_EQ(U8(error), refused);
    }
    EXPECT_EQ(Listing(root_), std::vector<std::string>{"quote.so"});
  }
  // Nothing ever reached the plain peer, not even a connection.
  EXPECT_EQ(plain.Connections(), 0);
  // Shows that the moved case did ask the secure peer, so it failed at the redirect and not
  // earlier.
  EXPECT_FALSE(secure->RecordsFor("/moved/quote.so").empty());
}

}  // namespace
