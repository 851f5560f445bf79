/*
 * Pins down how the wide CString and the narrow CStringA behave, from construction and code page
 * conversion through searching, editing, comparing and tokenizing to direct buffer access. Many
 * cases feed in null pointers, negative counts and positions beyond the end, and expect a clamped
 * or empty result. Most tests work on local strings and compare the text after an operation
 * together with its return value. The buffer test also depends on call order: GetBuffer hands out
 * writable memory, and ReleaseBuffer then settles the length.
 */
#include "platform/mfc/cstring.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/base/wstring.h"

namespace {

TEST(CString, ConstructionAndConversion) {
  EXPECT_TRUE(CString().IsEmpty());
  EXPECT_TRUE(CString(static_cast<LPCWSTR>(nullptr)).IsEmpty());
  EXPECT_EQ(CString(u"abcdef", 3), u"abc");
  EXPECT_EQ(CString(u'-', 3), u"---");
  EXPECT_EQ(CString(u'-', -1), u"");
  // Narrow text converts through code page 950, both ways.
  EXPECT_EQ(CString("\xa4\xa4\xa4\xe5"), u"中文");
  EXPECT_EQ(CStringA(u"中文"), "\xa4\xa4\xa4\xe5");
  const CStringA narrow("abc");
  const CString wide = narrow;
  EXPECT_EQ(wide, u"abc");
  // The second bytes here, 0x78, 0x6e and 0x71, are also the ASCII letters x, n and q. The
  // conversion must treat each pair as one character.
  EXPECT_EQ(CStringA(CString(u"台積電")), "\xa5\x78\xbf\x6e\xb9\x71");

  // The converter is a temporary that owns the text, so its pointer is good until the end of this
  // statement and must not be stored.
  EXPECT_STREQ(static_cast<LPSTR>(CW2A(u"中文")), "\xa4\xa4\xa4\xe5");
  EXPECT_EQ(std::u16string(CA2W("\xa4\xa4\xa4\xe5")), u"中文");
  EXPECT_STREQ(static_cast<LPSTR>(CW2A(u"中文", CP_UTF8)), "\xe4\xb8\xad\xe6\x96\x87");
  EXPECT_EQ(std::u16string(CA2T("\xe4\xb8\xad", CP_UTF8)), u"中");
  // A null pointer passes through as null here, unlike the CString constructor, which makes an
  // empty string of it.
  EXPECT_EQ(static_cast<LPSTR>(CT2A(nullptr)), nullptr);
  EXPECT_EQ(std::u16string(CW2T(u"same")), u"same");
}

// A failed comparison shows the texts, not the objects' bytes.
TEST(CString, TestsPrintTheText) {
  EXPECT_EQ(testing::PrintToString(CString(u"分割 a")), "\"分割 a\"");
  EXPECT_EQ(testing::PrintToString(CString()), "\"\"");
  EXPECT_EQ(testing::PrintToString(CStringA("abc")), "\"abc\"");
}

TEST(CString, OutOfRangeIndexesAreClamped) {
  const CString s(u"abcdef");
  // A negative start moves to 0 without shortening the count, so Mid(-3, 2) gives "ab". A count
  // that is too large stops at the end, and a negative one gives nothing.
  const struct {
    CString got;
    const char16_t* want;
  } rows[] = {
      {s.Mid(2), u"cdef"},        {s.Mid(2, 2), u"cd"},    {s.Mid(-3, 2), u"ab"},
      {s.Mid(4, 100), u"ef"},     {s.Mid(6), u""},         {s.Mid(99), u""},
      {s.Mid(1, -5), u""},        {s.Left(3), u"abc"},     {s.Left(99), u"abcdef"},
      {s.Left(-1), u""},          {s.Right(2), u"ef"},     {s.Right(99), u"abcdef"},
      {s.Right(-2), u""},         {s.SpanIncluding(u"cba"), u"abc"},
      {s.SpanExcluding(u"dx"), u"abc"},
  };
  for (const auto& r : rows) EXPECT_EQ(r.got, r.want);

  // Reading at -1 or at the length, 6, gives a zero character.
  EXPECT_EQ(s.GetAt(-1), u'\0');
  EXPECT_EQ(s.GetAt(6), u'\0');
  EXPECT_EQ(s[0], u'a');
  EXPECT_EQ(s[size_t{5}], u'f');
  CString t = s;
  // Writing past the end is ignored and does not lengthen the string.
  t.SetAt(10, u'x');
  t.SetAt(0, u'A');
  EXPECT_EQ(t, u"Abcdef");
  EXPECT_EQ(s, u"abcdef");  // copies are independent
}

TEST(CString, Find) {
  const CString s(u"a,b,,c");
  // The commas stand at 1, 3 and 4, and the length is 6. A search starting at the length or at a
  // negative index reports -1.
  EXPECT_EQ(s.Find(u','), 1);
  EXPECT_EQ(s.Find(u',', 2), 3);
  EXPECT_EQ(s.Find(u',', 5), -1);
  EXPECT_EQ(s.Find(u',', 6), -1);
  EXPECT_EQ(s.Find(u',', -1), -1);
  EXPECT_EQ(s.Find(u",,"), 3);
  EXPECT_EQ(s.Find(u",,", 4), -1);
  // An empty pattern is found right at the start index.
  EXPECT_EQ(s.Find(u"", 2), 2);
  EXPECT_EQ(s.Find(u"c", 99), -1);
  EXPECT_EQ(s.Find(static_cast<LPCWSTR>(nullptr)), -1);
  EXPECT_EQ(s.ReverseFind(u','), 4);
  EXPECT_EQ(s.ReverseFind(u'z'), -1);
  // The answer is the lowest position holding a listed character: b at 2 wins over c at 5,
  // whatever the order in the list.
  EXPECT_EQ(s.FindOneOf(u"cb"), 2);
  EXPECT_EQ(s.FindOneOf(u""), -1);
  EXPECT_EQ(CString(u"交易所").Find(u"易"), 1);
}

TEST(CString, EditingOperations) {
  CString s(u"a-b-c");
  EXPECT_EQ(s.Replace(u'-', u'+'), 2);
  EXPECT_EQ(s, u"a+b+c");
  EXPECT_EQ(s.Replace(u"+", u""), 2);  // replace with empty removes
  EXPECT_EQ(s, u"abc");
  EXPECT_EQ(s.Replace(u"", u"x"), 0);  // empty pattern changes nothing
  EXPECT_EQ(s.Replace(u"b", nullptr), 1);
  EXPECT_EQ(s, u"ac");
  s = u"aaa";
  // Inserted text is not searched again, so three replacements are made and the call ends.
  EXPECT_EQ(s.Replace(u"a", u"aa"), 3);
  EXPECT_EQ(s, u"aaaaaa");
  s = u"abab";
  EXPECT_EQ(s.Replace(s.GetString(), u"x"), 1);  // pattern aliases the string
  EXPECT_EQ(s, u"x");

  s = u"a.b.c";
  EXPECT_EQ(s.Remove(u'.'), 2);
  EXPECT_EQ(s, u"abc");
  EXPECT_EQ(s.Insert(1, u"XY"), 5);
  EXPECT_EQ(s, u"aXYbc");
  // Insert returns the new length. Index 99 becomes the end and -5 the beginning, so "aXYbc" grows
  // to 6 and then 7 characters.
  EXPECT_EQ(s.Insert(99, u'!'), 6);
  EXPECT_EQ(s.Insert(-5, u'^'), 7);
  EXPECT_EQ(s, u"^aXYbc!");
  EXPECT_EQ(s.Delete(1, 3), 4);
  EXPECT_EQ(s, u"^bc!");
  EXPECT_EQ(s.Delete(3, 99), 3);
  EXPECT_EQ(s.Delete(99), 3);
  EXPECT_EQ(s.Delete(0, -1), 3);
  EXPECT_EQ(s, u"^bc");

  s = u"ab";
  s += s;
  s += u'c';
  s += "d";
  EXPECT_EQ(s, u"ababcd");
  EXPECT_EQ(u"<" + s + u">", u"<ababcd>");
  EXPECT_EQ(u'[' + CString(u"x") + u']', u"[x]");
  // The source points into the string's own buffer, at "cd". It must survive a reallocation made
  // for the append.
  s.Append(s.GetString() + 4);  // appending a piece of itself
  EXPECT_EQ(s, u"ababcdcd");
}

TEST(CString, TrimWithAndWithoutTargets) {
  // Without targets whitespace is trimmed, including the ideographic space U+3000. With targets,
  // trimming stops at the first character outside the set: "1.500" loses two zeros and ends at the
  // 5.
  const struct {
    CString got;
    const char16_t* want;
  } rows[] = {
      {CString(u" \t x y \r\n").Trim(), u"x y"},
      {CString(u"\u3000全形\u3000").Trim(), u"全形"},
      {CString(u"  x  ").TrimLeft(), u"x  "},
      {CString(u"  x  ").TrimRight(), u"  x"},
      {CString(u"xxaxx").Trim(u'x'), u"a"},
      {CString(u"\"'a'\"").Trim(u"'\""), u"a"},
      {CString(u"0012300").TrimLeft(u'0'), u"12300"},
      {CString(u"1.500").TrimRight(u"0"), u"1.5"},
      {CString(u"    ").Trim(), u""},
      {CString(u"abc").Trim(static_cast<LPCWSTR>(nullptr)), u"abc"},
  };
  for (const auto& r : rows) EXPECT_EQ(r.got, r.want);
  EXPECT_EQ(CStringA(" a \t").Trim(), "a");
}

TEST(CString, CaseAndComparison) {
  EXPECT_EQ(CString(u"AbC中Ä").MakeLower(), u"abc中ä");
  EXPECT_EQ(CString(u"AbC中ä").MakeUpper(), u"ABC中Ä");
  EXPECT_EQ(CString(u"ab中").MakeReverse(), u"中ba");
  // The double-byte character after the letters must come through lowercasing unchanged.
  EXPECT_EQ(CStringA("AbC\xa4\xa4").MakeLower(), "abc\xa4\xa4");

  EXPECT_EQ(CString(u"abc").Compare(u"abd"), -1);
  EXPECT_EQ(CString(u"abc").Compare(u"abc"), 0);
  EXPECT_EQ(CString(u"b").Compare(u"a"), 1);
  // Comparison goes by code value: B is 0x42 and a is 0x61.
  EXPECT_EQ(CString(u"B").Compare(u"a"), -1);  // ordinal
  EXPECT_EQ(CString(u"abc").Compare(nullptr), 1);
  EXPECT_EQ(CString(u"中文ABC").CompareNoCase(u"中文abc"), 0);
  EXPECT_EQ(CString(u"中").CompareNoCase(u"文"), -1);  // U+4E2D < U+6587
  // The first differing character decides, before length is considered.
  EXPECT_EQ(CString(u"文").CompareNoCase(u"中a"), 1);
  EXPECT_EQ(CString(u"ab").CompareNoCase(u"ABC"), -1);
  // Case folding works one character at a time and does not expand ß to SS.
  EXPECT_EQ(CString(u"Straße").CompareNoCase(u"STRASSE") != 0, true);
  // CJK above U+8000 must not sort as negative code units.
  EXPECT_LT(CString(u"a"), CString(u"證"));
  // Bytes above 0x7F must compare as unsigned, or this text would sort before "a".
  EXPECT_LT(CStringA("a"), CStringA("\xc3\xd2"));

  EXPECT_TRUE(CString(u"x") == u"x");
  EXPECT_TRUE(u"x" == CString(u"x"));
  EXPECT_TRUE(CString(u"x") != u"y");
  EXPECT_TRUE(CStringA("x") == "x");
}

TEST(CString, WorksAsMapAndHashKey) {
  std::map<CString, int> ordered{{u"b", 2}, {u"a", 1}, {u"B", 3}};
  std::vector<CString> keys;
  for (const auto& [k, v] : ordered) keys.push_back(k);
  // The map uses the same ordinal order, so the capital B comes first.
  EXPECT_EQ(keys, (std::vector<CString>{u"B", u"a", u"b"}));
  std::unordered_set<CString> set{u"台積電", u"聯電"};
  EXPECT_EQ(set.count(CString(u"台積電")), 1u);
  EXPECT_EQ(set.count(CString(u"鴻海")), 0u);
}

TEST(CString, TokenizeSequence) {
  struct Case {
    const char16_t* text;
    const char16_t* tokens;
    std::vector<std::u16string> parts;
  };
  const Case cases[] = {
      {u"a,b;;c", u",;", {u"a", u"b", u"c"}},
      {u",,a,,", u",", {u"a"}},
      {u"", u",", {}},
      {u",,,", u",", {}},
      {u"one", u",", {u"one"}},
      {u"rest of it", u"", {u"rest of it"}},  // MFC would repeat this forever
  };
  for (const auto& c : cases) {
    const CString s(c.text);
    std::vector<std::u16string> parts;
    int pos = 0;
    // The limit of 10 turns a tokenizer that never finishes into a failed comparison instead of a
    // hang.
    for (int guard = 0; guard < 10; ++guard) {
      const CString token = s.Tokenize(c.tokens, pos);
      // The position is both input and output. The last real token leaves it at a valid value, and
      // the call after that sets -1, so it is tested before the token is stored.
      if (pos == -1) break;
      parts.emplace_back(token.View());
    }
    EXPECT_EQ(parts, c.parts) << std::string(CW2A(c.text));
    EXPECT_EQ(pos, -1);
  }
  int negative = -3;
  EXPECT_TRUE(CString(u"abc").Tokenize(u",", negative).IsEmpty());
  EXPECT_EQ(negative, -1);
}

TEST(CString, GetBufferReleaseBuffer) {
  CString s(u"abc");
  // Room for 260 characters is reserved. Text written through the pointer counts once
  // ReleaseBuffer has set the length.
  LPWSTR p = s.GetBuffer(260);
  EXPECT_EQ(std::u16string(p), u"abc");  // old content kept
  lstrcpyW(p, u"C:\\Program\\App.exe");
  s.ReleaseBuffer();  // -1: up to the terminator
  EXPECT_EQ(s, u"C:\\Program\\App.exe");
  EXPECT_EQ(s.GetLength(), 18);

  p = s.GetBuffer();
  p[2] = u'/';
  s.ReleaseBuffer(5);
  EXPECT_EQ(s, u"C:/Pr");

  // The length is 3 at once, before any release.
  p = s.GetBufferSetLength(3);
  EXPECT_EQ(s.GetLength(), 3);
  p[0] = u'x';
  s.ReleaseBuffer(99);  // beyond the buffer: clamped
  EXPECT_EQ(s, u"x:/");

  s.GetBuffer(10);
  s.ReleaseBuffer(0);
  EXPECT_TRUE(s.IsEmpty());

  CStringA a;
  char* q = a.GetBuffer(16);
  std::snprintf(q, 16, "%d", 12345);
  a.ReleaseBuffer();
  EXPECT_EQ(a, "12345");
}

TEST(CString, TruncateAndEmpty) {
  CString s(u"abcdef");
  s.Truncate(3);
  EXPECT_EQ(s, u"abc");
  s.Truncate(10);
  EXPECT_EQ(s, u"abc");
  s.Empty();
  EXPECT_TRUE(s.IsEmpty());
  // An empty string still offers a readable terminator.
  EXPECT_EQ(s.GetString()[0], u'\0');
}

}  // namespace
