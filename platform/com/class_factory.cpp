#include "platform/com/class_factory.h"

#include <new>

namespace platform {

namespace {

class ClassFactory final : public IClassFactory {
 public:
  ClassFactory(REFCLSID clsid, ComObjectMaker make) : clsid_(clsid), make_(make) {}

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IClassFactory)) return E_NOINTERFACE;
    *ppv = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    IUnknown* object = nullptr;
    const HRESULT made = make_(clsid_, &object);
    if (FAILED(made) || object == nullptr) return FAILED(made) ? made : E_OUTOFMEMORY;
    const HRESULT hr = object->QueryInterface(riid, ppv);
    object->Release();
    if (FAILED(hr)) *ppv = nullptr;
    return hr;
  }
  HRESULT LockServer(BOOL) override { return S_OK; }

 private:
  ~ClassFactory() = default;

  ULONG refs_ = 1;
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
