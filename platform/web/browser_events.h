// The browser object's outgoing events: its one connection point
// (DWebBrowserEvents2, any number of sinks) and the argument lists the
// events carry. Internal to the web module; UI thread only.
#pragma once

#include <deque>
#include <map>
#include <vector>

#include "platform/com/web_browser.h"

namespace platform::web {

class BrowserEventPoint final : public IConnectionPoint {
 public:
  // `container` owns the point and counts its references.
  explicit BrowserEventPoint(IConnectionPointContainer& container) : container_(container) {}
  ~BrowserEventPoint() { ReleaseAll(); }

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override { return container_.AddRef(); }
  ULONG Release() override { return container_.Release(); }

  HRESULT GetConnectionInterface(IID* iid) override;
  HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override;
  // The sink must answer DIID_DWebBrowserEvents2 or IDispatch; one
  // reference is kept until Unadvise.
  HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
  HRESULT Unadvise(DWORD cookie) override;
  HRESULT EnumConnections(IEnumConnections** connections) override;

  // Calls Invoke(id) of every sink advised now; a sink may unadvise, or
  // let go of the browser, inside its call.
  void Fire(DISPID id, std::vector<VARIANT>& reversedArgs);
  void ReleaseAll();

 private:
  IConnectionPointContainer& container_;
  std::map<DWORD, IDispatch*> sinks_;
  DWORD lastCookie_ = 0;
};

// An event's arguments, added in the event's declared order and handed to
// the sinks reversed (DISPPARAMS order). Texts and the by-reference values
// live as long as the list.
class BrowserEventArgs {
 public:
  BrowserEventArgs() = default;
  ~BrowserEventArgs();
  BrowserEventArgs(const BrowserEventArgs&) = delete;
  BrowserEventArgs& operator=(const BrowserEventArgs&) = delete;

  BrowserEventArgs& Dispatch(IDispatch* browser);  // VT_DISPATCH, no reference taken
  BrowserEventArgs& Text(const char16_t* text);     // VT_BSTR
  BrowserEventArgs& Bool(bool value);               // VT_BOOL
  // VT_VARIANT | VT_BYREF to a VT_BSTR, a VT_I4 or an empty variant.
  BrowserEventArgs& TextRef(const char16_t* text);
  BrowserEventArgs& IntRef(LONG value);
  BrowserEventArgs& EmptyRef();
  // VT_BOOL | VT_BYREF: the sink sets it to VARIANT_TRUE to cancel.
  BrowserEventArgs& Cancel(VARIANT_BOOL* flag);

  std::vector<VARIANT> Reversed() const;

 private:
  VARIANT& Outer();
  VARIANT& Inner();

  std::vector<VARIANT> args_;
  std::deque<VARIANT> inner_;  // stable addresses for the references
};

}  // namespace platform::web
