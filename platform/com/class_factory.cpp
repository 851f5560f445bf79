/*
 * Turns a module's class list into COM factories. GetClassObject finds the entry for the requested
 * class, wraps its maker function in a ClassFactory and hands that out through QueryInterface.
 * CreateInstance later calls the maker and queries the new object for the caller's interface.
 */
#include "platform/com/class_factory.h"

#include <new>

#include "platform/com/com_object.h"

namespace platform {

namespace {

class ClassFactory final : public ComObject<IClassFactory, IID_IClassFactory> {
 public:
  ClassFactory(REFCLSID clsid, ComObjectMaker make) : clsid_(clsid), make_(make) {}

  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    IUnknown* object = nullptr;
    const HRESULT made = make_(clsid_, &object);
    // A maker that reports success but leaves no object is treated as out of memory, so the query
    // below never meets a null pointer.
    if (FAILED(made) || object == nullptr) return FAILED(made) ? made : E_OUTOFMEMORY;
    const HRESULT hr = object->QueryInterface(riid, ppv);
    object->Release();
    if (FAILED(hr)) *ppv = nullptr;
    return hr;
  }
  HRESULT LockServer(BOOL) override { return S_OK; }

 private:
  // Private, so outside code cannot delete a factory directly and has to use Release.
  ~ClassFactory() override = default;

  CLSID clsid_;
  ComObjectMaker make_;
};

}  // namespace

HRESULT GetClassObject(std::span<const ComClassEntry> classes, REFCLSID clsid, REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  for (const ComClassEntry& entry : classes) {
    if (!IsEqualCLSID(entry.clsid, clsid)) continue;
    auto* factory = new (std::nothrow) ClassFactory(clsid, entry.make);
    if (factory == nullptr) return E_OUTOFMEMORY;
    const HRESULT hr = factory->QueryInterface(riid, ppv);
    factory->Release();
    return hr;
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

}  // namespace platform
