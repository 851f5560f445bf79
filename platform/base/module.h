// Modules (DLLs) over dlopen/dlsym.
//
// Names: a module name "Foo.dll" (or "Foo" without an extension) is the
// shared library "libFoo.so", else "Foo.so", in the folder searched; any
// other name ("libFoo.so", "x.ocx") is taken as written. Every path
// component is matched case-insensitively. A bare name is searched in the
// program folder, then in the folder given to SetDllDirectoryW; a name with
// a folder is taken relative to the current directory.
//
// Modules load only from the program folder: a file whose canonical path
// (symbolic links resolved) lies outside it is refused with
// ERROR_MOD_NOT_FOUND, as is one that does not exist or cannot be loaded.
//
// The names of the Windows system DLLs (kernel32.dll, user32.dll, ...) give
// handles for the platform layer itself; GetProcAddress on them finds the
// functions registered with platform::RegisterSystemExport.
//
// HMODULE is the module's load address. GetModuleHandleW(NULL) is the
// executable. LoadLibraryW counts references; FreeLibrary unloads at zero.
#pragma once

#include <string>

#include "platform/base/wintypes.h"


#define DONT_RESOLVE_DLL_REFERENCES 0x00000001u
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002u
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008u
#define LOAD_IGNORE_CODE_AUTHZ_LEVEL 0x00000010u
#define LOAD_LIBRARY_AS_IMAGE_RESOURCE 0x00000020u
#define LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE 0x00000040u
#define LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR 0x00000100u
#define LOAD_LIBRARY_SEARCH_APPLICATION_DIR 0x00000200u
#define LOAD_LIBRARY_SEARCH_USER_DIRS 0x00000400u
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800u
#define LOAD_LIBRARY_SEARCH_DEFAULT_DIRS 0x00001000u

HMODULE LoadLibraryW(LPCWSTR lpLibFileName);
// hFile must be NULL. Every flag loads the module fully (its resources are
// registered by its own start-up code), searching as LoadLibraryW does.
HMODULE LoadLibraryExW(LPCWSTR lpLibFileName, HANDLE hFile, DWORD dwFlags);
// A module loaded by LoadLibraryW, by name or path; no reference is added.
HMODULE GetModuleHandleW(LPCWSTR lpModuleName);
// Exact name first; a decorated C++ name ("?Name@@...") that is not found is
// retried as the text between "?" and the first "@". Only symbols defined in
// the module itself count (not those of the libraries it uses). Ordinals are
// not supported.
FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
BOOL FreeLibrary(HMODULE hLibModule);
// NULL or "" restores the default search. The folder must lie inside the
// program folder, else FALSE with ERROR_ACCESS_DENIED.
BOOL SetDllDirectoryW(LPCWSTR lpPathName);
BOOL DisableThreadLibraryCalls(HMODULE hLibModule);

namespace platform {

// The module whose image contains `address` (the executable, a loaded
// module, or a library the dynamic linker brought in), or null.
HMODULE ModuleOfAddress(const void* address);

// Makes `proc` the answer of GetProcAddress(GetModuleHandleW(module), name)
// for a system DLL name such as "user32.dll" (case-insensitive).
void RegisterSystemExport(const char* module, const char* name, FARPROC proc);

// The Linux path of a loaded module; empty for an unknown handle.
std::string ModuleLinuxPath(HMODULE module);

// The Linux path of the file LoadLibraryW would open for `name` (same
// names, folders and search), without loading it and before the
// program-folder check; empty when no such file exists.
std::string LocateModuleFile(LPCWSTR name);

}  // namespace platform
