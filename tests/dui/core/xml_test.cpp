/*
 * Loads small XML texts and files into a DuiXmlDocument and checks what its node and attribute
 * handles return. Most tests parse the shared kDialog text, then walk from the document through
 * Child, the sibling calls and Attribute. A lookup that finds nothing yields an empty handle,
 * which can be asked further without a check, and the loops here rely on that to end. Failed loads
 * are judged by their status and by the absence of a tree.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dui/core/dui_xml.h"
#include "platform/base/utf.h"
#include "tests/dui/core/support/skin_support.h"

namespace {

// Several tests depend on this exact content: two text elements with a button between them, a
// comment and line breaks that must not show up as nodes, three attributes in a fixed order, and a
// tip holding a line feed and a tab.
const char16_t kDialog[] =
    u"<?xml version=\"1.0\"?>\n"
    u"<dlg name=\"dlg_login\" title=\"登入\" width=\"400\">\n"
    u"  <!-- comments are not kept with the default options -->\n"
    u"  <text name=\"a\" pos=\"1,2\"/>\n"
    u"  <button name=\"b\" tip=\"line one\n\tline two\"/>\n"
    u"  <text name=\"c\"/>\n"
    u"</dlg>\n";

std::vector<std::u16string> AttributeNames(DuiXmlNode node) {
  std::vector<std::u16string> names;
  // Next on the last attribute gives an empty handle, which ends the loop; a node without
  // attributes gives an empty list.
  for (DuiXmlAttribute a = node.FirstAttribute(); a.IsValid(); a = a.Next())
    names.push_back(a.GetName().Str());
  return names;
}

TEST(DuiXml, NavigatesElementsAndAttributesInDocumentOrder) {
  DuiXmlDocument doc;
  ASSERT_TRUE(doc.LoadString(kDialog));
  DuiXmlNode dlg = doc.Child(u"dlg");
  ASSERT_TRUE(dlg.IsValid());
  EXPECT_EQ(dlg.GetName(), u"dlg");
  EXPECT_EQ(dlg.Attribute(u"title").GetValue(), u"登入");
  EXPECT_EQ(AttributeNames(dlg), (std::vector<std::u16string>{u"name", u"title", u"width"}));

  // Named walk skips other tags; the unnamed walk sees every child node.
  std::vector<std::u16string> texts;
  for (DuiXmlNode n = dlg.Child(u"text"); n.IsValid(); n = n.NextSibling(u"text"))
    texts.push_back(n.Attribute(u"name").GetValue().Str());
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"a", u"c"}));
  std::vector<std::u16string> all;
  for (DuiXmlNode n = dlg.FirstChild(); n.IsValid(); n = n.NextSiblingAny())
    all.push_back(n.GetName().Str());
  // Exactly three names: a node made from the comment or from the white space between the elements
  // would add an entry.
  EXPECT_EQ(all, (std::vector<std::u16string>{u"text", u"button", u"text"}));
}

// Standard XML attribute normalisation would turn the line feed and the tab into spaces. The value
// must come back unchanged even with the Wconv flag passed explicitly.
TEST(DuiXml, AttributeValuesKeepLineBreaksAndTabs) {
  DuiXmlDocument doc;
  ASSERT_TRUE(doc.LoadString(kDialog, DuiXmlParseDefault | DuiXmlParseWconvAttribute));
  EXPECT_EQ(doc.Child(u"dlg").Child(u"button").Attribute(u"tip").GetValue(),
            u"line one\n\tline two");
}

TEST(DuiXml, MissingNodesAndAttributesGiveEmptyHandlesAndText) {
  DuiXmlDocument doc;
  ASSERT_TRUE(doc.LoadString(kDialog));
  const DuiXmlNode empty;
  const DuiXmlAttribute none;
  // The handles are used while the table is being built, so each row also shows that calls on an
  // empty handle return normally; the loop below then checks the results.
  struct Case {
    const char* what;
    bool valid;
    CString text;
  } cases[] = {
      {"missing root", doc.Child(u"root").IsValid(), doc.Child(u"root").GetName()},
      {"child of empty node", empty.Child(u"x").IsValid(), empty.GetName()},
      {"missing attribute", doc.Child(u"dlg").Attribute(u"x").IsValid(),
       doc.Child(u"dlg").Attribute(u"x").GetValue()},
      {"chain through nothing", doc.Child(u"nope").Child(u"text").Attribute(u"name").IsValid(),
       doc.Child(u"nope").Child(u"text").Attribute(u"name").GetValue()},
      {"next of empty attribute", none.Next().IsValid(), none.GetName()},
      {"first attribute of empty node", empty.FirstAttribute().IsValid(),
       empty.FirstAttribute().GetValue()},
      {"siblings of empty node", empty.NextSiblingAny().IsValid() || empty.NextSibling(u"a").IsValid(),
       empty.FirstChild().GetName()},
      {"null name", doc.Child(u"dlg").Child(nullptr).IsValid(), doc.Child(nullptr).GetName()},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(c.valid) << c.what;
    EXPECT_TRUE(c.text.IsEmpty()) << c.what;
  }
}

TEST(DuiXml, NameComparisonIsExact) {
  DuiXmlDocument doc;
  ASSERT_TRUE(doc.LoadString(u"<Root><Res Type=\"cfg\"/></Root>"));
  EXPECT_FALSE(doc.Child(u"root").IsValid());
  EXPECT_FALSE(doc.Child(u"Root").Child(u"res").IsValid());
  EXPECT_FALSE(doc.Child(u"Root").Child(u"Res").Attribute(u"type").IsValid());
  // The same path in the right case succeeds, so the three misses above are due to case alone.
  EXPECT_EQ(doc.Child(u"Root").Child(u"Res").Attribute(u"Type").GetValue(), u"cfg");
}

TEST(DuiXml, BadInputFailsWithoutATree) {
  struct Case {
    const char16_t* text;
    DuiXmlParseStatus status;
  } cases[] = {
      {u"", DuiXmlStatusNoDocumentElement},
      {u"<root><res></root>", DuiXmlStatusEndElementMismatch},
      {u"<root a=\"1></root>", DuiXmlStatusBadAttribute},
      {u"not xml at all", DuiXmlStatusNoDocumentElement},
  };
  // A new document for each text, so no status can be left over from the row before.
  for (const auto& c : cases) {
    DuiXmlDocument doc;
    const DuiXmlParseResult result = doc.LoadString(c.text);
    EXPECT_FALSE(result) << platform::Utf16ToUtf8(c.text);
    EXPECT_EQ(result.status, c.status) << platform::Utf16ToUtf8(c.text);
    EXPECT_NE(std::string(result.Description()), "");
  }
  DuiXmlDocument doc;
  EXPECT_FALSE(doc.LoadString(nullptr));
  EXPECT_EQ(doc.LoadFile(nullptr).status, DuiXmlStatusFileNotFound);
  // The length claims 10 bytes behind a null pointer; the load must fail without reading them.
  EXPECT_FALSE(doc.LoadBuffer(nullptr, 10));
}

TEST(DuiXml, ASecondLoadReplacesTheTree) {
  DuiXmlDocument doc;
  ASSERT_TRUE(doc.LoadString(u"<a/>"));
  // The element is never closed, so this load fails, and the tree of the first load must be gone
  // all the same rather than remain as a stale result.
  EXPECT_FALSE(doc.LoadString(u"<b>"));
  EXPECT_FALSE(doc.Child(u"a").IsValid());
  ASSERT_TRUE(doc.LoadString(u"<b/>"));
  EXPECT_TRUE(doc.Child(u"b").IsValid());
}

TEST(DuiXml, LoadsFilesInEveryEncodingThroughThePlatformPaths) {
  duitest::ProgramFolder folder;
  // The name lies outside ASCII, so reading the file in a wrong encoding would change it and fail
  // the comparison below.
  const std::string utf8 = "<root><res name=\"字型\"/></root>";
  folder.Write("Skin/utf8.xml", utf8);
  folder.Write("Skin/bom.xml", "\xEF\xBB\xBF" + utf8);
  // UTF-16LE with a byte-order mark.
  std::string utf16 = "\xFF\xFE";
  // Low byte first, as little-endian order requires: U+5B57 is written as 57 5B.
  for (char16_t c : platform::Utf8ToUtf16(utf8)) {
    utf16 += static_cast<char>(c & 0xFF);
    utf16 += static_cast<char>(c >> 8);
  }
  folder.Write("Skin/utf16.xml", utf16);
  for (const char16_t* name : {u"utf8.xml", u"bom.xml", u"utf16.xml"}) {
    DuiXmlDocument doc;
    // Windows form, other case: the platform resolves it.
    const std::u16string path = folder.WindowsPath() + u"SKIN\\" + name;
    ASSERT_TRUE(doc.LoadFile(path.c_str())) << platform::Utf16ToUtf8(name);
    EXPECT_EQ(doc.Child(u"root").Child(u"res").Attribute(u"name").GetValue(), u"字型");
  }
  DuiXmlDocument doc;
  const std::u16string missing = folder.WindowsPath() + u"missing.xml";
  EXPECT_EQ(doc.LoadFile(missing.c_str()).status, DuiXmlStatusFileNotFound);
}

}  // namespace
