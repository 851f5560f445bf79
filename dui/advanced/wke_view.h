// "wkeview" (CDuiWkeView): a web page of the platform's web engine in a host
// window of its own (class "class::wkeWebView") at the control's rectangle.
// The page is painted into a back buffer (CRenderGDI) and copied to the
// host window; the host window's mouse, keyboard, IME and focus messages go
// to the page, and the page's events go to the parent as message 14:
//
//   wParam 0x64 URL changed      lParam the URL (wide text, during the call)
//          0x65 title changed    lParam the title
//          0x66 document ready   lParam the document's URL
//          0x67 loading finished lParam a LoadingFinishInfo made with malloc;
//                                the receiver frees it
//          0x68 navigation       lParam the target URL; never blocked
//
// A handler may delete the control in any of them: the page the engine is
// calling outlives its view until the engine's next turn, and a load that
// raises them at once repaints only a control that is still there.
//
// The engine starts with the first view and stops at framework shutdown
// through the release of the "wkeview" factory entry (web_controls.h).
// Without a display the control stays empty and says so once in the log.
#pragma once

#include <functional>

#include "dui/core/control_base.h"

struct IPlatformWebView;

// The loading-finished record (message 14, wParam 0x67).
struct LoadingFinishInfo {
  const WCHAR* url;
  int result;  // WebLoadResult: 0 succeeded, 1 failed, 2 cancelled
  const WCHAR* failureReason;
};

// The back buffer: one 32-bit top-down DIB of the host window's size.
class CRenderGDI {
 public:
  CRenderGDI() = default;
  virtual void Init(HWND window);
  virtual ~CRenderGDI();
  virtual void Resize(int width, int height);
  // Copies the page to the host window when the engine says it changed.
  virtual void Render(IPlatformWebView* view);

  CRenderGDI(const CRenderGDI&) = delete;
  CRenderGDI& operator=(const CRenderGDI&) = delete;

 private:
  HWND m_hWnd = nullptr;
  HBITMAP m_hBitmap = nullptr;
  HDC m_hDC = nullptr;
  int m_nWidth = 0;
  int m_nHeight = 0;
  void* m_pPixels = nullptr;
};

// The character a key-down types, from the platform's keyboard translation
// with the given key state (256 bytes as GetKeyboardState fills them); 0 for
// keys that type nothing (arrows, Home, End, Page keys, Insert, Delete,
// Shift and the like).
UINT WkeKeyCharacter(UINT virtualKey, const BYTE* keyState);

class CDuiWkeView : public CControlBase {
 public:
  // Message 14's notifications.
  static constexpr UINT kMessage = 14;
  static constexpr WPARAM kUrlChanged = 0x64;
  static constexpr WPARAM kTitleChanged = 0x65;
  static constexpr WPARAM kDocumentReady = 0x66;
  static constexpr WPARAM kLoadingFinished = 0x67;
  static constexpr WPARAM kNavigation = 0x68;

  CDuiWkeView(HWND hWnd, CDuiObject* parent);
  ~CDuiWkeView() override;
  static LPCWSTR GetClassNameStatic() { return u"wkeview"; }
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  void DrawControl(CDC& dc, CRect rcUpdate) override;
  void SetControlRect(const CRect& rect) override;
  void SetControlWndVisible(BOOL visible) override;
  BOOL OnControlKeyDown(UINT key, UINT repeat, UINT modifier) override;
  BOOL OnControlTimer() override;

  virtual BOOL Navigate(const CString& url);
  virtual BOOL LoadHTML(const CString& html);
  virtual BOOL LoadFile(const CString& path);
  virtual BOOL StopLoading();
  virtual BOOL CanGoBack();
  virtual BOOL GoBack();
  virtual BOOL CanGoForward();
  virtual BOOL GoForward();
  virtual BOOL Reload();
  virtual LRESULT HandleWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  BOOL IsReady() const { return m_bReady; }
  const CString& GetUrl() const { return m_strUrl; }
  IPlatformWebView* GetView() const { return m_pView; }

 private:
  class Events;
  friend class Events;

  BOOL CreateView();
  // A load or a stop may raise the page's URL, title and navigation events
  // at once, and their handler may delete this control: `load` runs on the
  // view, and the page is repainted only when the control is still there.
  BOOL LoadAndRender(const std::function<void(IPlatformWebView&)>& load);
  void ReleaseView();
  void DestroyHostWindow();
  LRESULT TranslateKeyDown(HWND hwnd, WPARAM key, LPARAM lParam);
  void Render();
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  BYTE m_bReady = 0;
  BYTE m_bCreating = 0;
  BYTE m_bDelayCreate = 0;
  BYTE m_bTransparent = 0;
  // The engine could not make a view (no display): not tried again.
  BYTE m_bCreateFailed = 0;
  IPlatformWebView* m_pView = nullptr;
  Events* m_pEvents = nullptr;
  CRenderGDI m_render;
  CString m_strUrl;
  CString m_strHtml;
};
