/*
 * Checks how embedded resources are found by name and type, which error a miss leaves, and how
 * long a module's resources stay reachable. FindResourceW gives a handle, and Bytes then takes it
 * through LoadResource, LockResource and SizeofResource to the content. The expected bytes must
 * match what is built into the test program and into the sample module.
 */
#include "platform/base/resource.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/base/lasterror.h"
#include "platform/base/module.h"
#include "platform/base/paths.h"

namespace {

// The length comes from SizeofResource and not from a NUL, so binary data is copied whole. A
// failed load gives a text of its own, which keeps it apart from an empty resource.
std::string Bytes(HMODULE module, HRSRC res) {
  HGLOBAL data = LoadResource(module, res);
  if (!data) return "<no data>";
  const auto* p = static_cast<const char*>(LockResource(data));
  return std::string(p, SizeofResource(module, res));
}

TEST(Resource, FoundByIdAndByCaseInsensitiveName) {
  const std::string skin = "skin archive stand-in\n";
  struct Case {
    const char* what;
    LPCWSTR name;
    LPCWSTR type;
    std::string bytes;
  };
  // "#1116" names the same resource as the number 1116. The image bytes contain a NUL, so their
  // length of 11 is given explicitly.
  const Case cases[] = {
      {"id", MAKEINTRESOURCEW(1116), u"UI", skin},
      {"id as #text", u"#1116", u"ui", skin},
      {"name", u"Main_Skin", u"UI", skin},
      {"name in other case", u"MAIN_SKIN", u"Ui", skin},
      {"binary data", u"logo", u"png", std::string("\x89PNG\r\n\x1a\n\x00\x01\x02", 11)},
      {"standard type, empty file", MAKEINTRESOURCEW(7), RT_RCDATA, ""},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    HRSRC res = FindResourceW(nullptr, c.name, c.type);
    ASSERT_NE(res, nullptr) << c.what << " error " << GetLastError();
    EXPECT_EQ(Bytes(nullptr, res), c.bytes) << c.what;
    // A null module stands for the program itself, so both ways must give the same handle.
    EXPECT_EQ(FindResourceW(GetModuleHandleW(nullptr), c.name, c.type), res) << c.what;
  }
  HRSRC res = FindResourceW(nullptr, MAKEINTRESOURCEW(1116), u"UI");
  HGLOBAL data = LoadResource(nullptr, res);
  // FreeResource releases nothing: the data stays, and loading again gives the same pointer.
  EXPECT_FALSE(FreeResource(data));
  EXPECT_EQ(LoadResource(nullptr, res), data);  // still there
}

TEST(Resource, MissingResourcesGiveTheirErrors) {
  struct Case {
    const char* what;
    LPCWSTR name;
    LPCWSTR type;
    DWORD error;
  };
  // The type is judged before the name: an unknown type gives the type error, and a name that
  // exists only under another type gives the name error.
  const Case cases[] = {
      {"unknown type", u"LOGO", u"GIF", ERROR_RESOURCE_TYPE_NOT_FOUND},
      {"unknown name", u"LOGO2", u"PNG", ERROR_RESOURCE_NAME_NOT_FOUND},
      {"unknown id", MAKEINTRESOURCEW(1117), u"UI", ERROR_RESOURCE_NAME_NOT_FOUND},
      {"id is not the text", u"1116x", u"UI", ERROR_RESOURCE_NAME_NOT_FOUND},
      {"string type is not an id", MAKEINTRESOURCEW(1116), RT_RCDATA,
       ERROR_RESOURCE_NAME_NOT_FOUND},
      {"null name", nullptr, u"UI", ERROR_RESOURCE_NAME_NOT_FOUND},
      {"null type", u"LOGO", nullptr, ERROR_RESOURCE_TYPE_NOT_FOUND},
      // Only the plug-in carries this one.
      {"other module's", u"PLUGIN_SKIN", u"UI", ERROR_RESOURCE_NAME_NOT_FOUND},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_EQ(FindResourceW(nullptr, c.name, c.type), nullptr) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  SetLastError(0);
  // A handle that FindResourceW never gave out must be refused, not followed.
  EXPECT_EQ(LoadResource(nullptr, reinterpret_cast<HRSRC>(0x1234)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND));
  EXPECT_EQ(SizeofResource(nullptr, nullptr), 0u);
  EXPECT_EQ(LockResource(nullptr), nullptr);
}

TEST(Resource, ModuleResourcesLiveAsLongAsTheModule) {
  platform::SetProgramFolderForTests(u"");
  HMODULE plugin = LoadLibraryW(u"sample_module.dll");
  ASSERT_NE(plugin, nullptr) << GetLastError();
  HRSRC res = FindResourceW(plugin, u"plugin_skin", u"UI");
  ASSERT_NE(res, nullptr) << GetLastError();
  EXPECT_EQ(Bytes(plugin, res), "plugin skin\n");
  // The executable's resources are not the module's.
  SetLastError(0);
  // The module has no "PNG" resources at all, hence the type error and not the name error.
  EXPECT_EQ(FindResourceW(plugin, u"LOGO", u"PNG"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
  // Unloading takes the module's memory away, so res must fail cleanly afterwards and not lead to
  // a read of unmapped bytes.
  ASSERT_TRUE(FreeLibrary(plugin));
  // Unloaded: the handle no longer reaches the bytes.
  SetLastError(0);
  EXPECT_EQ(LoadResource(plugin, res), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND));
  EXPECT_EQ(SizeofResource(plugin, res), 0u);
}

}  // namespace
