// Small COM objects the ActiveX site hands out: the in-place frame
// (GetWindowContext), the enumerator of the container's one object
// (EnumObjects) and the page's external object (GetExternal). Each starts
// with one reference, held by the caller that receives it.
#pragma once

#include <atomic>

#include "dui/core/dui_weak_ref.h"
#include "platform/com/ole.h"

class CDuiActiveX;

// IOleInPlaceFrame of the dialog window. Keeps the active object the
// control names (one reference, let go when replaced or with the frame).
class CActiveXFrameWnd : public IOleInPlaceFrame {
 public:
  explicit CActiveXFrameWnd(CDuiActiveX* owner);
  virtual ~CActiveXFrameWnd();

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetWindow(HWND* window) override;
  HRESULT ContextSensitiveHelp(BOOL enterMode) override;
  HRESULT GetBorder(LPRECT border) override;
  HRESULT RequestBorderSpace(LPCBORDERWIDTHS widths) override;
  HRESULT SetBorderSpace(LPCBORDERWIDTHS widths) override;
  HRESULT SetActiveObject(IOleInPlaceActiveObject* active, LPCOLESTR name) override;
  HRESULT InsertMenus(HMENU shared, LPOLEMENUGROUPWIDTHS widths) override;
  HRESULT SetMenu(HMENU shared, HOLEMENU olemenu, HWND activeObject) override;
  HRESULT RemoveMenus(HMENU shared) override;
  HRESULT SetStatusText(LPCOLESTR text) override;
  HRESULT EnableModeless(BOOL enable) override;
  HRESULT TranslateAccelerator(LPMSG msg, WORD id) override;

  IOleInPlaceActiveObject* GetActiveObject() const { return m_pActiveObject; }

 private:
  ULONG m_dwRef = 1;
  DuiWeakRef<CDuiActiveX> m_pOwner;
  IOleInPlaceActiveObject* m_pActiveObject = nullptr;
};

// Hands out the one object it was made over once, then reports the end.
class CActiveXEnum : public IEnumUnknown {
 public:
  explicit CActiveXEnum(IUnknown* object);
  virtual ~CActiveXEnum();

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT Next(ULONG count, IUnknown** objects, ULONG* fetched) override;
  HRESULT Skip(ULONG count) override;
  HRESULT Reset() override;
  HRESULT Clone(IEnumUnknown** copy) override;

 private:
  ULONG m_dwRef = 1;
  ULONG m_iPos = 0;
  IUnknown* m_pUnk;
};

// The page's external object: every name is dispatch id 1 and every call
// succeeds and does nothing, so page scripts calling the host never fail.
// It offers no type information. The count is interlocked (pages may
// release it from the engine's threads).
class CActiveXCommandHandler : public IDispatch {
 public:
  CActiveXCommandHandler();
  virtual ~CActiveXCommandHandler();

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
  HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* exception, UINT* argError) override;

  // The last name asked for (empty before the first).
  BSTR GetLastName() const { return m_bstrName; }

 private:
  std::atomic<ULONG> m_dwRef{1};
  LPOLESTR m_pLastNamePointer = nullptr;
  BSTR m_bstrName = nullptr;
};
