// A COM module for the class-table tests: one class whose objects answer
// IPersist with their class id, made through the exported class factory.

#include "platform/com/class_factory.h"
#include "platform/com/com_object.h"

namespace {

constexpr CLSID kSampleClass = {0x5A3F0C11, 0x7D2B, 0x4C8E, {0x9A, 0x61, 0x2F, 0x44, 0x10, 0x8B, 0x73, 0x01}};

class SampleObject final : public platform::ComObject<IPersist, IID_IPersist> {
 public:
  HRESULT GetClassID(CLSID* clsid) override {
    if (clsid == nullptr) return E_POINTER;
    *clsid = kSampleClass;
    return S_OK;
  }
};

const platform::ComClassEntry kClasses[] = {{kSampleClass, &platform::MakeComObject<SampleObject>}};

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid,
                                                                             LPVOID* ppv) {
  return platform::GetClassObject(kClasses, rclsid, riid, ppv);
}
