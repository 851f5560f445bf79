// The class table behind CoCreateInstance and the OLE calls around it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "platform/base/paths.h"
#include "platform/com/com_testing.h"
#include "platform/com/flash_player.h"
#include "platform/com/media_player.h"
#include "platform/com/ole.h"
#include "platform/com/web_browser.h"

namespace fs = std::filesystem;

namespace {

// The three IDs differ only in the last digit of their first field, so a lookup must compare that
// field in full to tell them apart.
const CLSID kSampleClass = {0x5A3F0C11, 0x7D2B, 0x4C8E, {0x9A, 0x61, 0x2F, 0x44, 0x10, 0x8B, 0x73, 0x01}};
const CLSID kNoEntryClass = {0x5A3F0C12, 0x7D2B, 0x4C8E, {0x9A, 0x61, 0x2F, 0x44, 0x10, 0x8B, 0x73, 0x01}};
const CLSID kOutsideClass = {0x5A3F0C13, 0x7D2B, 0x4C8E, {0x9A, 0x61, 0x2F, 0x44, 0x10, 0x8B, 0x73, 0x01}};

// Builds the path of a module beside the program's folder and not inside it. For a test program at
// /out/bin/tests the result is the Windows form of
// /out/outside_program_folder/libcom_sample_module.so.
std::u16string OutsideModule() {
  const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
  return platform::ToWindowsPath((bin.parent_path() / "outside_program_folder" / "libcom_sample_module.so").string());
}

// Runs `body` on a thread of its own inside an apartment.
template <typename Body>
void InApartment(Body body) {
  // COM is initialised per thread, so a fresh thread keeps the apartment away from the other
  // tests. The join comes before the function returns, which keeps the captured references valid.
  // A fatal assertion in body leaves only body, and CoUninitialize still runs.
  std::thread([&] {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    body();
    CoUninitialize();
  }).join();
}

// Adds three classes to the table for each test: one that works, one whose module lacks the entry
// point, and one whose module lies outside the program folder. TearDown clears them again, so no
// test sees entries added by another.
class ClassTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::testing::AddComClassForTests(kSampleClass, u"Test.Sample.1", u"com_sample_module.dll");
    platform::testing::AddComClassForTests(kNoEntryClass, nullptr, u"sample_module.dll");
    platform::testing::AddComClassForTests(kOutsideClass, nullptr, OutsideModule().c_str());
  }
  void TearDown() override { platform::testing::ClearComClassesForTests(); }
};

// Follows the full path from class ID to module, factory and object, then asks the object for its
// own class ID to prove that the right class was made.
TEST_F(ClassTableTest, CreatesAListedClassThroughItsModulesFactory) {
  InApartment([] {
    IPersist* object = nullptr;
    ASSERT_EQ(CoCreateInstance(kSampleClass, nullptr, CLSCTX_ALL, IID_IPersist, reinterpret_cast<void**>(&object)),
              S_OK);
    ASSERT_NE(object, nullptr);
    CLSID made{};
    EXPECT_EQ(object->GetClassID(&made), S_OK);
    EXPECT_TRUE(IsEqualCLSID(made, kSampleClass));
    // A count of 0 means the caller held the sole reference, so creation left no extra one behind.
    EXPECT_EQ(object->Release(), 0u);

    // An interface the object lacks: the factory's answer, out-pointer clear.
    void* p = reinterpret_cast<void*>(1);
    // The pointer starts as 1, so finding null afterwards proves that the failing call wrote to
    // it.
    EXPECT_EQ(CoCreateInstance(kSampleClass, nullptr, CLSCTX_ALL, IID_IOleObject, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
  });
}

// Separates an unknown class, which is an ordinary answer and stays silent, from a listed class
// whose module cannot serve it, which also leaves a line on stderr.
TEST_F(ClassTableTest, FailuresClearTheResultAndTheBadModulesAreLogged) {
  struct Case {
    const char* what;
    CLSID clsid;
    HRESULT expected;
    const char* logged;  // part of the log line, null for none
  };
  // The ID for Flash is defined in a header, yet creating it reports an unregistered class, just
  // like an ID nobody listed.
  const Case cases[] = {
      {"not listed", {0x12345678, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}}, REGDB_E_CLASSNOTREG, nullptr},
      {"flash is not provided", CLSID_ShockwaveFlash, REGDB_E_CLASSNOTREG, nullptr},
      {"module without DllGetClassObject", kNoEntryClass, CO_E_ERRORINDLL, "has no DllGetClassObject"},
      {"module outside the program folder", kOutsideClass, HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND),
       "cannot be loaded"},
  };
  InApartment([&] {
    for (const Case& c : cases) {
      ::testing::internal::CaptureStderr();
      void* p = reinterpret_cast<void*>(1);
      EXPECT_EQ(CoCreateInstance(c.clsid, nullptr, CLSCTX_ALL, IID_IUnknown, &p), c.expected) << c.what;
      EXPECT_EQ(p, nullptr) << c.what;
      // Ends the capture started for this case, so each case is judged by its own output.
      const std::string log = ::testing::internal::GetCapturedStderr();
      if (c.logged)
        EXPECT_NE(log.find(c.logged), std::string::npos) << c.what << ": " << log;
      else
        EXPECT_EQ(log, "") << c.what;
    }
  });
}

// Names match without regard to case, and Shell.Explorer works with and without its version
// suffix. An unknown or empty name fails and sets the ID to CLSID_NULL.
TEST_F(ClassTableTest, ProgIdsNameTheListedClassesOnly) {
  struct Case {
    const char16_t* progId;
    HRESULT expected;
    CLSID clsid;
  };
  const Case cases[] = {
      {u"Shell.Explorer.2", S_OK, CLSID_WebBrowser},
      {u"shell.explorer", S_OK, CLSID_WebBrowser},
      {u"WMPlayer.OCX", S_OK, CLSID_WindowsMediaPlayer},
      {u"Test.Sample.1", S_OK, kSampleClass},
      {u"ShockwaveFlash.ShockwaveFlash", CO_E_CLASSSTRING, CLSID_NULL},
      {u"", CO_E_CLASSSTRING, CLSID_NULL},
  };
  for (const Case& c : cases) {
    // Starts as an ID that no row expects, so both a hit and a miss have to write the result.
    CLSID clsid = kOutsideClass;
    EXPECT_EQ(CLSIDFromProgID(c.progId, &clsid), c.expected);
    EXPECT_TRUE(IsEqualCLSID(clsid, c.clsid));
  }
  CLSID clsid{};
  // A null argument gives E_INVALIDARG, unlike the empty name above, which is a valid argument
  // that matches nothing.
  EXPECT_EQ(CLSIDFromProgID(nullptr, &clsid), E_INVALIDARG);
  EXPECT_EQ(CLSIDFromProgID(u"Shell.Explorer.2", nullptr), E_INVALIDARG);
}

// The text has braces and uppercase hex digits. The call allocates it and the caller must free it
// with CoTaskMemFree.
TEST(OleCalls, StringFromClsidGivesTheRegistryFormInTaskMemory) {
  LPOLESTR text = nullptr;
  ASSERT_EQ(StringFromCLSID(CLSID_WindowsMediaPlayer, &text), S_OK);
  EXPECT_EQ(std::u16string(text), u"{6BF52A52-394A-11D3-B153-00C04F79FAA6}");
  CoTaskMemFree(text);
  EXPECT_EQ(StringFromCLSID(CLSID_WebBrowser, nullptr), E_INVALIDARG);
}

// A lock adds one reference and an unlock takes it away, so the count goes from 1 to 2 and back to
// 1.
TEST(OleCalls, LockRunningHoldsAReferenceUntilUnlocked) {
  struct Counted : IUnknown {
    ULONG refs = 1;
    HRESULT QueryInterface(REFIID, void** ppv) override {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    // Counts without deleting, because the object lives on the stack.
    ULONG Release() override { return --refs; }
  } object;
  EXPECT_EQ(OleLockRunning(&object, TRUE, FALSE), S_OK);
  EXPECT_EQ(object.refs, 2u);
  EXPECT_EQ(OleLockRunning(&object, FALSE, FALSE), S_OK);
  EXPECT_EQ(object.refs, 1u);
  EXPECT_EQ(OleLockRunning(nullptr, TRUE, FALSE), E_INVALIDARG);
}

}  // namespace
