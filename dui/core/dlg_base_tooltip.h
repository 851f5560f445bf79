// The skinned dialog's one tooltip: the tip of one control at a time, its
// text, the rectangle it belongs to and its widest line. Controls reach it
// through the dialog (CControlBase::SetTooltip, IDuiDialogSite); the dialog
// creates it with its window and hands it the mouse messages a tooltip
// window watches. This is the one place that would own a native tooltip
// window: today the tip is kept as state only, which the tests read back.
#pragma once

#include "dui/core/dui_weak_ref.h"
#include "platform/base/wintypes.h"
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

  // Takes the current tip down; a non-empty text then shows `text` over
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
  const CString& GetText() const { return m_strText; }
  const CRect& GetRect() const { return m_rc; }
  int GetMaxWidth() const { return m_nMaxWidth; }

 private:
  HWND m_hDialog = nullptr;
  CString m_strText;
  CRect m_rc;
  int m_nMaxWidth = 0;
  BOOL m_bActive = FALSE;
  int m_nOwnerId = 0;
  DuiWeakRef<CControlBase> m_owner;
  bool m_bHasOwner = false;
};
