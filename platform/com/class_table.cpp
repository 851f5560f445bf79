// The platform's own COM classes and the modules that hold them.
#include "platform/com/class_table.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/module.h"
#include "platform/base/utf.h"
#include "platform/base/wstring.h"
#include "platform/com/com_testing.h"
#include "platform/com/media_player.h"
#include "platform/com/ole.h"
#include "platform/com/web_browser.h"

namespace platform {

namespace {

// One creatable class. A row with a single ProgID leaves the other empty, and the name lookup
// skips empty ones.
struct ClassRow {
  CLSID clsid;
  std::u16string progIds[2];
  std::u16string module;
};

// Guards both Rows() and LoadedEntries(). The mutex is not recursive, so a holder must not call
// anything that takes it again.
std::mutex& TableLock() {
  static std::mutex mu;
  return mu;
}

// Built-in rows, then rows the tests added. Under TableLock().
std::vector<ClassRow>& Rows() {
  static std::vector<ClassRow> rows = {
      {CLSID_WebBrowser, {u"Shell.Explorer.2", u"Shell.Explorer"}, kWebModuleName},
      {CLSID_WindowsMediaPlayer, {u"WMPlayer.OCX", u"WMPlayer.OCX.7"}, kMediaModuleName},
  };
  return rows;
}
// Must match the number of rows in the initialiser of Rows(), because ClearComClassesForTests cuts
// the table back to this length.
size_t BuiltInRowCount() { return 2; }

std::string GuidText(REFCLSID clsid) {
  // 32 hex digits, 4 hyphens, 2 braces and the terminator make 39.
  WCHAR text[39] = {};
  StringFromGUID2(clsid, text, 39);
  return Utf16ToUtf8(text);
}

// Entry points of the modules loaded so far (under TableLock()). A loaded
// module keeps its reference for the life of the process.
std::map<std::u16string, LPFNGETCLASSOBJECT>& LoadedEntries() {
  static std::map<std::u16string, LPFNGETCLASSOBJECT> entries;
  return entries;
}

// The module's entry point; loads it on first use. Null (logged) when it
// cannot be loaded or does not export the entry.
LPFNGETCLASSOBJECT EntryOf(const std::u16string& module, REFCLSID clsid, HRESULT& failure) {
  {
    // The lock covers only the lookup. Loading a library runs its initialisers, which could come
    // back to this table and would deadlock if the lock were still held. The price is that two
    // threads may load the same module at once, which the emplace at the end settles.
    std::lock_guard lock(TableLock());
    auto it = LoadedEntries().find(module);
    if (it != LoadedEntries().end()) return it->second;
  }
  const HMODULE loaded = LoadLibraryW(module.c_str());
  if (loaded == nullptr) {
    std::fprintf(stderr, "COM: module %s of class %s cannot be loaded\n", Utf16ToUtf8(module).c_str(),
                 GuidText(clsid).c_str());
    failure = HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  auto entry = reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(loaded, "DllGetClassObject"));
  if (entry == nullptr) {
    std::fprintf(stderr, "COM: module %s has no DllGetClassObject; class %s refused\n",
                 Utf16ToUtf8(module).c_str(), GuidText(clsid).c_str());
    // Nothing is stored for a failed module, so the next creation tries to load it again.
    FreeLibrary(loaded);
    failure = CO_E_ERRORINDLL;
    return nullptr;
  }
  std::lock_guard lock(TableLock());
  auto [it, fresh] = LoadedEntries().emplace(module, entry);
  if (!fresh) FreeLibrary(loaded);  // another thread loaded it meanwhile
  // For the thread that came second this is the stored entry; it stays valid after FreeLibrary
  // because the first thread's reference keeps the module loaded.
  return it->second;
}

}  // namespace

HRESULT CreateListedClass(REFCLSID rclsid, REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  std::u16string module;
  {
    std::lock_guard lock(TableLock());
    for (const ClassRow& row : Rows()) {
      if (IsEqualCLSID(row.clsid, rclsid)) {
        // The name is copied so that it can be used after the lock is released. The first match
        // wins, so a built-in row takes precedence over a test row with the same class id.
        module = row.module;
        break;
      }
    }
  }
  // A row added with an empty module name also ends here, as if the class were not listed.
  if (module.empty()) return REGDB_E_CLASSNOTREG;
  HRESULT failure = S_OK;
  const LPFNGETCLASSOBJECT entry = EntryOf(module, rclsid, failure);
  if (entry == nullptr) return failure;
  IClassFactory* factory = nullptr;
  HRESULT hr = entry(rclsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr) || factory == nullptr) return FAILED(hr) ? hr : CLASS_E_CLASSNOTAVAILABLE;
  hr = factory->CreateInstance(nullptr, riid, ppv);
  factory->Release();
  if (FAILED(hr)) *ppv = nullptr;
  return hr;
}

bool FindClassByProgId(const char16_t* progId, CLSID& clsid) {
  if (progId == nullptr || *progId == 0) return false;
  std::lock_guard lock(TableLock());
  for (const ClassRow& row : Rows()) {
    for (const std::u16string& name : row.progIds) {
      if (!name.empty() && _wcsicmp(name.c_str(), progId) == 0) {
        clsid = row.clsid;
        return true;
      }
    }
  }
  return false;
}

namespace testing {

void AddComClassForTests(REFCLSID clsid, const char16_t* progId, const char16_t* module) {
  std::lock_guard lock(TableLock());
  Rows().push_back(ClassRow{clsid, {progId ? progId : u"", u""}, module ? module : u""});
}

void ClearComClassesForTests() {
  std::lock_guard lock(TableLock());
  // Only the rows go; entry points of modules already loaded stay cached.
  Rows().resize(BuiltInRowCount());
}

}  // namespace testing

}  // namespace platform
