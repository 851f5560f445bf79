// The web browser control as the program hosts it: IWebBrowser2 (the calls
// the program makes, in Windows order among themselves), the dispatch ids
// of its DWebBrowserEvents2 events, and IDocHostUIHandler, through which the
// browser asks its site about context menus, scroll bars and the page's
// external object. The browser itself is the platform's web module
// (CLSID_WebBrowser, ProgID "Shell.Explorer.2"; see class_table.h).
#pragma once

#include "platform/com/ole.h"

extern const CLSID CLSID_WebBrowser;
extern const IID IID_IWebBrowser2;
extern const IID DIID_DWebBrowserEvents2;
extern const IID IID_IDocHostUIHandler;

// IWebBrowser2::Navigate flags (the VARIANT Flags argument, VT_I4).
#define navOpenInNewWindow 0x1
#define navNoHistory 0x2
#define navNoReadFromCache 0x4
#define navNoWriteToCache 0x8

enum READYSTATE : LONG {
  READYSTATE_UNINITIALIZED = 0,
  READYSTATE_LOADING = 1,
  READYSTATE_LOADED = 2,
  READYSTATE_INTERACTIVE = 3,
  READYSTATE_COMPLETE = 4,
};

struct IWebBrowser2 : IDispatch {
  virtual HRESULT GoBack() = 0;
  virtual HRESULT GoForward() = 0;
  virtual HRESULT GoHome() = 0;
  // URL: the address. Flags, TargetFrameName, PostData and Headers may be
  // null or VT_EMPTY.
  virtual HRESULT Navigate(BSTR URL, VARIANT* Flags, VARIANT* TargetFrameName, VARIANT* PostData,
                           VARIANT* Headers) = 0;
  virtual HRESULT Refresh() = 0;
  virtual HRESULT Stop() = 0;
  virtual HRESULT get_LocationName(BSTR* LocationName) = 0;
  virtual HRESULT get_LocationURL(BSTR* LocationURL) = 0;
  virtual HRESULT get_Busy(VARIANT_BOOL* pBool) = 0;
  // URL: a VT_BSTR variant; the other arguments as for Navigate.
  virtual HRESULT Navigate2(VARIANT* URL, VARIANT* Flags, VARIANT* TargetFrameName, VARIANT* PostData,
                            VARIANT* Headers) = 0;
  virtual HRESULT get_ReadyState(READYSTATE* plReadyState) = 0;

 protected:
  ~IWebBrowser2() = default;
};

// DWebBrowserEvents2 is a dispatch interface: the browser calls the sink's
// IDispatch::Invoke with these ids. Arguments arrive in DISPPARAMS in
// reverse order (rgvarg[0] is the last one).
//   BeforeNavigate2(pDisp, URL, Flags, TargetFrameName, PostData, Headers,
//                   Cancel: VT_BYREF|VT_BOOL)
//     Headers: "Referer: <address>\r\n" when the engine names the document
//     that asked for the navigation (an address or an origin), else empty.
//   NavigateComplete2(pDisp, URL)     DocumentComplete(pDisp, URL)
//   TitleChange(Text: VT_BSTR)        StatusTextChange(Text: VT_BSTR)
//   FileDownload(ActiveDocument: VT_BOOL, Cancel: VT_BYREF|VT_BOOL)
//   DownloadBegin()  DownloadComplete()
//   WindowClosing(IsChildWindow: VT_BOOL, Cancel: VT_BYREF|VT_BOOL)
#define DISPID_STATUSTEXTCHANGE 102
#define DISPID_DOWNLOADCOMPLETE 104
#define DISPID_COMMANDSTATECHANGE 105
#define DISPID_DOWNLOADBEGIN 106
#define DISPID_PROGRESSCHANGE 108
#define DISPID_PROPERTYCHANGE 112
#define DISPID_TITLECHANGE 113
#define DISPID_BEFORENAVIGATE2 250
#define DISPID_NEWWINDOW2 251
#define DISPID_NAVIGATECOMPLETE2 252
#define DISPID_ONQUIT 253
#define DISPID_DOCUMENTCOMPLETE 259
#define DISPID_WINDOWCLOSING 263
#define DISPID_FILEDOWNLOAD 270
#define DISPID_NAVIGATEERROR 271
#define DISPID_NEWWINDOW3 273

// ---- document host --------------------------------------------------------------
struct IOleCommandTarget;

// IDocHostUIHandler::GetHostInfo.
#define DOCHOSTUIFLAG_DIALOG 0x00000001u
#define DOCHOSTUIFLAG_DISABLE_HELP_MENU 0x00000002u
#define DOCHOSTUIFLAG_NO3DBORDER 0x00000004u
#define DOCHOSTUIFLAG_SCROLL_NO 0x00000008u
#define DOCHOSTUIDBLCLK_DEFAULT 0u
#define DOCHOSTUIDBLCLK_SHOWPROPERTIES 1u
#define DOCHOSTUIDBLCLK_SHOWCODE 2u

// IDocHostUIHandler::ShowContextMenu dwID.
#define CONTEXT_MENU_DEFAULT 0
#define CONTEXT_MENU_IMAGE 1
#define CONTEXT_MENU_CONTROL 2
#define CONTEXT_MENU_TABLE 3
#define CONTEXT_MENU_TEXTSELECT 4
#define CONTEXT_MENU_ANCHOR 5

struct DOCHOSTUIINFO {
  ULONG cbSize;
  DWORD dwFlags;
  DWORD dwDoubleClick;
  OLECHAR* pchHostCss;
  OLECHAR* pchHostNS;
};

struct IDocHostUIHandler : IUnknown {
  // S_OK: the host handled it (no menu from the browser); S_FALSE: the
  // browser shows its own.
  virtual HRESULT ShowContextMenu(DWORD dwID, POINT* ppt, IUnknown* pcmdtReserved, IDispatch* pdispReserved) = 0;
  virtual HRESULT GetHostInfo(DOCHOSTUIINFO* pInfo) = 0;
  virtual HRESULT ShowUI(DWORD dwID, IOleInPlaceActiveObject* pActiveObject, IOleCommandTarget* pCommandTarget,
                         IOleInPlaceFrame* pFrame, IOleInPlaceUIWindow* pDoc) = 0;
  virtual HRESULT HideUI() = 0;
  virtual HRESULT UpdateUI() = 0;
  virtual HRESULT EnableModeless(BOOL fEnable) = 0;
  virtual HRESULT OnDocWindowActivate(BOOL fActivate) = 0;
  virtual HRESULT OnFrameWindowActivate(BOOL fActivate) = 0;
  virtual HRESULT ResizeBorder(LPCRECT prcBorder, IOleInPlaceUIWindow* pUIWindow, BOOL fRameWindow) = 0;
  // S_OK: the host took the key; S_FALSE: the browser handles it.
  virtual HRESULT TranslateAccelerator(LPMSG lpMsg, const GUID* pguidCmdGroup, DWORD nCmdID) = 0;
  virtual HRESULT GetOptionKeyPath(LPOLESTR* pchKey, DWORD dw) = 0;
  virtual HRESULT GetDropTarget(IDropTarget* pDropTarget, IDropTarget** ppDropTarget) = 0;
  // The object page scripts reach as window.external.
  virtual HRESULT GetExternal(IDispatch** ppDispatch) = 0;
  virtual HRESULT TranslateUrl(DWORD dwTranslate, LPWSTR pchURLIn, LPWSTR* ppchURLOut) = 0;
  virtual HRESULT FilterDataObject(IDataObject* pDO, IDataObject** ppDORet) = 0;

 protected:
  ~IDocHostUIHandler() = default;
};
