/*
 * Exercises the Windows module calls on Linux against real shared objects. The fixture copies one
 * sample library under several names into a scratch tree and makes part of that tree the program
 * folder, so what decides a load is how names are matched, where the file really lies and what the
 * DLL directory adds. The remaining tests use no scratch files: they ask about the executable and
 * the built-in kernel32 and user32. Program folder and DLL directory are process-wide settings, so
 * the fixture resets both after each of its tests. Error checks mostly clear the last error first,
 * so a code left by an earlier call cannot satisfy them.
 */
#include "platform/base/module.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/base/lasterror.h"
#include "platform/base/paths.h"
#include "platform/base/sysinfo.h"
#include "platform/user/user.h"

namespace fs = std::filesystem;

namespace {

// Follows the link to the running binary, so the sample library is found whatever the working
// directory is. The address of this function also serves as a known spot inside the executable in
// a later test.
fs::path BinFolder() { return fs::read_symlink("/proc/self/exe").parent_path(); }

std::u16string Win(const fs::path& p) { return platform::ToWindowsPath(p.string()); }

using AddFn = int (*)(int, int);
using TouchFn = int (*)();

// A scratch layout: <tmp>/prog is the program folder, <tmp>/elsewhere is not.
class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "module_test_XXXXXX").string();
    // mkdtemp overwrites the X characters in place, so the string must be writable and holds the
    // real folder name afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    prog_ = root_ / "prog";
    elsewhere_ = root_ / "elsewhere";
    fs::create_directories(prog_ / "Sys" / "Dll");
    fs::create_directories(elsewhere_);
    // The sample library has to sit beside the test binary; the check below stops the setup early
    // if it does not.
    plugin_ = BinFolder() / "libsample_module.so";
    ASSERT_TRUE(fs::exists(plugin_));
    // The mixed case and the "lib" prefix are deliberate: "QUOTE.DLL" finds this file only if
    // case, prefix and extension are all bridged.
    fs::copy_file(plugin_, prog_ / "libQuote.so");
    fs::copy_file(plugin_, prog_ / "Sys" / "Dll" / "Trade.so");
    fs::copy_file(plugin_, elsewhere_ / "libOutside.so");
    // The link's own path is inside the program folder while its target is not, so a check of the
    // spelled path alone would let it through.
    fs::create_symlink(elsewhere_ / "libOutside.so", prog_ / "libLinked.so");
    platform::SetProgramFolderForTests(Win(prog_));
  }
  // Without the two resets a later test would keep searching a tree that is gone. The error_code
  // form of remove_all does not throw on file system errors, so a failed clean-up cannot fail the
  // test.
  void TearDown() override {
    SetDllDirectoryW(nullptr);
    platform::SetProgramFolderForTests(u"");
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  fs::path root_, prog_, elsewhere_, plugin_;
};

TEST_F(ModuleTest, LoadsByWindowsNameAndFindsExports) {
  SetLastError(0);
  HMODULE quote = LoadLibraryW(u"QUOTE.DLL");
  ASSERT_NE(quote, nullptr) << GetLastError();
  auto add = reinterpret_cast<AddFn>(GetProcAddress(quote, "SampleModule_Add"));
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(2, 3), 5);
  // The decorated name the program asks for falls back to the plain export.
  auto init = reinterpret_cast<int (*)(void*)>(GetProcAddress(quote, "?TQDlg_Init@@YAXPAVCWnd@@@Z"));
  ASSERT_NE(init, nullptr);
  // The result 42 shows that the fallback reached the sample's function and not merely some
  // non-null address.
  EXPECT_EQ(init(nullptr), 42);
  EXPECT_EQ(GetModuleHandleW(u"quote.dll"), quote);
  EXPECT_EQ(GetModuleHandleW(u"libquote.so"), quote);

  WCHAR path[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(quote, path, MAX_PATH), 0u);
  // The reported file name has its links resolved, so the expected side goes through canonical as
  // well; the temporary folder may itself be reached through a link.
  EXPECT_EQ(platform::ToLinuxPath(path), fs::canonical(prog_ / "libQuote.so").string());
  EXPECT_TRUE(FreeLibrary(quote));
}

TEST_F(ModuleTest, MissingExportsAndHandlesGiveWindowsErrors) {
  // A bare name works too: no extension, no prefix.
  HMODULE quote = LoadLibraryW(u"Quote");
  ASSERT_NE(quote, nullptr);
  struct Case {
    const char* name;
  };
  // The malloc row matters because a plain dlsym on a library handle also searches the libraries
  // it depends on and would find libc's function. A module may answer only for what it exports
  // itself.
  const Case missing[] = {
      {"?TQDlg_Nothing@@YAXXZ"},  // decorated, no plain export either
      {"Nothing"},
      {"?@@YAXXZ"},               // nothing between "?" and "@"
      {"malloc"},                 // exported by libc, not by the module
      {""},
  };
  for (const auto& c : missing) {
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(quote, c.name), nullptr) << c.name;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND)) << c.name;
  }
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(quote, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  EXPECT_TRUE(FreeLibrary(quote));

  int notAModule = 0;
  // A non-null address that was never given out as a module: the call has to recognise its own
  // handles and report an unknown one, not read through it.
  const HMODULE bogus = reinterpret_cast<HMODULE>(&notAModule);
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(bogus, "SampleModule_Add"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  // The freed handle is dead, not dangling.
  EXPECT_EQ(GetProcAddress(quote, "SampleModule_Add"), nullptr);
  // The single reference went with the first FreeLibrary, so a second one has nothing to release
  // and must fail.
  EXPECT_FALSE(FreeLibrary(quote));
  EXPECT_FALSE(FreeLibrary(nullptr));
  EXPECT_EQ(LoadLibraryW(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(LoadLibraryW(u""), nullptr);
}

TEST_F(ModuleTest, RefusesModulesOutsideTheProgramFolder) {
  // Apart from Missing.dll, these rows lead to a library that exists and could be loaded, so it is
  // the location that gets them refused.
  const std::u16string refused[] = {
      Win(elsewhere_ / "libOutside.so"),                      // absolute path outside
      Win(prog_) + u"\\..\\elsewhere\\libOutside.so",         // climbs out
      u"Linked.dll",                                          // link inside, file outside
      Win(prog_ / "libLinked.so"),
      u"Missing.dll",                                         // nothing there at all
      Win(BinFolder() / "libsample_module.so"),               // a real module, other folder
  };
  for (const auto& name : refused) {
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(name.c_str()), nullptr) << platform::ToLinuxPath(name);
    // A refused file gives the same code as a missing one, so the caller cannot tell the two
    // apart.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  }
  // A full path inside the folder is fine, in any case.
  const std::u16string inside = Win(prog_) + u"\\LIBQUOTE.SO";
  // On disk the file is libQuote.so, so the last part of a full path is matched without regard to
  // case, even on a case-sensitive file system.
  HMODULE h = LoadLibraryW(inside.c_str());
  EXPECT_NE(h, nullptr);
  EXPECT_TRUE(FreeLibrary(h));
}

TEST_F(ModuleTest, DllDirectoryIsSearchedButMustStayInside) {
  SetLastError(0);
  // The only copy lies in Sys/Dll, and subfolders are not searched until the DLL directory names
  // them.
  EXPECT_EQ(LoadLibraryW(u"Trade.dll"), nullptr);
  // Differs from the disk's "Sys/Dll" in case and ends in a backslash; both must be accepted.
  const std::u16string dllDir = Win(prog_) + u"\\SYS\\DLL\\";
  ASSERT_TRUE(SetDllDirectoryW(dllDir.c_str()));
  HMODULE trade = LoadLibraryW(u"TRADE.DLL");
  ASSERT_NE(trade, nullptr);
  EXPECT_NE(GetProcAddress(trade, "SampleModule_Touch"), nullptr);
  EXPECT_TRUE(FreeLibrary(trade));

  // The third row does not exist, so the folder has to be judged by where its path would lead, not
  // by whether it can be opened. The last row is the root.
  const std::u16string outside[] = {
      Win(elsewhere_),
      Win(prog_) + u"\\..\\elsewhere",
      Win(prog_) + u"\\..\\not_there\\deeper",
      u"\\",
  };
  for (const auto& dir : outside) {
    SetLastError(0);
    EXPECT_FALSE(SetDllDirectoryW(dir.c_str())) << platform::ToLinuxPath(dir);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  }
  // A folder that does not exist yet but would lie inside is accepted.
  const std::u16string future = Win(prog_) + u"\\SYS\\NEW\\";
  EXPECT_TRUE(SetDllDirectoryW(future.c_str()));
}

TEST_F(ModuleTest, FreeLibraryCountsReferencesAndUnloadsAtZero) {
  HMODULE first = LoadLibraryW(u"Quote.dll");
  ASSERT_NE(first, nullptr);
  auto touch = reinterpret_cast<TouchFn>(GetProcAddress(first, "SampleModule_Touch"));
  ASSERT_NE(touch, nullptr);
  // The sample counts its calls in its own data, which makes the count a probe for unloading: it
  // goes on to 3 after the first FreeLibrary and restarts at 1 after the reload.
  EXPECT_EQ(touch(), 1);
  EXPECT_EQ(touch(), 2);
  // Another spelling of the same file yields the same handle and adds a reference, so two
  // FreeLibrary calls are needed.
  HMODULE second = LoadLibraryW(u"libquote.so");
  EXPECT_EQ(second, first);
  EXPECT_TRUE(FreeLibrary(first));
  // Still loaded: one reference left, state kept.
  EXPECT_EQ(GetModuleHandleW(u"Quote.dll"), first);
  EXPECT_EQ(touch(), 3);
  EXPECT_TRUE(FreeLibrary(second));
  SetLastError(0);
  EXPECT_EQ(GetModuleHandleW(u"Quote.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  // A fresh load starts from scratch.
  HMODULE again = LoadLibraryW(u"Quote.dll");
  ASSERT_NE(again, nullptr);
  // The module was unloaded in between, so the old pointer is no longer valid and has to be looked
  // up again.
  touch = reinterpret_cast<TouchFn>(GetProcAddress(again, "SampleModule_Touch"));
  ASSERT_NE(touch, nullptr);
  EXPECT_EQ(touch(), 1);
  EXPECT_TRUE(FreeLibrary(again));
}

TEST(Module, ExecutableAndSystemModules) {
  HMODULE exe = GetModuleHandleW(nullptr);
  ASSERT_NE(exe, nullptr);
  EXPECT_EQ(platform::ModuleOfAddress(reinterpret_cast<const void*>(&BinFolder)), exe);
  // Freeing the executable reports success but must not drop it: the next line still gets the same
  // handle.
  EXPECT_TRUE(FreeLibrary(exe));
  EXPECT_EQ(GetModuleHandleW(nullptr), exe);

  HMODULE kernel = GetModuleHandleW(u"KERNEL32.DLL");
  ASSERT_NE(kernel, nullptr);
  // Built-in modules have no file in the program folder, yet loading one by name, with or without
  // extension, gives the handle GetModuleHandleW gives.
  EXPECT_EQ(LoadLibraryW(u"kernel32"), kernel);
  EXPECT_NE(GetModuleHandleW(u"user32.dll"), kernel);
  EXPECT_NE(GetProcAddress(kernel, "GetNativeSystemInfo"), nullptr);
  EXPECT_NE(GetProcAddress(kernel, "IsWow64Process"), nullptr);
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(kernel, "NoSuchExport"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  EXPECT_TRUE(FreeLibrary(kernel));
  EXPECT_TRUE(DisableThreadLibraryCalls(exe));
}

// The framework looks these up in user32 at run time rather than linking them.
TEST(Module, User32AnswersTheFunctionsLookedUpAtRunTime) {
  HMODULE user = LoadLibraryW(u"user32.dll");
  ASSERT_NE(user, nullptr);
  auto setAware = reinterpret_cast<BOOL (*)()>(GetProcAddress(user, "SetProcessDPIAware"));
  ASSERT_NE(setAware, nullptr);
  // Being the very function that is linked directly, it shares its state: the setting made through
  // the pointer shows up in IsProcessDPIAware.
  EXPECT_EQ(setAware, &SetProcessDPIAware);
  EXPECT_TRUE(setAware());
  EXPECT_TRUE(IsProcessDPIAware());
  auto update = GetProcAddress(user, "UpdateLayeredWindow");
  ASSERT_NE(update, nullptr);
  EXPECT_EQ(update, reinterpret_cast<FARPROC>(&UpdateLayeredWindow));
  // Through its typed pointer it fails on a bad window as the function does.
  auto typed = reinterpret_cast<decltype(&UpdateLayeredWindow)>(update);
  SetLastError(0);
  EXPECT_FALSE(typed(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, ULW_ALPHA));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_EQ(GetProcAddress(GetModuleHandleW(u"kernel32.dll"), "SetProcessDPIAware"), nullptr)
      << "exported by user32 only";
  EXPECT_TRUE(FreeLibrary(user));
}

}  // namespace
