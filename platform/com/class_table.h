// The class table behind CoCreateInstance and CLSIDFromProgID: the classes
// the platform provides, each with its ProgIDs and the module that holds
// it. A module is a shared library of the program folder (LoadLibraryW's
// names: "platform_web.dll" is libplatform_web.so) that exports
//   extern "C" HRESULT DllGetClassObject(REFCLSID, REFIID, LPVOID*);
// It is loaded on the first creation of one of its classes and stays
// loaded. Internal to the platform layer.
#pragma once

#include "platform/com/unknown.h"

namespace platform {

// Module names of the table (LoadLibraryW form).
inline constexpr const char16_t* kWebModuleName = u"platform_web.dll";
inline constexpr const char16_t* kMediaModuleName = u"platform_media.dll";

// Creates `rclsid` through its module's class factory as `riid`.
// REGDB_E_CLASSNOTREG for a class the table does not list.
HRESULT CreateListedClass(REFCLSID rclsid, REFIID riid, void** ppv);
// The class id of a ProgID (case-insensitive); false when not listed.
bool FindClassByProgId(const char16_t* progId, CLSID& clsid);

}  // namespace platform
