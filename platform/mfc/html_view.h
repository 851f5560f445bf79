// CHtmlView: a window that shows web pages. The page lives in the browser
// window, a child of the view's window filling its client area, drawn from
// the platform's web engine (platform/web/web_view.h) and fed the child's
// mouse and keyboard input. The browser's events reach the virtual On*
// operations below on the UI thread, while the thread pumps messages.
//
// Differences from MFC that callers see: the view derives from CWnd (no
// document/view frame), and it does not delete itself when its window is
// destroyed; whoever made it deletes it. Downloads never run: a response
// the engine would save is cancelled. Without a display the windows exist
// but stay empty, and the creation is logged.
#pragma once

#include "platform/com/unknown.h"
#include "platform/mfc/collections.h"
#include "platform/mfc/wnd.h"

struct IPlatformWebView;
struct CCreateContext;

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
  // The browser window (null before Create).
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
  class BrowserWnd;
  class EventSink;
  friend class BrowserWnd;
  friend class EventSink;

  LRESULT BrowserMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  void PaintBrowser(HWND hwnd);
  void ReleaseBrowser();

  IPlatformWebView* m_pBrowser = nullptr;
  BrowserWnd* m_pBrowserWnd = nullptr;
  EventSink* m_pEvents = nullptr;
  CCreateContext* m_pContext = nullptr;  // kept, never read
  BOOL m_bBusy = FALSE;
  // The back buffer the page is copied into before it goes to the window.
  HDC m_hBufferDC = nullptr;
  HBITMAP m_hBuffer = nullptr;
  void* m_pBufferBits = nullptr;
  int m_nBufferWidth = 0;
  int m_nBufferHeight = 0;
};
