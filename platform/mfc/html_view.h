// CHtmlView: a window that shows web pages through the platform's web
// browser control (CLSID_WebBrowser, the web module), hosted in place: the
// browser window is a child of the view's window filling its client area.
// The browser's events reach the virtual On* operations below on the UI
// thread, while the thread pumps messages; its questions about keys and
// context menus reach OnTranslateAccelerator and OnShowContextMenu.
//
// Differences from MFC that callers see: the view derives from CWnd (no
// document/view frame), and it does not delete itself when its window is
// destroyed; whoever made it deletes it. Downloads never run: every
// FileDownload is cancelled. Without a display (or without COM initialised
// on the thread) the view's window exists but stays empty, and the creation
// is logged.
#pragma once

#include "platform/com/unknown.h"
#include "platform/mfc/collections.h"
#include "platform/mfc/wnd.h"

struct CCreateContext;
struct IOleObject;
struct IWebBrowser2;
struct IConnectionPoint;
struct DISPPARAMS;
class CHtmlViewSite;

class CHtmlView : public CWnd {
 public:
  CHtmlView();
  ~CHtmlView() override;

  // The class name is the caller's; the view's window takes a class of its
  // own so that it can host the browser window.
  virtual BOOL Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                      CCreateContext* context = nullptr);
  BOOL DestroyWindow() override;

  void Navigate(LPCWSTR url, DWORD flags = 0, LPCWSTR targetFrameName = nullptr, LPCWSTR headers = nullptr,
                LPVOID postedData = nullptr, DWORD postedLength = 0);
  void Navigate2(LPCWSTR url, DWORD flags = 0, LPCWSTR targetFrameName = nullptr, LPCWSTR headers = nullptr,
                 LPVOID postedData = nullptr, DWORD postedLength = 0);
  void Stop();
  void Refresh();
  void GoBack();
  void GoForward();
  CString GetLocationURL() const;
  CString GetLocationName() const;
  // True between the start of a load and its end.
  BOOL GetBusy() const { return m_bBusy; }
  // The browser window (null before the browser is active in place).
  CWnd* GetBrowserWnd() const;

  // ---- browser events ----
  // Before every navigation (links, scripts, Navigate); *cancel = TRUE stops it.
  virtual void OnBeforeNavigate2(LPCWSTR url, DWORD flags, LPCWSTR targetFrameName, CByteArray& postedData,
                                 LPCWSTR headers, BOOL* cancel);
  virtual void OnNavigateComplete2(LPCWSTR url);
  virtual void OnDocumentComplete(LPCWSTR url);
  virtual void OnNavigateError(LPCWSTR url, LPCWSTR frame, DWORD statusCode, BOOL* cancel);
  virtual void OnTitleChange(LPCWSTR text);
  virtual void OnDownloadBegin();
  virtual void OnDownloadComplete();
  // The page asked to close its window (window.close). *cancel = TRUE
  // keeps the page; otherwise the browser window goes and the view stays
  // empty.
  virtual void OnWindowClosing(BOOL isChildWindow, BOOL* cancel);
  // A key message for the page: S_OK takes it (the page never sees it),
  // S_FALSE lets the page have it.
  virtual HRESULT OnTranslateAccelerator(LPMSG msg, const GUID* commandGroup, DWORD commandId);
  // The page asks for its context menu at `point` (screen): S_OK when the
  // host handled it (no menu from the page), S_FALSE to let the page show it.
  virtual HRESULT OnShowContextMenu(DWORD id, LPPOINT point, IUnknown* commandTarget, IUnknown* object);

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // Keeps the browser window over the client area.
  virtual void OnSize(UINT type, int cx, int cy);

 private:
  friend class CHtmlViewSite;

  bool CreateBrowser();
  void ReleaseBrowser();
  // From the site: one DWebBrowserEvents2 event; the browser left its
  // place (its window is gone).
  void OnBrowserEvent(DISPID id, DISPPARAMS* params);
  void OnBrowserDeactivated();

  IOleObject* m_pBrowser = nullptr;
  IWebBrowser2* m_pWebBrowser = nullptr;
  IConnectionPoint* m_pEventPoint = nullptr;
  DWORD m_dwEventCookie = 0;
  CHtmlViewSite* m_pSite = nullptr;
  // The browser's window, attached (not subclassed) while it exists.
  CWnd m_wndBrowser;
  CCreateContext* m_pContext = nullptr;  // kept, never read
  BOOL m_bBusy = FALSE;
};
