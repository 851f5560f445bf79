/*
 * Checks how skin descriptions are turned into lookup tables. Each test writes XML entries into a
 * temporary program folder, builds a DuiSystem that reads them, and then asks its getters for
 * texts, files, fonts and settings. The descriptions are read when the object is built or
 * initialised again, so files, switches, system name and language must be in place before that.
 * Switch set, system name, language id, display dpi and program folder are set through static or
 * free functions and outlive a single object, which is why tests put them back.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "dui/core/dui_dpi.h"
#include "dui/core/dui_system.h"
#include "foundation/switch_set.h"
#include "platform/base/paths.h"
#include "platform/base/sysinfo.h"
#include "platform/base/utf.h"
#include "tests/dui/core/support/skin_support.h"

namespace {

using duitest::ResourceXml;
using duitest::ScopedDui;

class DuiResourceTest : public ::testing::Test {
 protected:
  // Both values are static and would reach the next test. A null name removes the override, unlike
  // an empty one, which stands for an unknown system.
  void TearDown() override {
    DuiSystem::SetSwitchSet(nullptr);
    DuiSystem::SetOSNameForTests(nullptr);
  }
  // Wraps the entries into a complete description and stores it below the program folder. The
  // default path is the file that is read when no other is named.
  void Write(const std::string& entries, const std::string& file = "xml/resource.xml") {
    folder_.Write(file, ResourceXml(entries));
  }
  duitest::ProgramFolder folder_;
};

// Between entries the last one wins, but inside one entry the first attribute of a name wins:
// "title" ends as "second", while "twice" stays "first value". Other elements, unknown kinds,
// entries without a type and a capitalised "Type" are skipped, so none of them replaces "second".
TEST_F(DuiResourceTest, TablesTakeTheLastEntryOfAName) {
  Write(R"(<res type="cfg" name="title" value="first"/>
           <res type="cfg" name="title" value="second"/>
           <res type="style" name="btn" value="color:1"/>
           <res type="xml" name="dlg_login" file="login.xml"/>
           <res type="img" name="logo" file="skins\logo.png"/>
           <res type="str" name="APP_NAME" value="TQ"/>
           <other type="cfg" name="ignored" value="1"/>
           <res type="unknown" name="title" value="ignored"/>
           <res name="title" value="no type"/>
           <res name="order" value="type last" type="cfg"/>
           <res type="cfg" name="twice" value="first value" value="second value"/>
           <res type="cfg" type="style" name="kinds" value="cfg"/>
           <res Type="cfg" name="caps" value="1"/>)");
  ScopedDui dui(u"");
  // GetXmlName has four outcomes: a declared name gives its file, an undeclared one gives an empty
  // text, a name ending in ".xml" gets the "xml:" prefix once, and a text that is itself XML comes
  // back unchanged. GetSkin takes the name with or without "skin:".
  struct Case {
    CString got;
    const char16_t* expected;
  } cases[] = {
      {dui->GetConfig(u"title"), u"second"},
      {dui->GetConfig(u"ignored"), u""},
      {dui->GetConfig(u"Title"), u""},
      // The first attribute of a name counts; names are compared exactly.
      {dui->GetConfig(u"order"), u"type last"},
      {dui->GetConfig(u"twice"), u"first value"},
      {dui->GetConfig(u"kinds"), u"cfg"},
      {dui->GetStyle(u"kinds"), u""},
      {dui->GetConfig(u"caps"), u""},
      {dui->GetStyle(u"btn"), u"color:1"},
      {dui->GetXmlFile(u"dlg_login"), u"login.xml"},
      {dui->GetSkin(u"logo"), u"skins\\logo.png"},
      {dui->GetSkin(u"skin:logo"), u"skins\\logo.png"},
      {dui->GetSkin(u"missing"), u""},
      {dui->GetString(u"APP_NAME"), u"TQ"},
      {dui->GetString(nullptr), u""},
      {dui->GetXmlName(u"dlg_login"), u"login.xml"},
      {dui->GetXmlName(u"dlg_unknown"), u""},
      {dui->GetXmlName(u"panel.xml"), u"xml:panel.xml"},
      {dui->GetXmlName(u"xml:panel.xml"), u"xml:panel.xml"},
      {dui->GetXmlName(u"<?xml version=\"1.0\"?><dlg/>"), u"<?xml version=\"1.0\"?><dlg/>"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].got, cases[i].expected) << i;
}

// An entry with a lang or style applies only when it matches, and then replaces an earlier one of
// the same name. With 1028, "hello" is first "any", then the zh-tw text, and the zh-cn entry is
// passed over; with 1033 neither fits and "any" remains. The later blue.png replaces whatever
// early-blue.png left.
TEST_F(DuiResourceTest, LanguageAndStyleSelectEntries) {
  Write(R"(<res type="str" name="hello" value="any"/>
           <res type="str" lang="zh-tw" name="hello" value="你好"/>
           <res type="str" lang="zh-cn" name="hello" value="你好 cn"/>
           <res type="img" style="blue" name="bg" file="early-blue.png"/>
           <res type="cfg" name="defaultStyle" value="blue"/>
           <res type="img" style="blue" name="bg" file="blue.png"/>
           <res type="img" style="red" name="bg" file="red.png"/>
           <res type="xml" style="blue" name="dlg" file="blue.xml"/>
           <res type="str" style="blue" name="theme" value="blue"/>
           <res type="str" style="Blue" name="theme" value="wrong case"/>)");
  struct Case {
    int langId;
    std::u16string style;
    const char16_t *hello, *bg, *dlg, *theme, *current;
  } cases[] = {
      {1028, u"", u"你好", u"blue.png", u"blue.xml", u"blue", u"blue"},
      {2052, u"", u"你好 cn", u"blue.png", u"blue.xml", u"blue", u"blue"},
      {1033, u"", u"any", u"blue.png", u"blue.xml", u"blue", u"blue"},
      {3076, u"red", u"你好", u"red.png", u"", u"", u"red"},  // a given style is kept
  };
  // Every row builds a new object, so the description is read again under its own language and
  // style. In the last row "red" is given, so defaultStyle does not switch it to blue, and the
  // names that exist only for blue come back empty.
  for (const auto& c : cases) {
    ScopedDui dui(u"", c.langId, nullptr, c.style);
    EXPECT_EQ(dui->GetString(u"hello"), c.hello) << c.langId;
    EXPECT_EQ(dui->GetSkin(u"bg"), c.bg) << c.langId;
    EXPECT_EQ(dui->GetXmlFile(u"dlg"), c.dlg) << c.langId;
    EXPECT_EQ(dui->GetString(u"theme"), c.theme) << c.langId;
    EXPECT_EQ(dui->GetCurrentStyle(), c.current) << c.langId;
  }
}

// Kinds, languages, styles and flags are compared as whole texts, exactly,
// Chinese ones too.
TEST_F(DuiResourceTest, SelectorsMatchWholeTextsOnly) {
  // Every selector has neighbours that are one piece shorter or longer, such as "zh-t" and "zh-tw"
  // with a trailing space, so a comparison by prefix or after trimming would let a "no" through.
  Write(R"(<res type="cfg" name="defaultStyle" value="藍色"/>
           <res type="str" style="藍色" name="blue" value="yes"/>
           <res type="str" style="藍" name="short" value="no"/>
           <res type="str" style="藍色系" name="long" value="no"/>
           <res type="str" style="blue" name="ascii" value="no"/>
           <res type="str" lang="zh-t" name="lang_short" value="no"/>
           <res type="str" lang="zh-tw " name="lang_long" value="no"/>
           <res type="str" lang="zh-tw" name="lang" value="yes"/>
           <res type="cfgx" name="kind_long" value="no"/>
           <res type="cf" name="kind_short" value="no"/>
           <res type="CFG" name="kind_case" value="no"/>
           <res type="img" style="藍色" name="img" file="藍色.png"/>
           <res type="font" name="bold" font="Arial" size="1" bold="true"/>
           <res type="font" name="trueish" font="Arial" size="1" bold="truex" italic="tru"/>)");
  ScopedDui dui(u"", 1028);
  EXPECT_EQ(dui->GetCurrentStyle(), u"藍色");
  const struct {
    const char16_t* name;
    const char16_t* value;
  } strings[] = {{u"blue", u"yes"},      {u"short", u""},     {u"long", u""},
                 {u"ascii", u""},        {u"lang_short", u""}, {u"lang_long", u""},
                 {u"lang", u"yes"}};
  for (const auto& c : strings) EXPECT_EQ(dui->GetString(c.name), c.value) << platform::Utf16ToUtf8(c.name);
  for (const char16_t* name : {u"kind_long", u"kind_short", u"kind_case"})
    EXPECT_EQ(dui->GetConfig(name), u"") << platform::Utf16ToUtf8(name);
  EXPECT_EQ(dui->GetSkin(u"img"), u"藍色.png");
  DuiFontInfo font;
  ASSERT_TRUE(dui->GetFont(u"bold", font));
  EXPECT_EQ(font.nFontStyle, 1);
  ASSERT_TRUE(dui->GetFont(u"trueish", font));
  // The same record held 1 from the bold font, so the 0 shows that the second call wrote the style
  // anew and that neither "truex" nor "tru" counts as true.
  EXPECT_EQ(font.nFontStyle, 0);
}

// Three Chinese ids, 1028, 3076 and 4100, share the word zh-tw, 2052 has zh-cn, and ids without a
// word of their own, such as 1041, get en-us. Id 0 means that the system language decides.
TEST_F(DuiResourceTest, LanguageWordsFollowTheLanguageId) {
  Write("");
  struct Case {
    int id;
    // In rows with an id of their own the system language would give another word, except where
    // both lead to en-us or differ on purpose, so a mix-up of the two shows.
    LANGID system;
    const char16_t* word;
  } cases[] = {{1028, 1033, u"zh-tw"}, {3076, 1033, u"zh-tw"}, {4100, 1033, u"zh-tw"},
               {2052, 1028, u"zh-cn"}, {1033, 1028, u"en-us"}, {1041, 1028, u"en-us"},
               {0, 1028, u"zh-tw"},    {0, 2052, u"zh-cn"},    {0, 1033, u"en-us"}};
  for (const auto& c : cases) {
    // This has to be set before the object is built, since id 0 is resolved from it.
    platform::SetLanguageIdForTests(c.system);
    ScopedDui dui(u"", c.id);
    EXPECT_EQ(dui->GetLanguage(), c.word) << c.id << " " << c.system;
    // The id is reported as it was given: it stays 0 even when the word came from the system.
    EXPECT_EQ(dui->GetLanguageId(), c.id);
  }
  // The fixture's TearDown does not cover the language id, so it is put back here.
  platform::SetLanguageIdForTests(0);
}

// The style is a sum of bits: bold and italic give 3, underline and strikeout give 12. Only
// lower-case "true" sets a bit, so "TRUE" and "1" leave 0. A size is read up to the first
// character that is no digit: "14px" is 14 and "x" is 0. For fonts the lang attribute does not
// filter, so the zh-cn entry is found under zh-tw too.
TEST_F(DuiResourceTest, FontEntries) {
  Write(R"(<res type="font" name="general" font="general" size="12"/>
           <res type="font" name="empty" font="" size="13" bold="true" italic="true"/>
           <res type="font" name="named" font="Arial" size="x" underline="true" strikeout="true"/>
           <res type="font" name="caps" font="Arial" size="14px" bold="TRUE" italic="1"/>
           <res type="font" name="oslist" font="Arial" size="1" os="win8, win7"/>
           <res type="font" name="oslist2" font="Arial" size="2" os="win7, win8"/>
           <res type="font" name="oscase" font="Arial" size="3" os="WIN7"/>
           <res type="font" name="lang" font="Arial" size="4" lang="zh-cn"/>)");
  // With win7 as the system, "win7, win8" applies but "win8, win7" does not: the word is not
  // matched in second place behind the comma and space. Case is ignored here, unlike for other
  // selectors, so "WIN7" applies.
  DuiSystem::SetOSNameForTests(u"win7");
  struct Case {
    const char16_t* name;
    bool present;
    const char16_t* face;
    int size;
    int style;
  } zhTw[] = {
      {u"general", true, u"微軟正黑體", 12, 0}, {u"empty", true, u"微軟正黑體", 13, 3},
      {u"named", true, u"Arial", 0, 12},        {u"caps", true, u"Arial", 14, 0},
      {u"oslist", false, u"", 0, 0},            {u"oslist2", true, u"Arial", 2, 0},
      {u"oscase", true, u"Arial", 3, 0},        {u"lang", true, u"Arial", 4, 0},
  };
  {
    ScopedDui dui(u"", 1028);
    for (const auto& c : zhTw) {
      DuiFontInfo font;
      ASSERT_EQ(dui->GetFont(c.name, font), c.present) << platform::Utf16ToUtf8(c.name);
      // A font that is absent leaves nothing to compare, so the remaining checks are for found
      // ones.
      if (!c.present) continue;
      EXPECT_EQ(font.strName, c.name);
      EXPECT_EQ(font.strFont, c.face) << platform::Utf16ToUtf8(c.name);
      EXPECT_EQ(font.nFontWidth, c.size) << platform::Utf16ToUtf8(c.name);
      EXPECT_EQ(font.nFontStyle, c.style) << platform::Utf16ToUtf8(c.name);
    }
    EXPECT_EQ(dui->GetDefaultFont(u"Tahoma"), u"Tahoma");
  }
  {
    ScopedDui dui(u"", 1033);  // English: an empty face is Segoe UI
    DuiFontInfo font;
    ASSERT_TRUE(dui->GetFont(u"empty", font));
    EXPECT_EQ(font.strFont, u"Segoe UI");
    // The face "general" is fixed and does not follow the language, unlike the empty face just
    // checked.
    ASSERT_TRUE(dui->GetFont(u"general", font));
    EXPECT_EQ(font.strFont, u"微軟正黑體");
  }
  DuiSystem::SetOSNameForTests(u"");  // unknown system: no "os" entry applies
  ScopedDui dui(u"", 1028);
  DuiFontInfo font;
  // The same entry was found under win7 above; the general font has no os attribute and is
  // therefore still there.
  EXPECT_FALSE(dui->GetFont(u"oscase", font));
  EXPECT_TRUE(dui->GetFont(u"general", font));
}

// The word depends on platform, major and minor together: 4.0 is win95 on one platform and winnt
// on the other. From 6.3 on there is no word, and with an empty name the entries that carry an os
// attribute do not apply.
TEST_F(DuiResourceTest, OperatingSystemWords) {
  struct Case {
    DWORD platformId, major, minor;
    const char16_t* word;
  } cases[] = {
      {VER_PLATFORM_WIN32_WINDOWS, 4, 0, u"win95"}, {VER_PLATFORM_WIN32_WINDOWS, 4, 10, u"win98"},
      {VER_PLATFORM_WIN32_WINDOWS, 4, 90, u"winme"}, {VER_PLATFORM_WIN32_NT, 4, 0, u"winnt"},
      {VER_PLATFORM_WIN32_NT, 5, 0, u"win2000"},     {VER_PLATFORM_WIN32_NT, 5, 1, u"winxp"},
      {VER_PLATFORM_WIN32_NT, 5, 2, u"win2003"},     {VER_PLATFORM_WIN32_NT, 6, 0, u"vista"},
      {VER_PLATFORM_WIN32_NT, 6, 1, u"win7"},        {VER_PLATFORM_WIN32_NT, 6, 2, u"win8"},
      {VER_PLATFORM_WIN32_NT, 6, 3, u""},            {VER_PLATFORM_WIN32_NT, 10, 0, u""},
      {VER_PLATFORM_WIN32s, 3, 1, u""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DuiSystem::OSNameFromVersion(c.platformId, c.major, c.minor), c.word)
        << c.platformId << " " << c.major << "." << c.minor;
}

class RecordingCallback : public IDuiLoadCallback {
 public:
  // Name and file are stored as copies, so the list can be compared after the load without relying
  // on the pointers passed in.
  void OnLoadApi(LPCWSTR name, LPCWSTR file) override { calls.emplace_back(name, file); }
  std::vector<std::pair<std::u16string, std::u16string>> calls;
};

// Three library names are kept by the framework and answered by its own getters; the other entries
// are handed to the callback. The entry "off" needs a switch that is not on, so it reaches
// neither.
TEST_F(DuiResourceTest, ApiEntriesGoToTheFrameworkOrTheCallback) {
  Write(R"(<res type="api" name="dwmapi" file="dwmapi.dll"/>
           <res type="api" name="msftedit" file="msftedit.dll"/>
           <res type="api" name="riched20" file="riched20.dll"/>
           <res type="api" name="riduzaz" file="SYS\DLL\RIDuzaz.dll"/>
           <res type="api" name="koplex" file="SYS\DLL\KoPlex.dll"/>
           <res type="api" name="off" file="x.dll" version="no_such_switch"/>)");
  // Declared before the object that calls it, so it is destroyed after that object.
  RecordingCallback callback;
  ScopedDui dui(u"", 1028, &callback);
  EXPECT_EQ(dui->GetDwmApiPath(), u"dwmapi.dll");
  EXPECT_EQ(dui->GetRichEditPath(), u"msftedit.dll");
  EXPECT_EQ(dui->GetRichEdit20Path(), u"riched20.dll");
  using Call = std::pair<std::u16string, std::u16string>;
  // The whole list is compared, which also proves the order of the description and that the three
  // framework libraries were not reported.
  EXPECT_EQ(callback.calls, (std::vector<Call>{{u"riduzaz", u"SYS\\DLL\\RIDuzaz.dll"},
                                               {u"koplex", u"SYS\\DLL\\KoPlex.dll"}}));
  ScopedDui withoutCallback(u"");  // no callback: nobody is told
}

// The version attribute names a switch, and an entry whose switch is off is treated as absent.
// This holds for includes too: more.xml is read because "news" is on, while extra.xml exists but
// is not read because "stream" is off.
TEST_F(DuiResourceTest, SwitchesGateEveryKindOfEntry) {
  Write(R"(<res type="cfg" name="a" value="always"/>
           <res type="cfg" name="b" value="on" version="news"/>
           <res type="cfg" name="c" value="off" version="stream"/>
           <res type="res" file="xml\extra.xml" version="stream"/>
           <res type="res" file="xml\more.xml" version="news"/>
           <res type="cfg" name="dpiAware" value="2" dpix="144" version="stream"/>
           <res type="img" name="i" file="i.png" version="NEWS"/>)");
  Write(R"(<res type="cfg" name="extra" value="1"/>)", "xml/extra.xml");
  Write(R"(<res type="cfg" name="more" value="1"/>)", "xml/more.xml");
  // Fixes the display at 96, so another value further down could only come from the gated dpiAware
  // entry with its 144.
  dui::SetDisplayDpiForTests(96, 96);
  const SwitchSet switches{u"news"};
  // The set is passed by address, so it is declared before the object and cleared before it goes
  // out of scope.
  DuiSystem::SetSwitchSet(&switches);
  ScopedDui dui(u"");
  EXPECT_EQ(dui->GetConfig(u"a"), u"always");
  EXPECT_EQ(dui->GetConfig(u"b"), u"on");
  EXPECT_EQ(dui->GetConfig(u"c"), u"");
  EXPECT_EQ(dui->GetConfig(u"extra"), u"");
  EXPECT_EQ(dui->GetConfig(u"more"), u"1");
  EXPECT_EQ(dui->GetDpiAwareType(), 0);
  EXPECT_EQ(dui->GetSkin(u"i"), u"");  // switch names are case-sensitive
  int x = 0, y = 0;
  DuiGetDpi(x, y);
  EXPECT_EQ(x, 96);

  DuiSystem::SetSwitchSet(nullptr);  // no set: nothing gated is on
  // Switches are applied during the load, so a new object is needed to see the effect of the
  // cleared set.
  ScopedDui again(u"");
  EXPECT_EQ(again->GetConfig(u"b"), u"");
}

// An include is read at the place where it stands. So x goes from "main-before" to "from-a", y
// from "from-a" to "main-after", and z comes from b.xml through a.xml. The zh-cn include is
// skipped under 1028, and a missing or malformed file does not stop the entries after it. Paths
// count from the program folder, also inside an included file.
TEST_F(DuiResourceTest, IncludesReadNowAndLaterEntriesWin) {
  Write(R"(<res type="cfg" name="x" value="main-before"/>
           <res type="res" file="xml\inc\a.xml"/>
           <res type="res" lang="zh-cn" file="xml\inc\cn.xml"/>
           <res type="res" file="xml\inc\missing.xml"/>
           <res type="res" file="xml\inc\broken.xml"/>
           <res type="cfg" name="y" value="main-after"/>)");
  Write(R"(<res type="cfg" name="x" value="from-a"/><res type="cfg" name="y" value="from-a"/>
           <res type="res" file="xml\inc\b.xml"/>)",
        "xml/inc/a.xml");
  Write(R"(<res type="cfg" name="z" value="from-b"/>)", "xml/inc/b.xml");
  Write(R"(<res type="cfg" name="z" value="from-cn"/>)", "xml/inc/cn.xml");
  // Written without the wrapper, so that the elements stay unclosed. Its entry for z is complete
  // up to that point, yet nothing of a malformed file may be taken over.
  folder_.Write("xml/inc/broken.xml", "<root><res type=\"cfg\" name=\"z\" value=\"broken\">");
  ScopedDui dui(u"", 1028);
  EXPECT_EQ(dui->GetConfig(u"x"), u"from-a");
  EXPECT_EQ(dui->GetConfig(u"y"), u"main-after");
  EXPECT_EQ(dui->GetConfig(u"z"), u"from-b");
}

TEST_F(DuiResourceTest, ADescriptionThatIncludesItselfStops) {
  // The log has to be captured before the object is built, because the message is written during
  // the load.
  duitest::CapturedLog log(folder_);
  Write(R"(<res type="cfg" name="loops" value="1"/><res type="res" file="xml\resource.xml"/>
           <res type="cfg" name="after" value="1"/>)");
  ScopedDui dui(u"");
  EXPECT_EQ(dui->GetConfig(u"loops"), u"1");
  // This entry stands behind the include, so finding it shows that the limit ends the nesting and
  // not the whole load.
  EXPECT_EQ(dui->GetConfig(u"after"), u"1");
  EXPECT_NE(log.Text().find("includes nested too deep"), std::string::npos);
}

TEST_F(DuiResourceTest, ADescriptionThatIncludesItselfSeveralTimesStopsSoon) {
  // Three self-includes would otherwise mean 3^16 reads before the depth
  // limit ends each branch: the skin load would never finish.
  duitest::CapturedLog log(folder_);
  Write(R"(<res type="cfg" name="loops" value="1"/><res type="res" file="xml\resource.xml"/>
           <res type="res" file="xml\resource.xml"/><res type="res" file="xml\resource.xml"/>
           <res type="cfg" name="after" value="1"/>)");
  ScopedDui dui(u"");
  EXPECT_EQ(dui->GetConfig(u"loops"), u"1");
  EXPECT_EQ(dui->GetConfig(u"after"), u"1");
  // Here the limit on the total number of files ends the load, not the depth: the tree branches in
  // three at each level and passes 256 reads long before all its branches are done.
  EXPECT_NE(log.Text().find("more than 256 descriptions in one load"), std::string::npos);
  // The count starts again with the next load.
  dui->LoadResourceXml();
  EXPECT_EQ(dui->GetConfig(u"after"), u"1");
}

// A reference is replaced only if its name is a declared "str" entry; otherwise the brackets stay
// as text, as with the config entry CFG_ONLY. GetString expands its result as well, so TITLE
// arrives as "TQ v1.2".
TEST_F(DuiResourceTest, BracketReferencesExpandAsDeclared) {
  Write(R"(<res type="str" name="APP_NAME" value="TQ"/>
           <res type="str" name="APP_VER" value="1.2"/>
           <res type="str" name="TITLE" value="[APP_NAME] v[APP_VER]"/>
           <res type="str" name="SELF" value="a[SELF]"/>
           <res type="cfg" name="CFG_ONLY" value="config"/>)");
  ScopedDui dui(u"");
  struct Case {
    const char16_t* text;
    const char16_t* expanded;
  } cases[] = {
      {u"[APP_NAME] [APP_VER]", u"TQ 1.2"},
      {u"[APP_NAME] and [APP_NAME]", u"TQ and TQ"},
      {u"[UNKNOWN] [APP_NAME]", u"[UNKNOWN] [APP_NAME]"},  // the first "]" closes every key
      {u"] [APP_NAME]", u"] [APP_NAME]"},
      {u"[APP_NAME][APP_VER]", u"TQ1.2"},
      {u"[] [APP_NAME]", u"[] [APP_NAME]"},
      {u"[CFG_ONLY]", u"[CFG_ONLY]"},
      {u"no references", u"no references"},
      {u"[APP_NAME", u"[APP_NAME"},
  };
  for (const auto& c : cases) {
    // ParseDuiString changes its argument in place, so each row works on a copy.
    CString text(c.text);
    dui->ParseDuiString(text);
    EXPECT_EQ(text, c.expanded) << platform::Utf16ToUtf8(c.text);
  }
  EXPECT_EQ(dui->GetString(u"TITLE"), u"TQ v1.2");
  // A value holding its own reference stops growing instead of hanging.
  const CString self = dui->GetString(u"SELF");
  // Each round turns "a[SELF]" into "aa[SELF]" and so on, one letter longer, so only a cap on the
  // length ends it. The three letters checked next need two replacements, which shows that
  // expansion did take place.
  EXPECT_LE(self.GetLength(), 65536);
  EXPECT_EQ(self.Left(3), u"aaa");
}

TEST_F(DuiResourceTest, ADeepProgramFolderIsKeptWhole) {
  // Deeper than the classic 256-character folder limit: a cut folder would
  // name another, missing, skin folder.
  std::u16string deep = folder_.WindowsPath();
  // Each step adds 23 characters, 690 in all, on top of the real folder. The folders are not
  // created; only the name is under test.
  for (int i = 0; i < 30; ++i) deep += u"a_deeply_nested_folder\\";
  ASSERT_GT(deep.size(), 600u);
  // The setter takes the folder without its closing backslash, while GetExePath returns it with
  // one, so the last character is cut here and expected again below.
  platform::SetProgramFolderForTests(deep.substr(0, deep.size() - 1));
  const CString exePath = DuiSystem::GetExePath();
  // The real folder is put back before the comparison, so a failed check does not leave the deep
  // one in force.
  platform::SetProgramFolderForTests(folder_.WindowsPath().substr(0, folder_.WindowsPath().size() - 1));
  EXPECT_EQ(exePath, CString(deep.c_str()));
}

TEST_F(DuiResourceTest, InstanceInitAndRelease) {
  Write(R"(<res type="cfg" name="which" value="default"/>)");
  Write(R"(<res type="cfg" name="which" value="dark"/><res type="cfg" name="dark" value="1"/>)",
        "xml_dark/resource.xml");
  Write(R"(<res type="cfg" name="which" value="main"/>)", "main/resource.xml");
  // The first call creates the object and loads the default description; later calls return the
  // same pointer.
  DuiSystem* lazy = DuiSystem::Instance();
  ASSERT_NE(lazy, nullptr);
  EXPECT_EQ(DuiSystem::Instance(), lazy);
  EXPECT_EQ(lazy->GetResourceFile(), u"xml\\resource.xml");
  EXPECT_EQ(lazy->GetConfig(u"which"), u"default");
  EXPECT_EQ(DuiSystem::GetExePath(), CString(folder_.WindowsPath()));
  EXPECT_EQ(DuiSystem::GetXmlPath(), CString(folder_.WindowsPath()) + u"xml\\");

  // The steps run on one object and their order matters. Step one sets dialog id 102, which the 0
  // and the 7 after it must not replace. Step two expects "dark" to be empty again, so Init has to
  // drop the entries of the previous load.
  struct Step {
    const char16_t* skinSet;
    const char16_t* file;
    UINT dialogId;
    const char16_t *which, *dark;
  } steps[] = {
      {u"dark", u"", 102, u"dark", u"1"},       // the set's entries after the default ones
      {u"VRK", u"", 0, u"default", u""},        // "VRK" is the default set
      {u"", u"main\\resource.xml", 7, u"main", u""},
  };
  for (const auto& s : steps) {
    DuiInitRecord record;
    record.strSkinSet = s.skinSet;
    record.strResourceFile = s.file;
    record.nDialogTemplateId = s.dialogId;
    record.nAppId = 1116;
    lazy->Init(record);
    EXPECT_EQ(lazy->GetConfig(u"which"), s.which) << platform::Utf16ToUtf8(s.skinSet);
    EXPECT_EQ(lazy->GetConfig(u"dark"), s.dark);
    EXPECT_EQ(DuiSystem::GetDefaultDialogId(), 102u);  // the first non-zero one stays
    EXPECT_EQ(lazy->GetAppId(), 1116);
  }
  DuiSystem::Release();
  // GetInstancePtr only reports and does not create, so it can show the empty state that Instance
  // would end at once. From here on lazy must not be used.
  EXPECT_EQ(DuiSystem::GetInstancePtr(), nullptr);
  DuiSystem* fresh = DuiSystem::Instance();
  EXPECT_NE(fresh, nullptr);
  // The new object starts from the default description, not from the main\resource.xml that the
  // last Init had named.
  EXPECT_EQ(fresh->GetConfig(u"which"), u"default");
  DuiSystem::Release();

  DuiStartRecord record;  // a directly built object becomes the instance
  record.strResourceFile = u"main\\resource.xml";
  // The constructor registers the object as the instance, so it is ended through Release and not
  // with delete.
  auto* direct = new DuiSystem(record);
  EXPECT_EQ(DuiSystem::Instance(), direct);
  DuiSystem::Release();
}

}  // namespace
