// "img" (CDuiPicture): the control image in one of six show modes: natural
// size with alignment, tiled, stretched, nine-grid with one corner size,
// nine-grid with four border sizes, or scaled to keep its aspect ratio.
// The dialog makes one (control id 903) for its frame picture. It takes no
// input and sends no messages.
#pragma once

#include "dui/core/control_base_font.h"

class CDuiPicture : public CControlBaseFont {
 public:
  enum ShowMode { Normal = 0, Tile = 1, Extrude = 2, Frame = 3, Mid = 4, RatioExtrude = 5 };

  CDuiPicture(HWND hWnd, CDuiObject* parent);
  CDuiPicture(HWND hWnd, CDuiObject* parent, UINT id, const CRect& rect, BOOL visible = TRUE);
  ~CDuiPicture() override;
  static LPCWSTR GetClassNameStatic() { return u"img"; }
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  LPCWSTR GetBaseClassName() override;
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  void DrawControl(CDC& dc, CRect rcUpdate) override;

  // 0 when nothing changed (same mode, and for the frame mode the same
  // corner size), else 1 after storing both and repainting.
  int SetShowMode(int mode, int frameSize);
  // Always 1: the four border sizes, the mid mode and a repaint.
  int SetMidMode(int left, int top, int right, int bottom);

  int GetShowMode() const { return m_nShowMode; }
  int GetFrameSize() const { return m_nFrameSize; }
  CRect GetMidBorders() const { return CRect(m_nLeft, m_nTop, m_nRight, m_nBottom); }

 private:
  void DrawByMode(Gdiplus::Graphics& graphics, int width, int height);

  int m_nShowMode = Normal;
  int m_nFrameSize = 3;
  int m_nLeft = 0;
  int m_nTop = 0;
  int m_nRight = 0;
  int m_nBottom = 0;
};
