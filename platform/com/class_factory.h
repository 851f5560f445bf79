// The class factory of an in-process COM module: what a module's exported
// DllGetClassObject hands out. The module lists its classes once, each with
// the function that makes a new object of it, and answers
//
//   extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* ppv) {
//     return platform::GetClassObject(kClasses, clsid, riid, ppv);
//   }
//
// The factory refuses aggregation (CLASS_E_NOAGGREGATION), asks the new
// object for the caller's interface and drops the maker's reference, so a
// failed query frees the object. Factories are counted like any object;
// LockServer is accepted and changes nothing (modules stay loaded).
#pragma once

#include <new>
#include <span>

#include "platform/com/ole.h"

namespace platform {

// Makes a new object of `clsid` with one reference into *object; a failure
// result leaves *object null.
using ComObjectMaker = HRESULT (*)(REFCLSID clsid, IUnknown** object);

struct ComClassEntry {
  CLSID clsid;
  ComObjectMaker make;
};

// *ppv is cleared first. E_POINTER for a null ppv, CLASS_E_CLASSNOTAVAILABLE
// for a class the list does not hold, E_NOINTERFACE unless riid is
// IID_IUnknown or IID_IClassFactory.
HRESULT GetClassObject(std::span<const ComClassEntry> classes, REFCLSID clsid, REFIID riid, void** ppv);

// A maker for a class whose objects are built with `new T()` and start with
// one reference.
template <typename T>
HRESULT MakeComObject(REFCLSID, IUnknown** object) {
  *object = nullptr;
  T* made = new (std::nothrow) T();
  if (made == nullptr) return E_OUTOFMEMORY;
  made->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(object));
  made->Release();
  return *object != nullptr ? S_OK : E_NOINTERFACE;
}

}  // namespace platform
