// The least picture a skinned dialog needs for its "frame" attribute: the
// frame image drawn as a nine-grid over the whole client area, with one
// corner size ("mode" "frame", "framesize") or four border sizes ("mode"
// "mid", "width-lt", "height-lt", "width-rb", "height-rb"). The dialog
// makes it itself when no control library has given the "img" tag a class;
// the full picture control takes its place once one has.
#pragma once

#include "dui/core/control_base_font.h"

class CDlgFramePicture : public CControlBaseFont {
 public:
  CDlgFramePicture(HWND hWnd, CDuiObject* parent);

  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  void DrawControl(CDC& dc, CRect rcUpdate) override;

 private:
  bool m_bMid = false;
  int m_nFrameSize = 3;
  int m_nLeft = 0;
  int m_nTop = 0;
  int m_nRight = 0;
  int m_nBottom = 0;
};
