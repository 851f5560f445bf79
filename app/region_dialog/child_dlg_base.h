// CChildDlgBase: the control layer of a region dialog with "child_dlg" on.
// It is built from the region dialog's document and lies exactly over it
// as a layered window whose colour key RGB(0, 255, 0) lets the region
// dialog's rounded, blended pixels show wherever no control draws. Only a
// CRgnDlgBase makes one.
//
// Its end commands (OK 1, cancel 2, close 2, yes 6, no 7) are posted to the
// region dialog, which ends; without a region dialog they go nowhere.
#pragma once

#include "app/dialog/tq_dlg.h"

class CRgnDlgBase;

class CChildDlgBase : public CTQDlg {
 public:
  // The colour the child fills before drawing its controls: the layered
  // window's colour key.
  static constexpr COLORREF kColorKey = RGB(0, 255, 0);

  CChildDlgBase(UINT templateId, CWnd* parent, BOOL activate);
  ~CChildDlgBase() override;

  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void DoOK() override;
  void DoCancel() override;
  void DoClose() override;
  void DoYes() override;
  void DoNo() override;
  // Dialogs opened from the child are owned by its region dialog.
  HWND GetSystemHostWindow() override;

  void SetOwnerDialog(CRgnDlgBase* owner);
  CRgnDlgBase* GetOwnerDialog() const;

 private:
  LRESULT OnPaintColorKeyed();
  void PostToOwner(WPARAM code);

  DuiWeakRef<CRgnDlgBase> m_pOwner;
  COLORREF m_crKey = kColorKey;
};
