// IUnknown for an object that shows one interface besides IUnknown:
//
//   class WebViewObject final : public platform::ComObject<IPlatformWebView, IID_IPlatformWebView> { ... };
//
// QueryInterface answers IID_IUnknown and `kInterfaceId` with the same
// pointer (E_POINTER for a null out pointer, E_NOINTERFACE with it cleared
// for anything else). An object starts with one reference, which its maker
// hands on, and the last Release deletes it. The count is not atomic.
#pragma once

#include "platform/com/unknown.h"

namespace platform {

template <typename Interface, const IID& kInterfaceId>
class ComObject : public Interface {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, kInterfaceId)) return E_NOINTERFACE;
    *ppv = static_cast<Interface*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  ComObject() = default;
  // Virtual so that the last Release destroys the whole object; callers
  // never delete one themselves.
  virtual ~ComObject() = default;

 private:
  ULONG refs_ = 1;
};

}  // namespace platform
