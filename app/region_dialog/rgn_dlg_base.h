// CRgnDlgBase: the skinned dialog of an "rgn_dlg" document. It is a
// borderless layered window that shows its pixels through
// UpdateLayeredWindow with per-pixel alpha, its corners rounded by an
// anti-aliased coverage mask ("roundcorner"). Its whole area is client area
// and answers HTCLIENT.
//
// With "child_dlg" on it makes a CChildDlgBase from the same document: a
// colour-keyed window kept exactly over it that carries the controls and
// their input, while the region dialog below shows the rounded, blended
// background. The child is listed with the runtime (which owns it); the
// region dialog holds it by weak reference, keeps it over its own rectangle
// and visibility, and removes it from the runtime before it goes itself.
//
// UI thread only, like every dialog.
#pragma once

#include "app/region_dialog/rounded_mask.h"
#include "app/dialog/tq_dlg.h"

class CChildDlgBase;

class CRgnDlgBase : public CTQDlg {
 public:
  // `width` and `height` come from the builder (the root's attributes); 0
  // takes them from the document when the window is made.
  CRgnDlgBase(UINT templateId, CWnd* parent, BOOL activate, int width, int height);
  ~CRgnDlgBase() override;

  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  // The dialog's own attributes first; then "roundcorner" (the corner
  // ellipse in pixels) and "child_dlg" (on for a number above 0 or "true").
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  BOOL OnInitDialog() override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // Draws the dialog and hands the picture to the window system now.
  void LayeredRepaint();

  // True while UpdateLayeredWindow runs for this dialog: the activation
  // changes that call causes in the dialogs it owns are ignored.
  bool IsInLayeredUpdate() const { return m_bInLayeredUpdate; }
  BOOL IsLayered() const { return m_bLayered; }
  int GetCornerRadius() const { return m_nRoundCorner; }
  BOOL HasChildFlag() const { return m_bChildDlg; }
  CChildDlgBase* GetChildDialog() const;
  const RoundedMask& GetMask() const { return m_mask; }

 private:
  LRESULT OnCreateLayered(UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT OnPaintLayered();
  LRESULT OnRegionNcActivate(BOOL active);
  void LayeredPaint();
  void BuildMask();
  void CreateChildDialog();
  // The child over this window's rectangle, shown or hidden with it.
  void SyncChild();
  // The cancel command, posted through the child when there is one.
  void PostCancel();
  bool OwnerIsInLayeredUpdate() const;

  bool m_bInLayeredUpdate = false;
  BOOL m_bLayered = FALSE;
  int m_nRoundCorner = 0;
  RoundedMask m_mask;
  int m_nBuilderHeight = 0;
  int m_nBuilderWidth = 0;
  DuiWeakRef<CChildDlgBase> m_pChildDlg;
  BOOL m_bChildDlg = FALSE;
};
