// CWindowWnd, the plain window wrapper the ActiveX host builds its child
// window on, and CActiveXWnd, the window a windowed hosted control lives
// in ("ActiveXWnd", a child of the dialog window covering the control).
//
// A CWindowWnd is attached to its window from WM_NCCREATE (the window's
// user data, or the "WndX" property for a super-classed window) to
// WM_NCDESTROY, after which OnFinalMessage runs. UI thread only.
#pragma once

#include "platform/base/wintypes.h"
#include "platform/user/messages.h"

class CActiveXCtrl;

class CWindowWnd {
 public:
  CWindowWnd();
  virtual ~CWindowWnd();

  // Slots, in order.
  virtual void Reserved() {}
  virtual LPCWSTR GetWindowClassName() const { return nullptr; }
  virtual LPCWSTR GetSuperClassName() const { return nullptr; }
  virtual UINT GetClassStyle() const { return 0; }
  virtual LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  virtual void OnFinalMessage(HWND hWnd);
  virtual LRESULT OnMouseActivate(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled);
  virtual LRESULT OnSetFocus(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled);
  virtual LRESULT OnKillFocus(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled);
  virtual LRESULT OnEraseBkgnd(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled);
  virtual LRESULT OnPaint(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled);

  // The window under `parent`; null when its class cannot be registered
  // or the window cannot be made.
  HWND Create(HWND parent, LPCWSTR name, DWORD style, DWORD exStyle, int x, int y, int width, int height,
              HMENU menu = nullptr);
  void Unsubclass();
  HWND GetHWND() const { return m_hWnd; }
  operator HWND() const { return m_hWnd; }

 protected:
  static LRESULT WindowProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
  static LRESULT ControlProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
  bool RegisterWindowClass();
  bool RegisterSuperclass();
  // WM_NCDESTROY: the previous procedure, then detach and OnFinalMessage.
  LRESULT FinalMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool property);

  HWND m_hWnd = nullptr;
  WNDPROC m_OldWndProc;
  bool m_bSubclassed = false;
};

class CActiveXWnd : public CWindowWnd {
 public:
  // The site outlives the window: it destroys and deletes the window
  // before it goes.
  explicit CActiveXWnd(CActiveXCtrl* site) : m_pOwner(site) {}

  LPCWSTR GetWindowClassName() const override { return u"ActiveXWnd"; }
  LRESULT OnMouseActivate(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled) override;
  LRESULT OnSetFocus(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled) override;
  LRESULT OnKillFocus(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled) override;
  LRESULT OnEraseBkgnd(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled) override;
  LRESULT OnPaint(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled) override;

  // DoVerb on the hosted object with the site's client site, this window
  // and the control rectangle.
  void DoVerb(LONG verb);

 private:
  CActiveXCtrl* m_pOwner;
};
