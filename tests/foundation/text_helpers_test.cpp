/*
 * Checks the text helpers: writing and parsing JSON, splitting, masking addresses for the log,
 * converting between encodings, and small path, flag and name tests. Most tests run a table of
 * inputs and expected results through one loop and name the failing case in the message. Only the
 * path checks touch the disk, in a temporary folder.
 */
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "foundation/address_mask.h"
#include "foundation/json_text.h"
#include "foundation/text_convert.h"
#include "foundation/text_helpers.h"
#include "foundation/text_split.h"
#include "platform/base/utf.h"
#include "tests/foundation/support/test_folder.h"

namespace {

std::string U8(const CString& text) { return platform::Utf16ToUtf8(text.View()); }

TEST(MapToJsonText, ValueTypesInKeyOrder) {
  // Given as n before m on purpose: the output must put m first, by key.
  JsonValueMap nested{{u"n", 1}, {u"m", JsonValueMap{}}};
  const char16_t* wide = u"指標";
  const struct {
    const char* name;
    JsonValueMap map;
    const char* json;
  } cases[] = {
      {"empty", {}, "{}"},
      {"int and text", {{u"b", CString(u"x")}, {u"a", 5}}, R"({"a":5,"b":"x"})"},
      {"long", {{u"t", 1234567890123L}}, R"({"t":1234567890123})"},
      {"wide pointer", {{u"w", wide}}, R"({"w":"指標"})"},
      {"empty vector", {{u"v", std::vector<CString>{}}}, R"({"v":[]})"},
      {"texts", {{u"v", std::vector<CString>{u"a", u"b"}}}, R"({"v":["a","b"]})"},
      {"bytes", {{u"v", std::vector<unsigned char>{0, 7, 255}}}, R"({"v":[0,7,255]})"},
      {"nested", {{u"o", nested}, {u"z", -3}}, R"({"o":{"m":{},"n":1},"z":-3})"},
      {"unsupported only", {{u"d", 1.5}}, "{}"},
      {"unsupported skipped", {{u"a", 1}, {u"b", 2.5}, {u"c", std::string("x")}, {u"d", 4}},
       R"({"a":1,"d":4})"},
      {"unsupported last", {{u"a", 1}, {u"z", 2.5}}, R"({"a":1})"},
  };
  // A value of an unsupported type, here a double or a std::string, is left out with its key and
  // its comma. The cases with one in the middle and at the end would show a doubled or trailing
  // comma.
  for (const auto& c : cases) EXPECT_EQ(U8(MapToJsonText(c.map)), c.json) << c.name;
}

TEST(MapToJsonText, EscapesKeysAndTexts) {
  const JsonValueMap map{
      {u"q\"k", CString(u"say \"hi\"")},
      {u"path", CString(u"C:\\SYS\\SET")},
      {u"ctl", CString(u"a\nb\tc\x01")},
      {u"list", std::vector<CString>{u"\"", u"\\"}},
  };
  EXPECT_EQ(U8(MapToJsonText(map)),
            R"({"ctl":"a\nb\tc\u0001","list":["\"","\\"],"path":"C:\\SYS\\SET","q\"k":"say \"hi\""})");
}

// Puts inner between the repeated open and close: Nested(2) gives [[]]. A bracket pair in inner
// adds a level of its own, which is why the object cases pass one level less.
std::string Nested(int levels, const std::string& open = "[", const std::string& close = "]",
                   const std::string& inner = "") {
  std::string text;
  for (int i = 0; i < levels; ++i) text += open;
  text += inner;
  for (int i = 0; i < levels; ++i) text += close;
  return text;
}

TEST(ParseJsonText, NestingUpToTheLimitAndNoDeeper) {
  // Must be at least kJsonMaxDepth long, or the case after an escaped backslash would run out of
  // brackets before reaching the limit.
  const std::string brackets(300, '[');
  // Offsets count from 0, so in plain arrays the first bracket too deep is at kJsonMaxDepth. Each
  // opening {"a": takes 5 characters, hence the factor 5. After the escaped backslash, 6
  // characters precede the flood and the first of them already opens a level, so kJsonMaxDepth - 1
  // more brackets fit.
  const struct {
    const char* name;
    std::string text;
    JsonParseStatus status;
    std::size_t offset;  // of the bracket too deep
  } cases[] = {
      {"arrays at the limit", Nested(kJsonMaxDepth), JsonParseStatus::kOk, 0},
      {"objects at the limit", Nested(kJsonMaxDepth - 1, "{\"a\":", "}", "[]"), JsonParseStatus::kOk, 0},
      {"arrays one deeper", Nested(kJsonMaxDepth + 1), JsonParseStatus::kTooDeep, kJsonMaxDepth},
      {"objects one deeper", Nested(kJsonMaxDepth, "{\"a\":", "}", "{}"), JsonParseStatus::kTooDeep,
       kJsonMaxDepth * 5},
      {"an unended flood", std::string(200000, '['), JsonParseStatus::kTooDeep, kJsonMaxDepth},
      {"brackets in a string", "[\"" + brackets + "\"]", JsonParseStatus::kOk, 0},
      {"after an escaped quote", "[\"\\\"" + brackets + "\"]", JsonParseStatus::kOk, 0},
      {"after an escaped backslash", "[\"\\\\\"," + brackets, JsonParseStatus::kTooDeep,
       6 + kJsonMaxDepth - 1},
      {"byte-order mark", "\xEF\xBB\xBF{\"a\":[1]}", JsonParseStatus::kOk, 0},
      {"not JSON", "<html>", JsonParseStatus::kSyntaxError, 0},
      {"unended", "{\"a\":[1,", JsonParseStatus::kSyntaxError, 0},
      {"empty", "", JsonParseStatus::kSyntaxError, 0},
  };
  for (const auto& c : cases) {
    // A new document for each case, so that no value or error is carried over.
    rapidjson::Document document;
    const JsonParseResult result = ParseJsonText(document, c.text);
    EXPECT_EQ(result.status, c.status) << c.name;
    EXPECT_EQ(static_cast<bool>(result), c.status == JsonParseStatus::kOk) << c.name;
    // The document's own error flag must agree with the status, also when the text is too deep,
    // for callers that look only at the document.
    EXPECT_EQ(document.HasParseError(), c.status != JsonParseStatus::kOk) << c.name;
    if (result) {
      // What a deep document meets afterwards: a writer walks it whole.
      rapidjson::StringBuffer buffer;
      rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
      EXPECT_TRUE(document.Accept(writer)) << c.name;
    } else {
      if (c.status == JsonParseStatus::kTooDeep) {
        // For a syntax error the offset in the table is not compared.
        EXPECT_EQ(result.offset, c.offset) << c.name;
      }
      EXPECT_STRNE(result.Description(), "") << c.name;
    }
  }
}

TEST(ParseJsonText, AFailureKeepsTheDocumentsValue) {
  rapidjson::Document document;
  ASSERT_TRUE(ParseJsonText(document, R"({"code":"00000"})"));
  // The brackets are balanced, so the depth limit and not a syntax error rejects this text.
  EXPECT_FALSE(ParseJsonText(document, Nested(kJsonMaxDepth + 1)));
  ASSERT_TRUE(document.IsObject());
  EXPECT_STREQ(document["code"].GetString(), "00000");
}

TEST(SplitStdString, StreamLineRules) {
  // As with std::getline, a delimiter ends a part: none follows a final delimiter, and empty text
  // has no parts. So 1|x|| gives 1, x and a single empty part.
  const struct {
    std::string text;
    char delimiter;
    std::vector<std::string> parts;
  } cases[] = {
      {"", '\n', {}},
      {"a", '\n', {"a"}},
      {"a\n", '\n', {"a"}},
      {"a\n\nb\n", '\n', {"a", "", "b"}},
      {"\n", '\n', {""}},
      {"1|x||", '|', {"1", "x", ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitStdString(c.text, c.delimiter), c.parts) << c.text;
}

TEST(SplitCString, SeparatorAndMaximum) {
  using V = std::vector<CString>;
  // Here a separator stands between two parts, so a final one leaves an empty last part and empty
  // text gives one empty part. A positive maximum caps the number of parts and the last takes the
  // rest unsplit: a,,b with 2 gives a and ,b. Both 0 and -1 mean no cap.
  const struct {
    const char16_t* text;
    const char16_t* sep;
    int maximum;
    V parts;
  } cases[] = {
      {u"a,,b", u",", 0, V{u"a", u"", u"b"}},
      {u"a,,b", u",", 2, V{u"a", u",b"}},
      {u"a,,b", u",", 1, V{u"a,,b"}},
      {u"a,,b", u",", -1, V{u"a", u"", u"b"}},
      {u"abc", u",", 0, V{u"abc"}},
      {u"", u",", 0, V{u""}},
      {u"a::b::", u"::", 0, V{u"a", u"b", u""}},
      {u"abc", u"", 0, V{u"abc"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SplitCString(c.text, c.sep, c.maximum), c.parts) << U8(c.text) << " " << c.maximum;
}

TEST(MaskAddressForLog, HostsUrlsAndIpv4) {
  const struct {
    const char16_t* in;
    const char16_t* out;
  } cases[] = {
      {u"a.b.c:443", u"a.*.*:443"},
      {u"https://quote.example.com.tw:8443", u"https://quote.*******.***.**:8443"},
      {u"https://a.bc.de", u"https://a.**.**"},
      {u"localhost", u"localhost"},
      {u"localhost:80", u"localhost:80"},
      {u"192.168.1.20", u"***.***.1.20"},
      {u"10.0.0.1:9000", u"**.*.0.1:9000"},
      {u"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(MaskAddressForLog(c.in), CString(c.out)) << U8(c.in);
}

TEST(TextConvert, Utf8AndAnsi) {
  CString out;
  EXPECT_TRUE(Utf8ToCString("\xe8\xa8\x8a\xe6\x81\xaf", out));
  EXPECT_EQ(out, CString(u"訊息"));
  // False reports the bad byte, yet out still receives the converted text.
  EXPECT_FALSE(Utf8ToCString("ok\xff", out));  // invalid: replaced, never thrown
  EXPECT_EQ(out, CString(u"ok\uFFFD"));
  EXPECT_TRUE(Utf8ToCString("", out));
  EXPECT_TRUE(out.IsEmpty());

  // Starts filled to show that an empty input clears the output.
  std::string ansi = "junk";
  EXPECT_TRUE(WideToAnsi(CString(), ansi));
  EXPECT_EQ(ansi, "");
  EXPECT_TRUE(WideToAnsi(CString(u"A訊"), ansi));
  // The second byte of the converted character, 0x54, is also the ASCII letter T, so a bytewise
  // search in ANSI text can hit half a character.
  EXPECT_EQ(ansi, "A\xb0\x54");
}

TEST(TextHelpers, FormatIntPathExistsTestFlag) {
  EXPECT_EQ(FormatInt(u"%03d", 7), CString(u"007"));
  testsupport::TempProgramFolder folder(false);
  folder.WriteFile("SYS/SET/file.ini", "x");
  const CString base(folder.WindowsPath().c_str());
  EXPECT_TRUE(PathExists(base + u"\\SYS\\SET\\file.ini"));
  EXPECT_TRUE(PathExists(base + u"\\SYS"));
  EXPECT_FALSE(PathExists(base + u"\\SYS\\missing"));
  // A path that continues below a plain file must count as missing, although its parent exists.
  EXPECT_FALSE(PathExists(base + u"\\SYS\\SET\\file.ini\\below"));
  EXPECT_FALSE(PathExists(CString()));
  // 0x6 is binary 110: bit 0x2 is set and bit 0x1 is not.
  EXPECT_TRUE(TestFlag(0x6, 0x2));
  EXPECT_FALSE(TestFlag(0x6, 0x1));
}

// Ids go into file names only when plain: nothing that leaves the folder
// or changes the name's meaning.
TEST(TextHelpers, IsPlainName) {
  // Letters, digits, underscore and hyphen pass. A dot is refused anywhere, which rules out both
  // .. and a file extension, and so is the empty text.
  const struct {
    const char16_t* text;
    bool plain;
  } rows[] = {
      {u"VRK", true},      {u"0912345678", true}, {u"a_b-C9", true}, {u"", false},
      {u"..", false},      {u"a/b", false},       {u"a\\b", false}, {u"a b", false},
      {u"名字", false},    {u"a.json", false},
  };
  for (const auto& row : rows) EXPECT_EQ(IsPlainName(row.text), row.plain) << platform::Utf16ToUtf8(row.text);
}

}  // namespace
