// The skinned dialog's one tooltip: a tooltip window (CToolTipCtrl) owned
// by the dialog with one tool (id 1), the tip of one control at a time over
// the rectangle it belongs to. Controls reach it through the dialog
// (CControlBase::SetTooltip, IDuiDialogSite); the dialog creates it with its
// window and relays the mouse messages the tip watches (when it shows,
// when it goes).
#pragma once

#include "dui/core/dui_weak_ref.h"
#include "platform/base/wintypes.h"
#include "platform/mfc/afxcmn.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/geometry.h"
#include "platform/user/messages.h"

class CControlBase;

class DuiDialogTooltip {
 public:
  // The dialog's window is ready (its build) or gone.
  void Create(HWND dialog);
  void Destroy();
  // WM_MOUSEMOVE, WM_LBUTTONDOWN and WM_LBUTTONUP of the dialog's window.
  void RelayEvent(const MSG& msg);

  // Takes the current tip down; a non-empty text then becomes the tip of
  // `rect` for `owner` (may be null). The widest line is the owner's width
  // when asked, and `width` when it is above 0.
  void Show(CControlBase* owner, const CString& text, const CRect& rect, BOOL useOwnerWidth, int width);
  void Clear();
  // A control went away: a tip it owned goes with it.
  void ForgetGoneOwner();

  // The id of the control whose tip was last asked for; controls compare it
  // to their own so that a tip is not set again on every mouse move.
  int GetOwnerId() const { return m_nOwnerId; }
  void SetOwnerId(int id) { m_nOwnerId = id; }

  BOOL IsActive() const { return m_bActive; }
  // What the tooltip window holds: the tool's text and rectangle (empty
  // without a tool) and the widest line (0 when none was set).
  CString GetText() const;
  CRect GetRect() const;
  int GetMaxWidth() const;
  HWND GetSafeHwnd() const { return m_tip.GetSafeHwnd(); }

 private:
  static constexpr UINT_PTR kToolId = 1;

  CWnd* Dialog() const { return CWnd::FromHandle(m_hDialog); }

  HWND m_hDialog = nullptr;
  CToolTipCtrl m_tip;
  BOOL m_bActive = FALSE;
  int m_nOwnerId = 0;
  DuiWeakRef<CControlBase> m_owner;
  bool m_bHasOwner = false;
};
