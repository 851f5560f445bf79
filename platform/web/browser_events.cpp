/*
 * Delivers browser events to the connected sinks as IDispatch calls. Advise keeps one referenced
 * sink per cookie, Fire calls each of them, and Unadvise and ReleaseAll give the references back.
 * An event's arguments are gathered by chained calls in declared order, and Reversed copies them
 * into the order Fire passes on. Those copies share the list's strings and point into it, so the
 * argument list must outlive the Fire call.
 */
#include "platform/web/browser_events.h"


namespace platform::web {

HRESULT BrowserEventPoint::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IConnectionPoint)) return E_NOINTERFACE;
  *ppv = static_cast<IConnectionPoint*>(this);
  AddRef();
  return S_OK;
}

HRESULT BrowserEventPoint::GetConnectionInterface(IID* iid) {
  if (iid == nullptr) return E_POINTER;
  *iid = DIID_DWebBrowserEvents2;
  return S_OK;
}

HRESULT BrowserEventPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
  if (container == nullptr) return E_POINTER;
  *container = &container_;
  container_.AddRef();
  return S_OK;
}

HRESULT BrowserEventPoint::Advise(IUnknown* sink, DWORD* cookie) {
  if (cookie != nullptr) *cookie = 0;
  if (sink == nullptr || cookie == nullptr) return E_POINTER;
  IDispatch* dispatch = nullptr;
  // The events interface is asked for first, plain IDispatch second. The reference QueryInterface
  // returns is the one the table keeps, so there is no further AddRef.
  if (FAILED(sink->QueryInterface(DIID_DWebBrowserEvents2, reinterpret_cast<void**>(&dispatch))) || !dispatch) {
    dispatch = nullptr;
    if (FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))) || !dispatch)
      return CONNECT_E_CANNOTCONNECT;
  }
  *cookie = ++lastCookie_;
  sinks_[*cookie] = dispatch;
  return S_OK;
}

HRESULT BrowserEventPoint::Unadvise(DWORD cookie) {
  auto it = sinks_.find(cookie);
  if (it == sinks_.end()) return CONNECT_E_NOCONNECTION;
  IDispatch* sink = it->second;
  // The entry goes before the Release, which may run the sink's own clean-up and re-enter this
  // object.
  sinks_.erase(it);
  sink->Release();
  return S_OK;
}

HRESULT BrowserEventPoint::EnumConnections(IEnumConnections** connections) {
  if (connections != nullptr) *connections = nullptr;
  return E_NOTIMPL;
}

void BrowserEventPoint::Fire(DISPID id, std::vector<VARIANT>& reversedArgs) {
  std::vector<IDispatch*> sinks;
  // Each sink gets a reference of its own for this round, so one that unadvises during a call is
  // neither freed early nor able to upset the loop; it still receives this event. The second loop
  // touches no member, since a sink may drop the browser.
  for (auto& [cookie, sink] : sinks_) {
    sink->AddRef();
    sinks.push_back(sink);
  }
  DISPPARAMS params{reversedArgs.empty() ? nullptr : reversedArgs.data(), nullptr,
                    static_cast<UINT>(reversedArgs.size()), 0};
  for (IDispatch* sink : sinks) {
    // The result is ignored, so a failing sink does not keep the event from the next one.
    sink->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
    sink->Release();
  }
}

void BrowserEventPoint::ReleaseAll() {
  std::map<DWORD, IDispatch*> sinks;
  // Swapping first leaves the table empty while the releases run, so a re-entrant Unadvise finds
  // nothing to release twice.
  sinks.swap(sinks_);
  for (auto& [cookie, sink] : sinks) sink->Release();
}

BrowserEventArgs::~BrowserEventArgs() {
  for (VARIANT& value : inner_) VariantClear(&value);
  for (VARIANT& value : args_) {
    // Only texts are owned here: a dispatch argument was added without a reference, and
    // by-reference arguments merely point elsewhere.
    if (value.vt == VT_BSTR) VariantClear(&value);
  }
}

namespace {

// A copy of `text` (empty for null) that the argument list frees.
void PutText(VARIANT& value, const char16_t* text) {
  value.vt = VT_BSTR;
  value.bstrVal = SysAllocString(text != nullptr ? text : u"");
}

}  // namespace

// The reference holds only until the next argument is added, as args_ may then move its elements.
VARIANT& BrowserEventArgs::Outer() {
  args_.push_back(VARIANT{});
  return args_.back();
}

VARIANT& BrowserEventArgs::Inner() {
  inner_.push_back(VARIANT{});
  VARIANT& inner = inner_.back();
  VARIANT& outer = Outer();
  outer.vt = VT_VARIANT | VT_BYREF;
  outer.pvarVal = &inner;
  return inner;
}

BrowserEventArgs& BrowserEventArgs::Dispatch(IDispatch* browser) {
  VARIANT& value = Outer();
  value.vt = VT_DISPATCH;
  value.pdispVal = browser;
  return *this;
}

BrowserEventArgs& BrowserEventArgs::Text(const char16_t* text) {
  PutText(Outer(), text);
  return *this;
}

BrowserEventArgs& BrowserEventArgs::Bool(bool flag) {
  VARIANT& value = Outer();
  value.vt = VT_BOOL;
  // VARIANT_TRUE is -1, so the bool cannot simply be converted.
  value.boolVal = flag ? VARIANT_TRUE : VARIANT_FALSE;
  return *this;
}

BrowserEventArgs& BrowserEventArgs::TextRef(const char16_t* text) {
  PutText(Inner(), text);
  return *this;
}

BrowserEventArgs& BrowserEventArgs::IntRef(LONG number) {
  VARIANT& value = Inner();
  value.vt = VT_I4;
  value.lVal = number;
  return *this;
}

BrowserEventArgs& BrowserEventArgs::EmptyRef() {
  Inner();
  return *this;
}

// The caller's flag is pointed to, not copied, and must stay alive while the sinks are called.
BrowserEventArgs& BrowserEventArgs::Cancel(VARIANT_BOOL* flag) {
  VARIANT& value = Outer();
  value.vt = VT_BOOL | VT_BYREF;
  value.byref = flag;
  return *this;
}

// Added A, B, C, it returns C, B, A. The copies are shallow and must not be cleared by the caller.
std::vector<VARIANT> BrowserEventArgs::Reversed() const {
  std::vector<VARIANT> reversed(args_.rbegin(), args_.rend());
  return reversed;
}

}  // namespace platform::web
