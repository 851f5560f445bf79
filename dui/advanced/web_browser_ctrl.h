// "webbrowser" (CDuiWebBrowserCtrl): the platform's web browser control
// (CLSID_WebBrowser, whatever "clsid" says) hosted on CDuiActiveX, created
// at its first layout unless "clsid" or "delaycreate" creates it earlier.
// Its site, CWebBrowserCtrl, is also the sink of the browser's
// DWebBrowserEvents2, advised once the object is active in place and
// unadvised by ReleaseControl.
//
// Events: with the "duimsg" word "invoke" every event goes to the parent
// as a control message whose number is the event's dispatch id (250
// BeforeNavigate2, 252 NavigateComplete2, 259 DocumentComplete, ...), wParam
// the DISPPARAMS pointer and lParam the result VARIANT pointer; the parent
// reads (and may set) the arguments itself. Without it the known events are
// answered S_OK and nothing reaches the parent. FileDownload is always
// cancelled: the host never runs downloads.
//
// UI thread only.
#pragma once

#include "dui/advanced/activex_control.h"
#include "dui/advanced/activex_site.h"

class CDuiWebBrowserCtrl : public CDuiActiveX {
 public:
  CDuiWebBrowserCtrl(HWND hWnd, CDuiObject* parent);
  ~CDuiWebBrowserCtrl() override;
  static LPCWSTR GetClassNameStatic() { return u"webbrowser"; }
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  LPCWSTR GetBaseClassName() override;
  // The CDuiActiveX attributes; a failure of any kind is E_FAIL.
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  // The words of CControlBase, then "invoke".
  BOOL AddDuiMsgEvent(const CString& word) override;

  void SetDefaultClsid() override;
  CActiveXCtrl* CreateSite() override;
  void OnSiteActivated() override;
  // -1 without a browser. A url that begins with "file://" loses the
  // scheme, and a rest without ":" gets the program folder in front; the
  // result is the browser's Navigate result.
  int Navigate(const CString& url) override;

  // A browser event from the site.
  HRESULT OnInvokeEvent(DISPID id, DISPPARAMS* params, VARIANT* result);

  BOOL IsInvoke() const { return m_bInvoke; }

 private:
  BOOL m_bInvoke = FALSE;
};

// The url "webbrowser" gives its browser (see Navigate above).
CString WebBrowserNavigationUrl(const CString& url);

class CWebBrowserCtrl : public CActiveXCtrl, public IDispatch {
 public:
  CWebBrowserCtrl() = default;

  // The CActiveXCtrl interfaces, then IDispatch and DIID_DWebBrowserEvents2.
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override { return CActiveXCtrl::AddRef(); }
  ULONG Release() override { return CActiveXCtrl::Release(); }

  // DWebBrowserEvents2: events go to the owner (S_OK with no effect once
  // it let go); no type information, no names.
  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
  HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* exception, UINT* argError) override;
};
