// A COM module for the class-table tests: one class whose objects answer
// IPersist with their class id, made through the exported class factory.

#include "platform/com/class_factory.h"

namespace {

constexpr CLSID kSampleClass = {0x5A3F0C11, 0x7D2B, 0x4C8E, {0x9A, 0x61, 0x2F, 0x44, 0x10, 0x8B, 0x73, 0x01}};

class SampleObject final : public IPersist {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IPersist)) return E_NOINTERFACE;
    *ppv = static_cast<IPersist*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT GetClassID(CLSID* clsid) override {
    if (clsid == nullptr) return E_POINTER;
    *clsid = kSampleClass;
    return S_OK;
  }

 private:
  ULONG refs_ = 1;
};

const platform::ComClassEntry kClasses[] = {{kSampleClass, &platform::MakeComObject<SampleObject>}};

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid,
                                                                             LPVOID* ppv) {
  return platform::GetClassObject(kClasses, rclsid, riid, ppv);
}
