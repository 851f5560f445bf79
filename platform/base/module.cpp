/*
 * Carries out the LoadLibrary family on Linux shared objects through dlopen and dlsym. Names of
 * Windows system DLLs resolve to entries of a constant table, whose exports come from a registry
 * of function pointers; other names become candidate .so files, which are located, made canonical
 * and loaded only from inside the program folder. A loaded image is known by its base address, so
 * its handle can be compared with what dladdr reports for a symbol. The loaded images, their
 * reference counts, the extra search folder and the export registry sit in one LoaderState guarded
 * by its recursive lock.
 */
#include "platform/base/module.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/auxv.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/base/files.h"
#include "platform/base/lasterror.h"
#include "platform/base/paths.h"
#include "platform/base/sysinfo.h"
#include "platform/base/utf.h"

namespace {

// Handles for the names of the Windows system DLLs: each is the address of
// its entry here, which no loaded image can share as a load address.
struct SystemModule {
  // Must be lower case and without ".dll": FindSystemModule strips and folds only the caller's
  // name before comparing.
  const char* name;
};
constexpr std::array<SystemModule, 21> kSystemModules = {{
    {"kernel32"}, {"user32"}, {"gdi32"},   {"advapi32"}, {"shell32"},  {"ntdll"},   {"ole32"},
    {"oleaut32"}, {"gdiplus"}, {"ws2_32"}, {"comctl32"}, {"shlwapi"},  {"version"}, {"winmm"},
    {"dbghelp"},  {"imm32"},  {"uxtheme"}, {"dwmapi"},   {"kernelbase"}, {"msftedit"}, {"riched20"},
}};

struct LoadedModule {
  void* dl = nullptr;
  std::string path;  // canonical Linux path
  // Loads not yet matched by FreeLibrary. The entry holds a single dlopen reference whatever this
  // count is, so one dlclose at zero is enough.
  int refs = 0;
};

struct LoaderState {
  // Recursive: a module's start-up code may itself load modules.
  std::recursive_mutex lock;
  // Keyed by image base address, which is also the handle given out. The executable and the system
  // modules never get an entry.
  std::map<HMODULE, LoadedModule> loaded;
  std::string dllDirectory;  // canonical Linux folder, empty for none
  std::map<std::pair<const SystemModule*, std::string>, FARPROC> exports;
};

template <class F>
FARPROC AsProc(F* f) {
  return reinterpret_cast<FARPROC>(f);
}

LoaderState* MakeState() {
  auto* state = new LoaderState;
  // What the program looks up in kernel32 by name before calling it.
  const SystemModule* kernel32 = &kSystemModules[0];
  state->exports[{kernel32, "GetNativeSystemInfo"}] = AsProc(&GetNativeSystemInfo);
  state->exports[{kernel32, "GetSystemInfo"}] = AsProc(&GetSystemInfo);
  state->exports[{kernel32, "IsWow64Process"}] = AsProc(&IsWow64Process);
  state->exports[{kernel32, "GetVersionExW"}] = AsProc(&GetVersionExW);
  return state;
}

LoaderState& State() {
  // Never destroyed: modules may be freed by static destructors at exit.
  static LoaderState* state = MakeState();
  return *state;
}

char16_t AsciiLower16(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

bool EndsWithNoCase(std::u16string_view s, std::u16string_view suffix) {
  if (s.size() < suffix.size()) return false;
  return platform::EqualNoCase(s.substr(s.size() - suffix.size()), suffix);
}

// "kernel32", "KERNEL32.DLL" -> the system module; paths never match.
const SystemModule* FindSystemModule(std::u16string_view name) {
  for (char16_t c : name)
    if (IsSeparator(c) || c == u':') return nullptr;
  if (EndsWithNoCase(name, u".dll")) name.remove_suffix(4);
  for (const SystemModule& m : kSystemModules) {
    std::string_view sys(m.name);
    if (sys.size() != name.size()) continue;
    bool same = true;
    for (size_t i = 0; i < sys.size() && same; ++i) same = AsciiLower16(name[i]) == sys[i];
    if (same) return &m;
  }
  return nullptr;
}

const SystemModule* AsSystemModule(HMODULE module) {
  for (const SystemModule& m : kSystemModules)
    if (reinterpret_cast<HMODULE>(const_cast<SystemModule*>(&m)) == module) return &m;
  return nullptr;
}

struct SplitName {
  std::u16string folder;  // Windows form, empty for a bare name
  bool hasFolder = false;
  std::vector<std::u16string> files;  // candidate file names, in order
};

// Splits a module name and maps a DLL name to Linux file names. "plugins\foo.dll" gives the folder
// "plugins\" and the candidates "libfoo.so" then "foo.so"; a bare "foo" gives the same two. A name
// with another extension, such as "foo.bin", is kept as it is, and ".dll" alone gives no
// candidates.
SplitName Split(std::u16string_view name) {
  SplitName out;
  size_t cut = std::u16string_view::npos;
  // The last separator wins. A colon counts only at index 1, as a drive prefix, so "C:foo.dll" has
  // the folder "C:".
  for (size_t i = 0; i < name.size(); ++i)
    if (IsSeparator(name[i]) || (i == 1 && name[i] == u':')) cut = i;
  std::u16string_view file = name;
  if (cut != std::u16string_view::npos) {
    out.hasFolder = true;
    out.folder = std::u16string(name.substr(0, cut + 1));
    file = name.substr(cut + 1);
  }
  const size_t dot = file.find_last_of(u'.');
  if (dot == std::u16string_view::npos || EndsWithNoCase(file, u".dll")) {
    std::u16string stem(dot == std::u16string_view::npos ? file : file.substr(0, dot));
    if (!stem.empty()) {
      out.files.push_back(u"lib" + stem + u".so");
      out.files.push_back(stem + u".so");
    }
  } else {
    out.files.emplace_back(file);
  }
  return out;
}

std::optional<std::string> Canonical(const std::string& path) {
  char buf[PATH_MAX];
  if (path.empty() || ::realpath(path.c_str(), buf) == nullptr) return std::nullopt;
  return std::string(buf);
}

std::optional<std::string> CanonicalProgramFolder() {
  return Canonical(platform::ToLinuxPath(platform::ProgramFolder()));
}

// Purely textual, so both paths must already be canonical. The separator test keeps
// "/opt/application/x.so" out of "/opt/app", and a folder is not inside itself. The root is
// handled apart because it already ends in the slash that the general test expects after the
// folder.
bool IsInside(const std::string& path, const std::string& folder) {
  if (folder == "/") return path.size() > 1 && path[0] == '/';
  return path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 &&
         path[folder.size()] == '/';
}

// The Linux file a module name designates, before the containment check.
std::string Locate(std::u16string_view name, const std::string& dllDirectory) {
  SplitName split = Split(name);
  std::vector<std::u16string> folders;
  if (split.hasFolder) {
    // A name with a folder is looked up only there, while a bare name tries the program folder
    // before the SetDllDirectoryW folder. Folder and file are joined without a separator below, so
    // each folder must bring its own.
    folders.push_back(split.folder);
  } else {
    folders.push_back(platform::ProgramFolder() + u"\\");
    if (!dllDirectory.empty()) folders.push_back(platform::ToWindowsPath(dllDirectory) + u"\\");
  }
  for (const auto& folder : folders) {
    for (const auto& file : split.files) {
      std::string linux = platform::ToLinuxPath(folder + file);
      if (platform::IsRegularFile(linux)) return linux;
    }
  }
  return {};
}

HMODULE BaseOfAddress(const void* address) {
  Dl_info info{};
  if (address == nullptr || dladdr(address, &info) == 0) return nullptr;
  return static_cast<HMODULE>(info.dli_fbase);
}

HMODULE BaseOfHandle(void* dl) {
  struct link_map* map = nullptr;
  if (dlinfo(dl, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) return nullptr;
  // The dynamic section lies inside the mapped image, so dladdr on its address yields the same
  // base that BaseOfAddress gives for the module's symbols. GetProcAddress relies on the two being
  // equal.
  return BaseOfAddress(map->l_ld);
}

HMODULE ExecutableModule() {
  // The kernel passes the program's entry point in the auxiliary vector, and that address lies in
  // the executable even when this code is built into a shared library.
  static HMODULE exe = BaseOfAddress(reinterpret_cast<const void*>(getauxval(AT_ENTRY)));
  return exe;
}

bool ProvideFileName(HMODULE module, std::u16string* windowsPath) {
  if (module == ExecutableModule()) {
    std::u16string buf(32768, u'\0');
    DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return false;
    buf.resize(n);
    *windowsPath = buf;
    return true;
  }
  // System modules have no file of their own, so they report the image that contains this
  // function.
  if (AsSystemModule(module)) {
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&ProvideFileName), &info) == 0 || !info.dli_fname)
      return false;
    auto path = Canonical(info.dli_fname);
    *windowsPath = platform::ToWindowsPath(path ? *path : std::string(info.dli_fname));
    return true;
  }
  std::string path = platform::ModuleLinuxPath(module);
  if (path.empty()) return false;
  *windowsPath = platform::ToWindowsPath(path);
  return true;
}

void EnsureProvider() {
  static std::once_flag once;
  std::call_once(once, [] { platform::SetModuleFileNameProvider(&ProvideFileName); });
}

}  // namespace

namespace platform {

HMODULE ModuleOfAddress(const void* address) { return BaseOfAddress(address); }

// Unknown module names are ignored without an error. Registering the same name again replaces the
// earlier pointer, and a null pointer makes GetProcAddress treat the export as absent.
void RegisterSystemExport(const char* module, const char* name, FARPROC proc) {
  if (!module || !name) return;
  const SystemModule* sys = FindSystemModule(Utf8ToUtf16(module));
  if (!sys) return;
  LoaderState& state = State();
  std::lock_guard guard(state.lock);
  state.exports[{sys, name}] = proc;
}

// Empty for the executable and for system modules, as neither is in the loaded map.
std::string ModuleLinuxPath(HMODULE module) {
  LoaderState& state = State();
  std::lock_guard guard(state.lock);
  auto it = state.loaded.find(module);
  return it == state.loaded.end() ? std::string() : it->second.path;
}

// Only finds the file: nothing is loaded, and the result may lie outside the program folder, which
// LoadLibraryExW would refuse.
std::string LocateModuleFile(LPCWSTR name) {
  if (name == nullptr || *name == 0) return {};
  LoaderState& state = State();
  std::lock_guard guard(state.lock);
  return Locate(std::u16string_view(name), state.dllDirectory);
}

}  // namespace platform

HMODULE LoadLibraryW(LPCWSTR lpLibFileName) { return LoadLibraryExW(lpLibFileName, nullptr, 0); }

HMODULE LoadLibraryExW(LPCWSTR lpLibFileName, HANDLE hFile, DWORD /*dwFlags*/) {
  EnsureProvider();
  if (lpLibFileName == nullptr || *lpLibFileName == 0 || hFile != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::u16string_view name(lpLibFileName);
  if (const SystemModule* sys = FindSystemModule(name))
    return reinterpret_cast<HMODULE>(const_cast<SystemModule*>(sys));

  LoaderState& state = State();
  std::lock_guard guard(state.lock);
  const std::string found = Locate(name, state.dllDirectory);
  // Links are resolved before the containment check, so a link in the program folder that points
  // elsewhere is refused. An empty `found` gives no canonical path and ends in the same error.
  const auto canonical = Canonical(found);
  const auto programFolder = CanonicalProgramFolder();
  if (!canonical || !programFolder || !IsInside(*canonical, *programFolder)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  // Canonical paths make different spellings of one file meet here, so a repeated load only raises
  // the count and returns the same handle.
  for (auto& [module, entry] : state.loaded) {
    if (entry.path == *canonical) {
      ++entry.refs;
      return module;
    }
  }
  // Start-up code of the image runs inside this call with the lock held and may re-enter the
  // loader on this thread, so the map entry is looked up only afterwards.
  void* dl = dlopen(canonical->c_str(), RTLD_NOW | RTLD_LOCAL);
  if (dl == nullptr) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  HMODULE module = BaseOfHandle(dl);
  if (module == nullptr) {
    dlclose(dl);
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  LoadedModule& entry = state.loaded[module];
  if (entry.dl != nullptr) {
    // Already loaded under another path (a hard link): one more reference.
    dlclose(dl);
    ++entry.refs;
    return module;
  }
  entry = LoadedModule{dl, *canonical, 1};
  return module;
}

// Finds a module that is already loaded, without adding a reference, so the handle lasts only as
// long as someone else's load. A name with a folder is matched by canonical path, a bare one by
// file name without regard to case: "Foo.dll" finds a loaded "libfoo.so".
HMODULE GetModuleHandleW(LPCWSTR lpModuleName) {
  EnsureProvider();
  if (lpModuleName == nullptr) return ExecutableModule();
  std::u16string_view name(lpModuleName);
  if (const SystemModule* sys = FindSystemModule(name))
    return reinterpret_cast<HMODULE>(const_cast<SystemModule*>(sys));

  LoaderState& state = State();
  std::lock_guard guard(state.lock);
  SplitName split = Split(name);
  std::optional<std::string> wanted;
  if (split.hasFolder) wanted = Canonical(Locate(name, state.dllDirectory));
  for (const auto& [module, entry] : state.loaded) {
    if (split.hasFolder) {
      if (wanted && *wanted == entry.path) return module;
      continue;
    }
    const std::u16string file = platform::Utf8ToUtf16(
        std::string_view(entry.path).substr(entry.path.find_last_of('/') + 1));
    for (const auto& candidate : split.files)
      if (platform::EqualNoCase(file, candidate)) return module;
  }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  if (hModule == nullptr) hModule = ExecutableModule();
  // Ordinals (and null) are values below 64K.
  if (reinterpret_cast<ULONG_PTR>(lpProcName) >> 16 == 0) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  const std::string_view name(lpProcName);
  std::vector<std::string> tries{std::string(name)};
  // A decorated C++ name gets its plain name as a second try: "?Start@@YAXXZ" is looked up as
  // given, then as "Start". The `at > 1` test avoids an empty name when '@' directly follows the
  // '?'.
  if (name.size() > 1 && name[0] == '?') {
    const size_t at = name.find('@');
    if (at != std::string_view::npos && at > 1) tries.emplace_back(name.substr(1, at - 1));
  }

  LoaderState& state = State();
  std::lock_guard guard(state.lock);
  if (const SystemModule* sys = AsSystemModule(hModule)) {
    for (const auto& n : tries) {
      auto it = state.exports.find({sys, n});
      if (it != state.exports.end() && it->second) return it->second;
    }
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  void* dl = nullptr;
  bool closeAfter = false;
  if (auto it = state.loaded.find(hModule); it != state.loaded.end()) {
    dl = it->second.dl;
  } else if (hModule == ExecutableModule()) {
    // This handle searches the global scope, not just the executable; the base address test below
    // keeps only the executable's own symbols. The reference taken here is given back after the
    // search.
    dl = dlopen(nullptr, RTLD_NOW);
    closeAfter = true;
  } else {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  FARPROC result = nullptr;
  for (const auto& n : tries) {
    void* sym = dlsym(dl, n.c_str());
    // dlsym also searches the libraries a module depends on; Windows looks
    // only at the module's own exports.
    if (sym != nullptr && BaseOfAddress(sym) == hModule) {
      result = reinterpret_cast<FARPROC>(sym);
      break;
    }
  }
  if (closeAfter) dlclose(dl);
  if (!result) SetLastError(ERROR_PROC_NOT_FOUND);
  return result;
}

BOOL FreeLibrary(HMODULE hLibModule) {
  // These are never unloaded, so freeing them just succeeds. Null is kept out so that it reaches
  // the map lookup and fails there, even if the executable's base could not be determined.
  if (hLibModule != nullptr && (hLibModule == ExecutableModule() || AsSystemModule(hLibModule)))
    return TRUE;
  LoaderState& state = State();
  std::lock_guard guard(state.lock);
  auto it = state.loaded.find(hLibModule);
  if (it == state.loaded.end()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  if (--it->second.refs > 0) return TRUE;
  void* dl = it->second.dl;
  // The handle is copied and the entry erased before dlclose, because the module's shutdown code
  // may call back into the loader on this thread. It then finds the module already gone and cannot
  // free it twice.
  state.loaded.erase(it);
  dlclose(dl);
  return TRUE;
}

BOOL SetDllDirectoryW(LPCWSTR lpPathName) {
  LoaderState& state = State();
  if (lpPathName == nullptr || *lpPathName == 0) {
    std::lock_guard guard(state.lock);
    state.dllDirectory.clear();
    return TRUE;
  }
  // The folder need not exist yet; what exists of it is resolved (links
  // included) before the containment check.
  const std::string linux = platform::ToLinuxPath(lpPathName);
  std::string folder;
  if (auto canonical = Canonical(linux)) {
    folder = *canonical;
  } else {
    // Resolve the deepest existing ancestor, keep the rest lexically.
    std::string rest;
    std::string head = linux;
    // Moves one component at a time from `head` to the front of `rest` until `head` exists. If
    // only "/opt/app" exists, "/opt/app/plugins/x" goes through rest "x", then "plugins/x", and
    // ends as "/opt/app/plugins/x". A relative path that runs out of slashes is resolved against
    // the current directory, and reaching "/" or "." ends the loop.
    while (!head.empty()) {
      while (head.size() > 1 && head.back() == '/') head.pop_back();
      const size_t slash = head.find_last_of('/');
      if (slash == std::string::npos) {
        rest = head + (rest.empty() ? "" : "/" + rest);
        head = ".";
      } else {
        rest = head.substr(slash + 1) + (rest.empty() ? "" : "/" + rest);
        head = slash == 0 ? "/" : head.substr(0, slash);
      }
      if (auto c = Canonical(head)) {
        folder = *c + (c->back() == '/' ? "" : "/") + rest;
        break;
      }
      if (head == "/" || head == ".") break;
    }
  }
  const auto programFolder = CanonicalProgramFolder();
  // The program folder itself is accepted too, which IsInside alone would reject. On refusal the
  // previously set folder stays in force.
  if (folder.empty() || !programFolder ||
      (folder != *programFolder && !IsInside(folder, *programFolder))) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  std::lock_guard guard(state.lock);
  state.dllDirectory = folder;
  return TRUE;
}

BOOL DisableThreadLibraryCalls(HMODULE /*hLibModule*/) { return TRUE; }
