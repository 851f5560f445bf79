/*
 * Checks how DuiSystem finds and reads a skin that comes from a plain folder, a zip archive or an
 * embedded resource. A test fills a ProgramFolder, then builds a ScopedDui on a source name and
 * compares what its look-ups answer. Files on disk are expected to beat archive items, and an
 * unusable source must give empty answers and a log line. Order matters: the folder is filled and
 * a CapturedLog opened before the ScopedDui that needs them, and the ScopedDui, declared last, is
 * destroyed first.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dui/core/control_base_font.h"
#include "dui/core/dui_system.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/mfc/cdc.h"
#include "platform/testing/pixels.h"
#include "platform/user/user.h"
#include "platform/base/paths.h"
#include "platform/base/files.h"
#include "platform/base/folder_listing_testing.h"
#include "platform/base/utf.h"
#include "tests/platform/support/quiet_folders.h"
#include "tests/dui/core/support/skin_support.h"

namespace {

using duitest::BuildZip;
using duitest::CapturedLog;
using duitest::ProgramFolder;
using duitest::ResourceXml;
using duitest::ScopedDui;
using duitest::ZipItem;

std::string Bytes(const BYTE* data, DWORD size) {
  return data ? std::string(reinterpret_cast<const char*>(data), size) : std::string("<none>");
}

// Everything a skin answers, in one comparable text.
std::string Snapshot(DuiSystem& dui) {
  // Collected as UTF-16 because the getters answer in it, and converted to UTF-8 once at the end.
  // Each answer is one "name=value" line, so a mismatch between two skins points at the entry that
  // differs.
  std::u16string out;
  for (const char16_t* name : {u"appMutex", u"defaultStyle", u"trayDbClickMsg"})
    out += name + (u"=" + dui.GetConfig(name).Str()) + u"\n";
  out += u"style=" + dui.GetStyle(u"btn.login").Str() + u"\n";
  for (const char16_t* name : {u"dlg_login", u"dlg_msgbox"})
    out += name + (u"=" + dui.GetXmlFile(name).Str()) + u"\n";
  for (const char16_t* name : {u"logo", u"IDB_TRAY_ICON"})
    out += name + (u"=" + dui.GetSkin(name).Str()) + u"\n";
  for (const char16_t* name : {u"APP_NAME", u"APP_VER", u"TITLE", u"MORE"})
    out += name + (u"=" + dui.GetString(name).Str()) + u"\n";
  for (const char16_t* name : {u"default", u"title"}) {
    DuiFontInfo font;
    // A font that is not found adds no line at all, so it shows up in the comparison as a missing
    // line.
    if (dui.GetFont(name, font))
      out += name + (u"=" + font.strFont.Str()) + u"/" +
             platform::Utf8ToUtf16(std::to_string(font.nFontWidth) + "/" +
                                   std::to_string(font.nFontStyle)) +
             u"\n";
  }
  out += u"style now=" + dui.GetCurrentStyle().Str() + u"\n";
  DuiXmlDocument doc;
  // The attribute is read as the template has it: the expected text holds "[APP_NAME]" here, not
  // the string that GetString gives for APP_NAME.
  if (dui.LoadXmlFile(doc, u"dlg_login"))
    out += u"login title=" + doc.Child(u"dlg").Attribute(u"title").GetValue().Str() + u"\n";
  BYTE* buffer = nullptr;
  DWORD size = 0;
  // On success the buffer belongs to the caller and is released with delete[]. Only its size goes
  // into the text.
  if (dui.LoadFileToBuffer(u"skins\\logo.png", buffer, size)) {
    out += u"logo bytes=" + platform::Utf8ToUtf16(std::to_string(size)) + u"\n";
    delete[] buffer;
  }
  return platform::Utf16ToUtf8(out);
}

TEST(DuiSkinSources, FolderArchiveAndResourceGiveTheSameSkin) {
  // Each source gets its own block, so its DuiSystem and program folder are gone before the next
  // begins and no source can answer from files left by another.
  std::string fromFolder, fromArchive, fromResource;
  {
    ProgramFolder folder;
    folder.CopyFixture("skin");
    ScopedDui dui(u"");
    EXPECT_FALSE(dui->HasSkinArchive());
    fromFolder = Snapshot(*dui);
  }
  {
    ProgramFolder folder;
    folder.Write("SYS/SET/TQ.ui", BuildZip(duitest::FixtureItems("skin")));
    ScopedDui dui(u".\\SYS\\SET\\TQ.ui");
    EXPECT_TRUE(dui->HasSkinArchive());
    fromArchive = Snapshot(*dui);
  }
  {
    // Nothing is written to this folder, so the answers have to come from the resource.
    ProgramFolder folder;
    ScopedDui dui(u"res:101");
    EXPECT_TRUE(dui->HasSkinArchive());
    EXPECT_EQ(dui->GetResourceFile(), u"res:101");
    fromResource = Snapshot(*dui);
  }
  // Only the folder skin is compared with literal text. The other two are compared with the
  // folder's result, so a change to the fixture needs one edit here, provided the archive and the
  // resource carry the same files.
  EXPECT_EQ(fromFolder,
            "appMutex=TQ\ndefaultStyle=default\ntrayDbClickMsg=1\nstyle=color:#FF3366\n"
            "dlg_login=dlg_login.xml\ndlg_msgbox=dlg_msgbox.xml\nlogo=skins\\logo.png\n"
            "IDB_TRAY_ICON=tray.ico\nAPP_NAME=智慧交易\nAPP_VER=3.2\nTITLE=智慧交易 3.2\n"
            "MORE=from more.xml\ndefault=微軟正黑體/14/0\ntitle=Arial/18/1\nstyle now=default\n"
            "login title=[APP_NAME]\nlogo bytes=26\n");
  EXPECT_EQ(fromArchive, fromFolder);
  EXPECT_EQ(fromResource, fromFolder);
}

// GoogleTest builds a new fixture object for each test, so each starts with its own folder_. As a
// member it outlives the ScopedDui objects local to a test body.
class DuiSkinTest : public ::testing::Test {
 protected:
  ProgramFolder folder_;
};

// SkinFileExists answers 1 for a file on disk, 2 for an archive item and 0 for neither. The rows
// share one folder and one DuiSystem, so their order counts: "pic.png" is first answered from the
// archive (2), and after the third row writes it to disk the same name must give 1, although the
// archive item was already loaded.
TEST_F(DuiSkinTest, DiskFilesWinOverArchiveItems) {
  folder_.Write("TQ.ui", BuildZip({{"xml/resource.xml", ResourceXml(R"(<res type="cfg" name="from" value="zip"/>)")},
                                   {"xml/dlg_a.xml", "<dlg title=\"zip\"/>"},
                                   {"skins/pic.png", "zip pic"},
                                   {"only-zip.png", "zip only"}}));
  ScopedDui dui(u"TQ.ui");
  EXPECT_EQ(dui->GetConfig(u"from"), u"zip");
  struct Case {
    const char* what;
    const char* diskFile;  // written before the look-up, or null
    const char16_t* name;
    int exists;
    std::string content;
  } cases[] = {
      {"archive only, skins prefix", nullptr, u"pic.png", 2, "zip pic"},
      {"archive only, as named", nullptr, u"only-zip.png", 2, "zip only"},
      {"disk wins", "pic.png", u"pic.png", 1, "disk"},
      {"disk wins, case folded", "SKINS/Pic.PNG", u"skins\\pic.png", 1, "disk"},
      {"nowhere", nullptr, u"none.png", 0, "<none>"},
  };
  for (const auto& c : cases) {
    if (c.diskFile) folder_.Write(c.diskFile, "disk");
    EXPECT_EQ(dui->SkinFileExists(c.name), c.exists) << c.what;
    BYTE* buffer = nullptr;
    DWORD size = 0;
    const bool loaded = dui->LoadFileToBuffer(c.name, buffer, size);
    EXPECT_EQ(loaded, c.exists != 0) << c.what;
    EXPECT_EQ(Bytes(buffer, size), c.content) << c.what;
    if (buffer) {
      // The buffer is one byte longer than the reported size and ends in a zero, which the size
      // does not count.
      EXPECT_EQ(buffer[size], 0) << c.what;
    }
    // Deleting a null pointer does nothing, so the "nowhere" row needs no branch.
    delete[] buffer;
  }
  DuiXmlDocument doc;
  ASSERT_TRUE(dui->LoadXmlFile(doc, u"dlg_a.xml"));
  EXPECT_EQ(doc.Child(u"dlg").Attribute(u"title").GetValue(), u"zip");
  // The template has already been loaded from the archive once. The copy written now must win on
  // the next load, so the title goes from "zip" to "disk".
  folder_.Write("xml/dlg_a.xml", "<dlg title=\"disk\"/>");
  ASSERT_TRUE(dui->LoadXmlFile(doc, u"xml:dlg_a.xml"));
  EXPECT_EQ(doc.Child(u"dlg").Attribute(u"title").GetValue(), u"disk");
}

// The disk is asked first every time, cheaply: a program folder that has been
// quiet for a while is read once, and a file that appears in it later still
// wins over the archive, whoever made it.
TEST_F(DuiSkinTest, DiskFilesAddedAfterALoadStillWin) {
  folder_.Write("TQ.ui", BuildZip({{"xml/resource.xml", ResourceXml("")},
                                   {"xml/dlg_a.xml", "<dlg title=\"zip\"/>"},
                                   {"skins/pic.png", "zip pic"}}));
  ScopedDui dui(u"TQ.ui");
  platform::testing::QuietFolders quiet;
  // Loads the template afresh into a new document on each call, so the title shows which source
  // answers at that moment.
  const auto title = [&] {
    DuiXmlDocument doc;
    return dui->LoadXmlFile(doc, u"dlg_a.xml") ? doc.Child(u"dlg").Attribute(u"title").GetValue()
                                              : CString(u"<none>");
  };
  // Waits until the folder counts as quiet, then does one look-up. Any folder read which that
  // look-up causes happens before the counter is sampled below, so the three loads are measured
  // alone.
  const auto settle = [&] {
    ASSERT_TRUE(quiet.WaitFor({folder_.LinuxPath()}));
    EXPECT_EQ(dui->SkinFileExists(u"pic.png"), 2);
  };
  settle();
  const unsigned long reads = platform::FolderReadsForTests();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(title(), u"zip");
  EXPECT_EQ(platform::FolderReadsForTests() - reads, 0u);

  // The folder and file names differ in case from "xml/dlg_a.xml" and must still match it.
  folder_.Write("XML/Dlg_A.xml", "<dlg title=\"disk\"/>");
  EXPECT_EQ(title(), u"disk");
  // Renaming the folder takes the disk copy away without touching the file itself. The next load
  // has to return to the archive, so an earlier hit on disk must not be remembered as still there.
  ASSERT_EQ(::rename((folder_.LinuxPath() + "/XML").c_str(), (folder_.LinuxPath() + "/old").c_str()), 0);
  EXPECT_EQ(title(), u"zip");

  settle();
  // Created through CreateFileW rather than the folder helper, and only after the folder has
  // settled again, so a listing kept from the quiet period must not hide it. The file is empty,
  // and existing is enough to win over the archive.
  HANDLE file = CreateFileW((folder_.WindowsPath() + u"PIC.png").c_str(), GENERIC_WRITE, 0,
                            nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  EXPECT_EQ(dui->SkinFileExists(u"pic.png"), 1);
}

TEST_F(DuiSkinTest, DiskLookUpsStayBelowTheProgramFolder) {
  ProgramFolder outside;  // also the current folder below
  outside.Write("secret.png", "secret");
  outside.Write("xml/resource.xml", ResourceXml(R"(<res type="cfg" name="stolen" value="1"/>)"));
  folder_.Write("inside.png", "inside");
  // Two ProgramFolder objects are alive here, so folder_ is named explicitly as the program
  // folder. The substr drops the last character, the separator that lets WindowsPath() be joined
  // directly with a file name.
  platform::SetProgramFolderForTests(folder_.WindowsPath().substr(0, folder_.WindowsPath().size() - 1));
  WCHAR previous[1024] = {0};
  GetCurrentDirectoryW(1024, previous);
  ASSERT_TRUE(SetCurrentDirectoryW(outside.WindowsPath().c_str()));
  {
    ScopedDui dui(u"");  // "xml\resource.xml" exists only in the current folder
    EXPECT_EQ(dui->GetConfig(u"stolen"), u"");
    const std::u16string outsideAbsolute = outside.WindowsPath() + u"secret.png";
    const std::u16string insideAbsolute = folder_.WindowsPath() + u"inside.png";
    // Goes up one level and down into the other folder by its last path part: for "/tmp/abc" the
    // name is "..\abc\secret.png". It points at the real file when both folders have the same
    // parent.
    const std::u16string climbing =
        u"..\\" + platform::ToWindowsPath(outside.LinuxPath().substr(outside.LinuxPath().rfind('/') + 1)) +
        u"\\secret.png";
    // What counts is where a name ends up, not whether it contains dots or is absolute.
    // "xml\..\inside.png" comes back into the program folder and gives 1, while
    // "xml\..\..\secret.png" ends above it and gives 0. The test creates no xml folder in folder_,
    // so the dots must resolve without one.
    struct Case {
      std::u16string name;
      int exists;
    } cases[] = {{u"secret.png", 0},         {outsideAbsolute, 0}, {climbing, 0},
                 {u"xml\\..\\..\\secret.png", 0}, {insideAbsolute, 1}, {u"inside.png", 1},
                 {u"xml\\..\\inside.png", 1}};
    for (const auto& c : cases) {
      EXPECT_EQ(dui->SkinFileExists(c.name.c_str()), c.exists) << platform::Utf16ToUtf8(c.name);
      BYTE* buffer = nullptr;
      DWORD size = 0;
      EXPECT_EQ(dui->LoadFileToBuffer(c.name.c_str(), buffer, size), c.exists != 0);
      delete[] buffer;
    }
  }
  // The current folder belongs to the whole process, so it is put back for the tests that follow,
  // after the DuiSystem in the block above is gone.
  SetCurrentDirectoryW(previous);
}

TEST_F(DuiSkinTest, PicturesLoadThroughTheSkinSearch) {
  // Width and height differ, so the size checks below would notice if the two were swapped.
  platform::testing::PixelImage picture;
  picture.width = 12;
  picture.height = 8;
  picture.pixels.assign(12 * 8, 0xFF336699u);
  // Icons decode from any picture file.
  ASSERT_TRUE(platform::testing::WritePng(picture, folder_.LinuxPath() + "/tray.ico"));
  // Written only to obtain PNG bytes for the archive. On disk the picture is called made.png, so
  // "logo.png" can be found in the archive alone.
  ASSERT_TRUE(platform::testing::WritePng(picture, folder_.LinuxPath() + "/made.png"));
  const std::string png = folder_.Read("made.png");
  // The icon on disk; the picture only in the archive, under "skins\".
  folder_.Write("TQ.ui", BuildZip({{"xml/resource.xml", ResourceXml("")}, {"skins/logo.png", png}}));
  ScopedDui dui(u"TQ.ui");
  Gdiplus::Image* image = nullptr;
  ASSERT_TRUE(dui->LoadImageFile(u"logo.png", image));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetWidth(), 12u);
  delete image;
  // A control's picture comes through the same search.
  CControlBaseFont control(nullptr, nullptr);
  ASSERT_TRUE(control.SetImageFromFile(u"logo.png"));
  ASSERT_NE(control.GetImage(), nullptr);
  EXPECT_EQ(control.GetImage()->GetHeight(), 8u);
  CBitmap bitmap;
  CSize size;
  ASSERT_TRUE(dui->LoadBitmapFile(u"logo.png", bitmap, size));
  EXPECT_EQ(size, CSize(12, 8));
  HICON icon = nullptr;
  ASSERT_TRUE(dui->LoadIconFile(u"tray.ico", icon));
  EXPECT_NE(icon, nullptr);
  ::DestroyIcon(icon);
  // Not found, or not a picture: false and nothing handed out.
  folder_.Write("broken.png", "not a picture");
  for (const char16_t* name : {u"missing.png", u"broken.png", u"..\\logo.png"}) {
    // The out values are preset to something other than null, so the checks prove that a failing
    // call clears them. They are never used as real objects.
    image = reinterpret_cast<Gdiplus::Image*>(1);
    EXPECT_FALSE(dui->LoadImageFile(name, image)) << platform::Utf16ToUtf8(name);
    EXPECT_EQ(image, nullptr);
    icon = reinterpret_cast<HICON>(1);
    EXPECT_FALSE(dui->LoadIconFile(name, icon));
    EXPECT_EQ(icon, nullptr);
    EXPECT_FALSE(dui->LoadBitmapFile(name, bitmap, size));
    // The control still holds logo.png when the first name fails, so a failed load must also drop
    // the picture it had.
    EXPECT_FALSE(control.SetImageFromFile(name));
    EXPECT_EQ(control.GetImage(), nullptr);
  }
}

TEST_F(DuiSkinTest, ArchiveItemsAreUnpackedOnceAndCached) {
  // Exactly the largest size allowed, which must load. The item with one byte more, "toobig.png",
  // must be refused, so the two pin the limit from both sides.
  const std::string big(DuiSystem::kMaxZipItemSize, 'b');
  folder_.Write("TQ.ui", BuildZip({{"xml/resource.xml", ResourceXml("")},
                                   {"Skins/Big.PNG", big},
                                   {"skins/toobig.png", big + "!"},
                                   {"skins/empty.png", ""}}));
  CapturedLog log(folder_);
  ScopedDui dui(u"TQ.ui");
  DWORD size1 = 0, size2 = 0;
  // LoadZipFile lends out the cached bytes, so the caller must not delete them. Both spellings,
  // with other case and other slashes, must give the same pointer, which shows the item was not
  // unpacked again.
  const BYTE* first = dui->LoadZipFile(u"SKINS\\BIG.png", size1);
  const BYTE* second = dui->LoadZipFile(u"skins/big.png", size2);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_EQ(size1, DuiSystem::kMaxZipItemSize);
  EXPECT_EQ(size2, size1);
  EXPECT_EQ(first[size1], 0);

  // The caller's copy is its own.
  BYTE* copy = nullptr;
  DWORD copySize = 0;
  ASSERT_TRUE(dui->LoadFileToBuffer(u"big.png", copy, copySize));
  EXPECT_NE(copy, first);
  delete[] copy;
  DWORD size3 = 0;
  // The cached bytes must still be there after the caller's copy was deleted.
  EXPECT_EQ(dui->LoadZipFile(u"skins/big.png", size3), first);

  // The log names items with forward slashes, whichever way they were asked for: "skins\empty.png"
  // is reported as "skins/empty.png".
  struct Case {
    const char16_t* name;
    const char* message;
  } failures[] = {
      {u"skins/toobig.png", "Load zip file skins/toobig.png failed, file too large"},
      {u"skins\\empty.png", "Load zip file skins/empty.png failed, file is empty"},
      {u"skins/none.png", "Load zip file skins/none.png failed, not found file"},
  };
  for (const auto& f : failures) {
    DWORD size = 99;
    EXPECT_EQ(dui->LoadZipFile(f.name, size), nullptr) << f.message;
    EXPECT_EQ(size, 0u);
    EXPECT_NE(log.Text().find(f.message), std::string::npos) << f.message;
  }
  // A new resource load empties the cache.
  EXPECT_TRUE(dui->LoadResourceXml());
  DWORD size4 = 0;
  // Checked only for not being null: the earlier pointer may be stale once the cache is emptied,
  // and a new block could even land at the same address.
  EXPECT_NE(dui->LoadZipFile(u"skins/big.png", size4), nullptr);
}

TEST_F(DuiSkinTest, XmlTemplateNamesAndMessages) {
  folder_.Write("TQ.ui", BuildZip({{"xml/resource.xml",
                                    ResourceXml(R"(<res type="xml" name="dlg_main" file="main_window.xml"/>)")},
                                   {"xml/main_window.xml", "<dlg name=\"main\"/>"},
                                   {"dlg_plain", "<dlg name=\"plain\"/>"},
                                   {"xml/broken.xml", "<dlg><oops></dlg>"}}));
  CapturedLog log(folder_);
  ScopedDui dui(u"TQ.ui");
  // One template is reached by its name in the resource table, by "xml:" plus its file name, and
  // by the bare file name. "dlg_plain" is in no table and is found as an archive item of just that
  // name. The broken file is found but cannot be parsed, so its log line gives the path, while the
  // missing one gives the name asked for.
  struct Case {
    const char16_t* name;
    const char16_t* dialog;  // null: fails
  } cases[] = {
      {u"dlg_main", u"main"},          {u"xml:main_window.xml", u"main"},
      {u"main_window.xml", u"main"},   {u"dlg_plain", u"plain"},
      {u"dlg_missing", nullptr},       {u"xml:broken.xml", nullptr},
  };
  for (const auto& c : cases) {
    DuiXmlDocument doc;
    EXPECT_EQ(dui->LoadXmlFile(doc, c.name), c.dialog != nullptr) << platform::Utf16ToUtf8(c.name);
    if (c.dialog) {
      EXPECT_EQ(doc.Child(u"dlg").Attribute(u"name").GetValue(), c.dialog);
    }
  }
  EXPECT_NE(log.Text().find("DuiSystem::LoadXmlFile dlg_missing failed, not found xml in zip file"),
            std::string::npos);
  EXPECT_NE(log.Text().find("DuiSystem::LoadXmlFile xml/broken.xml failed"), std::string::npos);
}

TEST_F(DuiSkinTest, FolderSkinMissingTemplateMessage) {
  folder_.Write("xml/resource.xml", ResourceXml(""));
  CapturedLog log(folder_);
  ScopedDui dui(u"");
  DuiXmlDocument doc;
  EXPECT_FALSE(dui->LoadXmlFile(doc, u"dlg_none"));
  EXPECT_NE(log.Text().find("DuiSystem::LoadXmlFile dlg_none failed, not found xml file"),
            std::string::npos);
  // Preset to values no failing call should leave behind, so the checks prove both were reset.
  BYTE* buffer = reinterpret_cast<BYTE*>(1);
  DWORD size = 5;
  EXPECT_FALSE(dui->LoadFileToBuffer(u"none.png", buffer, size));
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(size, 0u);
  DWORD zipSize = 3;
  EXPECT_EQ(dui->LoadZipFile(u"x", zipSize), nullptr);  // no archive
  EXPECT_FALSE(dui->ZipContains(u"x"));
}

// A missing archive, and resource numbers that are absent or not numeric, all end at the folder's
// description. GetResourceFile then reports the file really used, not the source asked for.
TEST_F(DuiSkinTest, MissingSourcesFallBackToTheFolderSkin) {
  folder_.Write("xml/resource.xml", ResourceXml(R"(<res type="cfg" name="from" value="folder"/>)"));
  for (const char16_t* source : {u"SYS\\SET\\Patch.ui", u"res:0", u"res:999", u"res:x"}) {
    ScopedDui dui(source);
    EXPECT_EQ(dui->GetConfig(u"from"), u"folder") << platform::Utf16ToUtf8(source);
    EXPECT_EQ(dui->GetResourceFile(), u"xml\\resource.xml");
    EXPECT_FALSE(dui->HasSkinArchive());
  }
}

TEST_F(DuiSkinTest, BadSkinsGiveEmptyTablesAndALogLine) {
  // The last value is a checksum that does not fit the item's bytes, so unpacking must fail
  // although the XML itself is well formed.
  std::string badItem = BuildZip({{"xml/resource.xml", ResourceXml(R"(<res type="cfg" name="x" value="1"/>)"),
                                   true, std::nullopt, 0xDEADBEEFu}});
  // Several rows carry a valid "x" entry inside the bad source, so an empty "x" shows that nothing
  // from a rejected description reaches the table. The truncated row keeps the first 30 bytes
  // only, which loses the central directory that a zip file has at its end.
  struct Case {
    const char* what;
    std::string archive;      // written as TQ.ui when not empty
    std::string folderXml;    // written as xml/resource.xml when not empty
    const char16_t* source;
    const char* message;
  } cases[] = {
      {"malformed description", "", "<root><res type=\"cfg\" name=\"x\" value=\"1\">", u"",
       "DuiSystem::LoadResource"},
      {"not an archive", "PK\x03\x04 but nothing else", "", u"TQ.ui",
       "DuiSystem::LoadResourceXml"},
      {"truncated archive", BuildZip({{"xml/resource.xml", ResourceXml("")}}).substr(0, 30), "",
       u"TQ.ui", "not a readable zip archive"},
      {"checksum lie", badItem, "", u"TQ.ui",
       "Load zip file xml/resource.xml failed, could not unzip file"},
      {"hostile names only", BuildZip({{"../xml/resource.xml", ResourceXml("")},
                                       {"/xml/resource.xml", ResourceXml("")}}),
       "", u"TQ.ui", ""},
      {"malformed in archive", BuildZip({{"xml/resource.xml", "<root><res>"}}), "", u"TQ.ui",
       "DuiSystem::LoadXmlFile xml/resource.xml failed"},
  };
  for (const auto& c : cases) {
    // A folder of its own for each row, so an archive or description from an earlier row cannot
    // answer for this one.
    ProgramFolder folder;
    if (!c.archive.empty()) folder.Write("TQ.ui", c.archive);
    if (!c.folderXml.empty()) folder.Write("xml/resource.xml", c.folderXml);
    CapturedLog log(folder);
    ScopedDui dui(c.source);
    EXPECT_FALSE(dui->LoadResourceXml()) << c.what;
    EXPECT_EQ(dui->GetConfig(u"x"), u"") << c.what;
    EXPECT_NE(log.Text().find(c.message), std::string::npos) << c.what << "\n" << log.Text();
  }
}

TEST_F(DuiSkinTest, SkinSetsComeFromTheArchiveToo) {
  folder_.Write("TQ.ui", BuildZip({{"xml/resource.xml", ResourceXml(R"(<res type="cfg" name="which" value="base"/>
                                                                      <res type="cfg" name="base" value="1"/>)")},
                                   {"xml_dark/resource.xml", ResourceXml(R"(<res type="cfg" name="which" value="dark"/>)")}}));
  ScopedDui dui(u"TQ.ui");
  DuiInitRecord record;
  // Init runs again on the system that already loaded the plain skin. The set's description in
  // "xml_dark" is laid over the base one: "which" changes from "base" to "dark", while "base",
  // which the set does not mention, keeps its 1.
  record.strSkinSet = u"dark";
  record.strResourceFile = u"TQ.ui";
  dui->Init(record);
  EXPECT_EQ(dui->GetConfig(u"which"), u"dark");
  EXPECT_EQ(dui->GetConfig(u"base"), u"1");
  EXPECT_EQ(dui->GetSkinSet(), u"dark");
}

}  // namespace
