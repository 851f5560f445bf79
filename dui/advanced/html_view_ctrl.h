// "htmlviewctrl" (CDuiHtmlViewCtrl): a web page shown by an HTML view
// (CHtmlWebView, a CHtmlView) as the native window of the control. The view
// blocks refresh, open, print and new-window keys and turns the page
// commands of trusted pages and frames (html_view_commands.h) into
// messages to the handler of the control's parent object:
//
//   OnDuiMessage(0, action, 0, 0, values)
//
// where values points to a std::vector<std::string> that lives during the
// call, except for "tp.online.service", whose lParam is a std::string made
// with new that the receiver takes over (and that the control frees when
// the parent has no handler).
//
// The control does not navigate by itself: whoever holds the view window
// loads pages through the view's navigation operations.
#pragma once

#include "dui/core/native_wnd.h"
#include "platform/mfc/cdc.h"
#include "platform/mfc/html_view.h"

class CHtmlWebView : public CHtmlView {
 public:
  CHtmlWebView() = default;

  BOOL Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
              CCreateContext* context = nullptr) override;
  void PreSubclassWindow() override;
  void SetOwner(CDuiObject* owner) { m_owner = owner; }
  CDuiObject* GetOwnerObject() const { return m_owner.Get(); }

  void OnBeforeNavigate2(LPCWSTR url, DWORD flags, LPCWSTR targetFrameName, CByteArray& postedData, LPCWSTR headers,
                         BOOL* cancel) override;
  HRESULT OnTranslateAccelerator(LPMSG msg, const GUID* commandGroup, DWORD commandId) override;
  // A page can never close the view: a top-level close is cancelled.
  void OnWindowClosing(BOOL isChildWindow, BOOL* cancel) override;

 protected:
  void OnSize(UINT type, int cx, int cy) override;

 private:
  DuiWeakRef<CDuiObject> m_owner;
  CCreateContext* m_pContext = nullptr;  // kept, never read
};

class CDuiHtmlViewCtrl : public CDuiNativeWnd {
 public:
  static constexpr int kFontHeight = 18;
  static constexpr const char16_t* kFontFace = u"微軟正黑體";

  CDuiHtmlViewCtrl(HWND hWnd, CDuiObject* parent);
  ~CDuiHtmlViewCtrl() override;
  static LPCWSTR GetClassNameStatic() { return u"htmlviewctrl"; }
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  BOOL OnInit() override;

  CHtmlWebView* GetHtmlView() const { return dynamic_cast<CHtmlWebView*>(m_pNativeWnd); }

 private:
  CFont m_font;
  DuiWeakRef<CDuiObject> m_parentObject;
};
