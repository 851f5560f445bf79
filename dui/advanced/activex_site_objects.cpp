/*
 * Three small COM objects that keep their own lifetime: each answers a short list of interfaces,
 * takes a reference for every pointer it gives out, and deletes itself when its count reaches
 * zero, so they must be made with new. The frame finds its window through the owner at each call
 * and otherwise accepts or declines menu, border and status requests without acting on them. The
 * enumerator holds its object and a position. The dispatch object only remembers a name between
 * calls.
 */
#include "dui/advanced/activex_site_objects.h"

#include "dui/advanced/activex_control.h"

namespace {

bool AnyOf(REFIID riid, std::initializer_list<const IID*> ids) {
  for (const IID* id : ids)
    if (IsEqualIID(riid, *id)) return true;
  return false;
}

}  // namespace

// ---- frame ----

CActiveXFrameWnd::CActiveXFrameWnd(CDuiActiveX* owner) : m_pOwner(owner) {}

CActiveXFrameWnd::~CActiveXFrameWnd() {
  if (m_pActiveObject != nullptr) m_pActiveObject->Release();
}

HRESULT CActiveXFrameWnd::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  // These four interfaces form a single inheritance chain, so one IOleInPlaceFrame pointer serves
  // for whichever was asked.
  if (!AnyOf(riid, {&IID_IUnknown, &IID_IOleWindow, &IID_IOleInPlaceUIWindow, &IID_IOleInPlaceFrame}))
    return E_NOINTERFACE;
  *ppv = static_cast<IOleInPlaceFrame*>(this);
  AddRef();
  return S_OK;
}

ULONG CActiveXFrameWnd::AddRef() { return ++m_dwRef; }

ULONG CActiveXFrameWnd::Release() {
  // The count is kept in a local because the member is gone after `delete this`.
  const ULONG left = --m_dwRef;
  if (left == 0) delete this;
  return left;
}

HRESULT CActiveXFrameWnd::GetWindow(HWND* window) {
  if (window == nullptr) return E_POINTER;
  *window = nullptr;
  CDuiActiveX* owner = m_pOwner;
  // The owner may already be gone while a control still holds this frame; the caller then gets a
  // null window with the error.
  if (owner == nullptr) return E_UNEXPECTED;
  *window = owner->GetDialogWnd();
  return S_OK;
}

HRESULT CActiveXFrameWnd::ContextSensitiveHelp(BOOL) { return S_OK; }
HRESULT CActiveXFrameWnd::GetBorder(LPRECT) { return S_OK; }
// Refusing space tells the control that it cannot dock toolbars in this frame.
HRESULT CActiveXFrameWnd::RequestBorderSpace(LPCBORDERWIDTHS) { return INPLACE_E_NOTOOLSPACE; }
HRESULT CActiveXFrameWnd::SetBorderSpace(LPCBORDERWIDTHS) { return S_OK; }

HRESULT CActiveXFrameWnd::SetActiveObject(IOleInPlaceActiveObject* active, LPCOLESTR) {
  // The new reference is taken before the old one is dropped: if the same object is passed again
  // with a count of 1, it goes 1, 2, 1 and never reaches 0.
  if (active != nullptr) active->AddRef();
  if (m_pActiveObject != nullptr) m_pActiveObject->Release();
  m_pActiveObject = active;
  return S_OK;
}

HRESULT CActiveXFrameWnd::InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) { return S_OK; }
HRESULT CActiveXFrameWnd::SetMenu(HMENU, HOLEMENU, HWND) { return S_OK; }
HRESULT CActiveXFrameWnd::RemoveMenus(HMENU) { return S_OK; }
HRESULT CActiveXFrameWnd::SetStatusText(LPCOLESTR) { return S_OK; }
HRESULT CActiveXFrameWnd::EnableModeless(BOOL) { return S_OK; }
// S_FALSE reports the keystroke as not used, so the caller goes on handling it.
HRESULT CActiveXFrameWnd::TranslateAccelerator(LPMSG, WORD) { return S_FALSE; }

// ---- enumerator ----

CActiveXEnum::CActiveXEnum(IUnknown* object) : m_pUnk(object) {
  // A null object is allowed and gives an empty enumeration.
  if (m_pUnk != nullptr) m_pUnk->AddRef();
}

CActiveXEnum::~CActiveXEnum() {
  if (m_pUnk != nullptr) m_pUnk->Release();
}

HRESULT CActiveXEnum::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (!AnyOf(riid, {&IID_IUnknown, &IID_IEnumUnknown})) return E_NOINTERFACE;
  *ppv = static_cast<IEnumUnknown*>(this);
  AddRef();
  return S_OK;
}

ULONG CActiveXEnum::AddRef() { return ++m_dwRef; }

ULONG CActiveXEnum::Release() {
  const ULONG left = --m_dwRef;
  if (left == 0) delete this;
  return left;
}

HRESULT CActiveXEnum::Next(ULONG count, IUnknown** objects, ULONG* fetched) {
  if (fetched != nullptr) *fetched = 0;
  if (objects == nullptr) return E_POINTER;
  if (count == 0) return S_OK;
  objects[0] = nullptr;
  if (m_iPos > 0 || m_pUnk == nullptr) return S_FALSE;
  ++m_iPos;
  objects[0] = m_pUnk;
  m_pUnk->AddRef();
  if (fetched != nullptr) *fetched = 1;
  // S_OK means the full number was delivered. On a fresh enumerator Next(1) gives S_OK, while
  // Next(3) gives one object, a fetched count of 1 and S_FALSE.
  return count == 1 ? S_OK : S_FALSE;
}

HRESULT CActiveXEnum::Skip(ULONG count) {
  m_iPos += count;
  return S_OK;
}

HRESULT CActiveXEnum::Reset() {
  m_iPos = 0;
  return S_OK;
}

HRESULT CActiveXEnum::Clone(IEnumUnknown** copy) {
  if (copy != nullptr) *copy = nullptr;
  return E_NOTIMPL;
}

// ---- external object ----

CActiveXCommandHandler::CActiveXCommandHandler() = default;

CActiveXCommandHandler::~CActiveXCommandHandler() { SysFreeString(m_bstrName); }

HRESULT CActiveXCommandHandler::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (!IsEqualIID(riid, IID_IDispatch)) return E_NOINTERFACE;
  *ppv = static_cast<IDispatch*>(this);
  AddRef();
  return S_OK;
}

ULONG CActiveXCommandHandler::AddRef() { return ++m_dwRef; }

ULONG CActiveXCommandHandler::Release() {
  // Decide on the value this decrement returned, not on a second read: another thread may release
  // the last reference in between.
  const ULONG left = --m_dwRef;
  if (left == 0) delete this;
  return left;
}

HRESULT CActiveXCommandHandler::GetTypeInfoCount(UINT* count) {
  if (count == nullptr) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT CActiveXCommandHandler::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info != nullptr) *info = nullptr;
  return E_NOTIMPL;
}

HRESULT CActiveXCommandHandler::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  if (ids == nullptr || (count > 0 && names == nullptr)) return E_INVALIDARG;
  for (UINT i = 0; i < count; ++i) ids[i] = 1;
  if (count > 0 && names[0] != m_pLastNamePointer) {
    // SysFreeString accepts null, so the first name needs no special case.
    SysFreeString(m_bstrName);
    m_bstrName = SysAllocString(names[0]);
    m_pLastNamePointer = names[0];
  }
  return S_OK;
}

HRESULT CActiveXCommandHandler::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                                       UINT*) {
  // An empty variant gives the calling script a defined return value to read.
  if (result != nullptr) VariantInit(result);
  return S_OK;
}
