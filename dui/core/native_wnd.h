// "nativewnd" (CDuiNativeWnd): a control that stands for a real child
// window inside a skinned window. It keeps the window in the control's
// rectangle, shows and hides it with the control, hands it Enter and
// Escape (which the dialog's key routing would otherwise consume) and
// destroys it with the control. A subclass creates its window in OnInit
// and hands it over with AttachWindow; one whose window belongs to another
// module sets the external-owner flag, and the window is then closed with
// WM_CLOSE instead of destroyed.
//
// Until a window is attached, the control ignores rectangles, visibility
// and keys; once attached, the control's window handle is the hosted one.
//
// Lifetime. The hosted window may go before the control (its parent window
// destroyed, the other module closing its view), and another module's
// object may go with it. So the control keeps the window's handle beside
// the object and checks it with IsWindow before every use; it works the
// window through the handle alone, and lets go of another module's object
// as soon as its window is gone (handles are never reused). An object of
// its own it still deletes.
#pragma once

#include "dui/core/control_base.h"
#include "platform/mfc/wnd.h"

class CDuiNativeWnd : public CControlBase {
 public:
  CDuiNativeWnd(HWND hWnd, CDuiObject* parent);
  ~CDuiNativeWnd() override;
  static LPCWSTR GetClassNameStatic() { return u"nativewnd"; }
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  void DrawControl(CDC& dc, CRect rcUpdate) override;
  void SetControlRect(const CRect& rect) override;
  void SetControlWndVisible(BOOL visible) override;
  BOOL OnControlKeyDown(UINT key, UINT repeat, UINT modifier) override;

  // The hosted object; null once another module's window is gone.
  CWnd* GetNativeWnd() const;
  CDlgBase* GetParentDialogWnd() { return GetParentDialog(TRUE); }
  // Takes `wnd` (owned unless the external-owner flag is set) after the
  // current window went. False, keeping nothing, for a null object or one
  // whose window does not exist (any more).
  BOOL AttachWindow(CWnd* wnd);
  void DestroyNativeWnd();

  const CString& GetTitle() const { return m_strTitle; }
  BOOL GetDelayCreate() const { return m_bDelayCreate; }
  BOOL GetPositionApplied() const { return m_bPositionApplied; }
  void SetPositionApplied(BOOL applied) { m_bPositionApplied = applied; }
  BOOL IsExternalOwner() const { return m_bExternalOwner; }

 protected:
  // The hosted window's handle while it is alive, else null; another
  // module's object is dropped with it.
  HWND LiveNativeHwnd();

  // Read it through GetNativeWnd: another module's object may be gone.
  CWnd* m_pNativeWnd = nullptr;
  HWND m_hNativeWnd = nullptr;  // the hosted window, kept beside the object
  BYTE m_bPositionApplied = 0;
  CString m_strTitle;
  BYTE m_bDelayCreate = 0;
  BYTE m_bExternalOwner = 0;
};
