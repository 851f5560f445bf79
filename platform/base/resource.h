// Module resources over a table embedded at build time.
//
// CMake's embed_resources(<target> <manifest>) (cmake/EmbedResources.cmake)
// links the files a manifest lists into the target; at load time each one is
// registered under the module that carries it (the executable or a loaded
// module), and it leaves the table when that module is unloaded.
//
// Types and names are an integer id (MAKEINTRESOURCEW, or "#123" text) or a
// string compared case-insensitively. The manifest types RCDATA, CURSOR,
// ICON, BITMAP, HTML and MANIFEST (and a number) are the RT_* ids; an ICON
// entry holds the whole .ico file, a CURSOR entry the whole .cur file. Any other type ("UI", "PNG") is a string type.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/base/wintypes.h"

#define MAKEINTRESOURCEW(i) (reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define MAKEINTRESOURCE(i) MAKEINTRESOURCEW(i)
#define IS_INTRESOURCE(r) ((reinterpret_cast<ULONG_PTR>(r) >> 16) == 0)

#define RT_CURSOR MAKEINTRESOURCEW(1)
#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_ICON MAKEINTRESOURCEW(3)
#define RT_MENU MAKEINTRESOURCEW(4)
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_STRING MAKEINTRESOURCEW(6)
#define RT_FONTDIR MAKEINTRESOURCEW(7)
#define RT_FONT MAKEINTRESOURCEW(8)
#define RT_ACCELERATOR MAKEINTRESOURCEW(9)
#define RT_RCDATA MAKEINTRESOURCEW(10)
#define RT_MESSAGETABLE MAKEINTRESOURCEW(11)
#define RT_GROUP_CURSOR MAKEINTRESOURCEW(12)
#define RT_GROUP_ICON MAKEINTRESOURCEW(14)
#define RT_VERSION MAKEINTRESOURCEW(16)
#define RT_HTML MAKEINTRESOURCEW(23)
#define RT_MANIFEST MAKEINTRESOURCEW(24)

// hModule NULL is the executable. Missing type: ERROR_RESOURCE_TYPE_NOT_FOUND;
// type present, name missing: ERROR_RESOURCE_NAME_NOT_FOUND; a module
// without resources: ERROR_RESOURCE_DATA_NOT_FOUND.
HRSRC FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType);
HRSRC FindResourceExW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, WORD wLanguage);
HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo);
// The bytes stay valid while the module is loaded; never write to them.
LPVOID LockResource(HGLOBAL hResData);
DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo);
// Nothing to release: returns FALSE as Windows does.
BOOL FreeResource(HGLOBAL hResData);

namespace platform {

// Called by the code embed_resources generates. `module` is the module that
// contains `data` (platform::ModuleOfAddress), null for the executable.
void RegisterEmbeddedResource(HMODULE module, std::u16string_view type, std::u16string_view name,
                              const void* data, std::size_t size);
// Drops every entry whose bytes are `data` (the module is being unloaded).
void UnregisterEmbeddedResource(const void* data);

}  // namespace platform
