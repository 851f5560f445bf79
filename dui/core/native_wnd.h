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

  CWnd* GetNativeWnd() const { return m_pNativeWnd; }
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
  CWnd* m_pNativeWnd = nullptr;
  BYTE m_bPositionApplied = 0;
  CString m_strTitle;
  BYTE m_bDelayCreate = 0;
  BYTE m_bExternalOwner = 0;
};
