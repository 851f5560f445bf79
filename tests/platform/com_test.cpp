/*
 * Tests the COM base layer: streams, apartments, GUID text, BSTR and VARIANT. The stream tests run
 * against both a memory stream and one over a global memory block, so the two must behave alike.
 * Much of the file is about ownership: who releases a stream, frees a block or string, or clears a
 * variant. Apartment tests run on threads of their own, as initialisation belongs to a thread.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/globalmem.h"
#include "platform/com/unknown.h"

namespace {

// Reads from the current position up to the end, so callers rewind first if they want everything.
// For 1000 bytes that takes 142 reads of 7 and one of 6, and a final read that returns 0 bytes
// ends the loop.
std::vector<BYTE> ReadAll(IStream* s) {
  std::vector<BYTE> out;
  BYTE buf[7];  // small on purpose: many partial reads
  ULONG got = 0;
  while (SUCCEEDED(s->Read(buf, sizeof(buf), &got)) && got > 0) out.insert(out.end(), buf, buf + got);
  return out;
}

// Wraps a signed distance in the structure Seek takes. Negative values move backwards.
LARGE_INTEGER Offset(LONGLONG v) {
  LARGE_INTEGER li;
  li.QuadPart = v;
  return li;
}

enum class Kind { MemStream, HGlobal };

// Returns a stream with one reference, which the caller must release. For the global memory kind,
// the null handle asks for a new block and TRUE has it freed with the stream.
IStream* MakeStream(Kind kind) {
  if (kind == Kind::MemStream) return SHCreateMemStream(nullptr, 0);
  IStream* s = nullptr;
  EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s), S_OK);
  return s;
}

class StreamTest : public ::testing::TestWithParam<Kind> {};

// Follows one stream through write, rewind, read and size, then writes beyond the end and reads
// the gap back.
TEST_P(StreamTest, WriteSeekReadRoundTripAndSize) {
  IStream* s = MakeStream(GetParam());
  ASSERT_NE(s, nullptr);
  std::string text;
  for (int i = 0; i < 1000; ++i) text += static_cast<char>('a' + i % 26);
  ULONG written = 0;
  ASSERT_EQ(s->Write(text.data(), static_cast<ULONG>(text.size()), &written), S_OK);
  EXPECT_EQ(written, text.size());

  ULARGE_INTEGER pos;
  ASSERT_EQ(s->Seek(Offset(0), STREAM_SEEK_SET, &pos), S_OK);
  EXPECT_EQ(pos.QuadPart, 0u);
  const std::vector<BYTE> back = ReadAll(s);
  EXPECT_EQ(std::string(back.begin(), back.end()), text);

  STATSTG stat;
  ASSERT_EQ(s->Stat(&stat, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(stat.cbSize.QuadPart, text.size());
  EXPECT_EQ(stat.type, static_cast<DWORD>(STGTY_STREAM));

  // Writing past the end leaves a zero-filled gap.
  ASSERT_EQ(s->Seek(Offset(10), STREAM_SEEK_END, &pos), S_OK);
  EXPECT_EQ(pos.QuadPart, text.size() + 10);
  // The count of bytes written is optional and may be null. The position here is 1010, so the
  // stream grows to 1011 bytes.
  ASSERT_EQ(s->Write("Z", 1, nullptr), S_OK);
  // Going back 11 from 1011 gives 1000, the old end, so the read covers the ten gap bytes and the
  // Z.
  ASSERT_EQ(s->Seek(Offset(-11), STREAM_SEEK_CUR, nullptr), S_OK);
  BYTE gap[11];
  ULONG got = 0;
  ASSERT_EQ(s->Read(gap, sizeof(gap), &got), S_OK);
  ASSERT_EQ(got, 11u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(gap[i], 0) << i;
  EXPECT_EQ(gap[10], 'Z');

  // A read at the end succeeds with zero bytes.
  ASSERT_EQ(s->Read(gap, sizeof(gap), &got), S_OK);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(s->Release(), 0u);
}

// With six bytes written, -7 from the end would be position -1. A refused seek must leave the
// position where it was.
TEST_P(StreamTest, SeekBeforeStartFailsAndKeepsPosition) {
  IStream* s = MakeStream(GetParam());
  ASSERT_EQ(s->Write("abcdef", 6, nullptr), S_OK);
  ULARGE_INTEGER pos;
  EXPECT_EQ(s->Seek(Offset(-7), STREAM_SEEK_END, &pos), STG_E_INVALIDFUNCTION);
  // 7 is not one of the three seek origins.
  EXPECT_EQ(s->Seek(Offset(0), 7, &pos), STG_E_INVALIDFUNCTION);
  // Moving by 0 from the current position is how a caller asks where the stream stands.
  ASSERT_EQ(s->Seek(Offset(0), STREAM_SEEK_CUR, &pos), S_OK);
  EXPECT_EQ(pos.QuadPart, 6u);
  s->Release();
}

// The clone starts at position 5, where the original stood. The second write moves the original to
// 11 but not the clone, so the clone reads just the new part until it is rewound.
TEST_P(StreamTest, CloneSharesBytesButNotPosition) {
  IStream* s = MakeStream(GetParam());
  ASSERT_EQ(s->Write("hello", 5, nullptr), S_OK);
  IStream* c = nullptr;
  ASSERT_EQ(s->Clone(&c), S_OK);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(s->Write(" world", 6, nullptr), S_OK);
  s->Release();  // the clone keeps the bytes alive
  std::vector<BYTE> rest = ReadAll(c);
  EXPECT_EQ(std::string(rest.begin(), rest.end()), " world");
  c->Seek(Offset(0), STREAM_SEEK_SET, nullptr);
  rest = ReadAll(c);
  EXPECT_EQ(std::string(rest.begin(), rest.end()), "hello world");
  c->Release();
}

// CopyTo starts at the source's current position, writes at the destination's, and moves both,
// hence the rewinds before and after it.
TEST_P(StreamTest, CopyToAndSetSize) {
  IStream* a = MakeStream(GetParam());
  IStream* b = MakeStream(GetParam());
  std::vector<BYTE> data(200000);
  // The pattern runs through all 256 byte values before it repeats, so bytes shifted by a small
  // distance would not compare equal.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<BYTE>(i * 7);
  ASSERT_EQ(a->Write(data.data(), static_cast<ULONG>(data.size()), nullptr), S_OK);
  a->Seek(Offset(0), STREAM_SEEK_SET, nullptr);
  ULARGE_INTEGER want, read, written;
  want.QuadPart = 150000;
  ASSERT_EQ(a->CopyTo(b, want, &read, &written), S_OK);
  EXPECT_EQ(read.QuadPart, 150000u);
  EXPECT_EQ(written.QuadPart, 150000u);
  b->Seek(Offset(0), STREAM_SEEK_SET, nullptr);
  const std::vector<BYTE> copied = ReadAll(b);
  ASSERT_EQ(copied.size(), 150000u);
  EXPECT_TRUE(std::equal(copied.begin(), copied.end(), data.begin()));

  ULARGE_INTEGER size;
  // SetSize also shortens: 150000 bytes become 3.
  size.QuadPart = 3;
  ASSERT_EQ(b->SetSize(size), S_OK);
  STATSTG stat;
  b->Stat(&stat, STATFLAG_NONAME);
  EXPECT_EQ(stat.cbSize.QuadPart, 3u);
  EXPECT_EQ(a->CopyTo(nullptr, want, nullptr, nullptr), STG_E_INVALIDPOINTER);
  a->Release();
  b->Release();
}

TEST_P(StreamTest, QueryInterfaceKnowsOnlyStreams) {
  IStream* s = MakeStream(GetParam());
  void* p = nullptr;
  EXPECT_EQ(s->QueryInterface(IID_IStream, &p), S_OK);
  EXPECT_EQ(p, static_cast<void*>(s));
  // A successful QueryInterface adds a reference that has to be released. The final Release
  // returning 0 shows that the failed query added none.
  static_cast<IUnknown*>(p)->Release();
  EXPECT_EQ(s->QueryInterface(IID_IDispatch, &p), E_NOINTERFACE);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(s->Release(), 0u);
}

// Runs each StreamTest once per kind and gives the runs readable names. Test names may contain
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Both, StreamTest, ::testing::Values(Kind::MemStream, Kind::HGlobal),
                         [](const auto& info) { return std::string(info.param == Kind::MemStream ? "mem_stream" : "hglobal"); });

TEST(MemStream, StartsWithACopyOfTheBytes) {
  BYTE init[4] = {1, 2, 3, 4};
  IStream* s = SHCreateMemStream(init, sizeof(init));
  ASSERT_NE(s, nullptr);
  init[0] = 9;  // the stream has its own copy
  const std::vector<BYTE> back = ReadAll(s);
  EXPECT_EQ(back, (std::vector<BYTE>{1, 2, 3, 4}));
  s->Release();
}

// With FALSE the stream borrows the caller's block, so releasing the stream must leave the block
// alive for the caller to read and free.
TEST(HGlobalStream, ReadsAnExistingBlockAndGivesItBack) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 5);
  std::memcpy(GlobalLock(block), "bytes", 5);
  GlobalUnlock(block);
  IStream* s = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(block, FALSE, &s), S_OK);
  std::vector<BYTE> back = ReadAll(s);
  EXPECT_EQ(std::string(back.begin(), back.end()), "bytes");
  // ReadAll left the position at the end, so this appends and the block grows from 5 to 7 bytes.
  ASSERT_EQ(s->Write("!!", 2, nullptr), S_OK);
  HGLOBAL same = nullptr;
  // The handle is fetched from the stream after the write, and the test uses that one from here
  // on.
  ASSERT_EQ(GetHGlobalFromStream(s, &same), S_OK);
  s->Release();
  // Not deleted on release: the caller still owns the (grown) block.
  ASSERT_EQ(GlobalSize(same), 7u);
  EXPECT_EQ(std::memcmp(GlobalLock(same), "bytes!!", 7), 0);
  GlobalUnlock(same);
  // GlobalFree returns null on success.
  EXPECT_EQ(GlobalFree(same), nullptr);
}

// Both out-pointers start as 1, so a null afterwards shows that the failing call cleared them.
TEST(HGlobalStream, RefusesBadArguments) {
  IStream* s = reinterpret_cast<IStream*>(1);
  EXPECT_EQ(CreateStreamOnHGlobal(reinterpret_cast<HGLOBAL>(0x1234), FALSE, &s), E_INVALIDARG);
  EXPECT_EQ(s, nullptr);
  EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, nullptr), E_INVALIDARG);
  HGLOBAL h = reinterpret_cast<HGLOBAL>(1);
  IStream* mem = SHCreateMemStream(nullptr, 0);
  EXPECT_EQ(GetHGlobalFromStream(mem, &h), E_INVALIDARG);  // not a global-memory stream
  EXPECT_EQ(h, nullptr);
  mem->Release();
}

// A repeated CoInitialize returns S_FALSE but still counts, so two CoUninitialize calls are
// needed. The call refused with RPC_E_CHANGED_MODE does not count and needs no partner.
TEST(Apartment, InitialiseCountsAndModelsPerThread) {
  std::thread([] {
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
    CoUninitialize();
    CoUninitialize();
    // Fully uninitialised: another model is fine now.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    CoUninitialize();
  }).join();
}

TEST(Apartment, CreateInstanceReportsClassNotRegistered) {
  const CLSID anyClass = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
  std::thread([&] {
    void* p = reinterpret_cast<void*>(1);
    // The missing apartment is reported before the class is looked up. After CoInitialize the same
    // class ID gets the answer about registration.
    EXPECT_EQ(CoCreateInstance(anyClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &p), CO_E_NOTINITIALIZED);
    EXPECT_EQ(p, nullptr);
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    p = reinterpret_cast<void*>(1);
    EXPECT_EQ(CoCreateInstance(anyClass, nullptr, CLSCTX_ALL, IID_IDispatch, &p), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(CoCreateInstance(anyClass, nullptr, CLSCTX_ALL, IID_IDispatch, nullptr), E_POINTER);
    CoUninitialize();
  }).join();
}

TEST(Guid, TextRoundTripAndMalformedText) {
  WCHAR text[39];
  // The text form has 38 characters, so 39 counts the terminator. A buffer of 38 is refused with 0
  // further down.
  ASSERT_EQ(StringFromGUID2(IID_IStream, text, 39), 39);
  EXPECT_EQ(std::u16string(text), u"{0000000C-0000-0000-C000-000000000046}");
  CLSID back{};
  ASSERT_EQ(CLSIDFromString(text, &back), S_OK);
  EXPECT_TRUE(IsEqualGUID(back, IID_IStream));
  EXPECT_EQ(StringFromGUID2(IID_IStream, text, 38), 0);
  // In order: no text, one digit short, no braces, a letter that is not a hex digit, and a
  // character after the closing brace.
  for (const char16_t* bad : {u"", u"{0000000C-0000-0000-C000-00000000004}", u"0000000C-0000-0000-C000-000000000046",
                              u"{0000000C-0000-0000-C000-00000000004G}", u"{0000000C-0000-0000-C000-000000000046}x"}) {
    EXPECT_EQ(CLSIDFromString(bad, &back), CO_E_CLASSSTRING) << std::string(bad, bad + std::char_traits<char16_t>::length(bad));
  }
}

// A BSTR stores its length in front of the characters, so a null inside the text does not end it.
// Three units count as 3 characters and 6 bytes.
TEST(Bstr, LengthPrefixKeepsEmbeddedNulls) {
  const WCHAR chars[] = {u'a', 0, u'b'};
  BSTR s = SysAllocStringLen(chars, 3);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SysStringLen(s), 3u);
  EXPECT_EQ(SysStringByteLen(s), 6u);
  EXPECT_EQ(s[3], 0);  // terminated as well
  EXPECT_EQ(s[1], 0);
  SysFreeString(s);

  BSTR t = SysAllocString(u"交易");
  EXPECT_EQ(SysStringLen(t), 2u);
  // Replaces the string and updates t, so t is freed once, with its new value.
  ASSERT_TRUE(SysReAllocString(&t, u"longer text"));
  EXPECT_EQ(SysStringLen(t), 11u);
  SysFreeString(t);
  // Null counts as an empty string for the length and may be freed, while allocating from null
  // gives null.
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  SysFreeString(nullptr);
}

// A variant owns its content: a copy gets a string of its own, and clearing frees what is held and
// sets the type to VT_EMPTY.
TEST(Variant, ClearAndCopyOwnWhatTheyHold) {
  VARIANT a;
  VariantInit(&a);
  EXPECT_EQ(a.vt, VT_EMPTY);
  a.vt = VT_BSTR;
  a.bstrVal = SysAllocString(u"value");
  VARIANT b;
  VariantInit(&b);
  ASSERT_EQ(VariantCopy(&b, &a), S_OK);
  EXPECT_NE(b.bstrVal, a.bstrVal);  // a deep copy; freeing both is safe
  EXPECT_EQ(std::u16string(b.bstrVal), u"value");
  EXPECT_EQ(VariantClear(&a), S_OK);
  EXPECT_EQ(a.vt, VT_EMPTY);
  EXPECT_EQ(VariantClear(&b), S_OK);

  // Interfaces: copy adds a reference, clear releases it.
  IStream* s = SHCreateMemStream(nullptr, 0);
  VARIANT u;
  VariantInit(&u);
  u.vt = VT_UNKNOWN;
  // The variant takes over the reference from creation, so s gets no Release of its own. The count
  // goes to 2 with the copy, then to 1 and 0 with the two clears.
  u.punkVal = s;
  VARIANT v;
  VariantInit(&v);
  ASSERT_EQ(VariantCopy(&v, &u), S_OK);
  VariantClear(&v);
  VariantClear(&u);  // drops the last reference: no leak under ASan
}

}  // namespace
