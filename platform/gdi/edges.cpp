// DrawEdge: the 3-D borders of controls, as filled one-pixel strips in the
// system colours. The top and left strips are drawn first, so the bottom and
// right ones own the far corners.
#include "platform/gdi/gdi.h"
#include "platform/user/sys_colors.h"

namespace {

void FillStrip(HDC hdc, int left, int top, int right, int bottom, int colorIndex) {
  if (left >= right || top >= bottom) return;
  const RECT strip{left, top, right, bottom};
  FillRect(hdc, &strip, GetSysColorBrush(colorIndex));
}

// One border one pixel wide around `r` on the sides in `flags`.
void DrawBorder(HDC hdc, const RECT& r, UINT flags, int topLeftColor, int bottomRightColor) {
  if (flags & BF_TOP) FillStrip(hdc, r.left, r.top, r.right - 1, r.top + 1, topLeftColor);
  if (flags & BF_LEFT) FillStrip(hdc, r.left, r.top, r.left + 1, r.bottom - 1, topLeftColor);
  if (flags & BF_BOTTOM) FillStrip(hdc, r.left, r.bottom - 1, r.right, r.bottom, bottomRightColor);
  if (flags & BF_RIGHT) FillStrip(hdc, r.right - 1, r.top, r.right, r.bottom, bottomRightColor);
}

void Shrink(RECT& r, UINT flags) {
  if (flags & BF_LEFT) ++r.left;
  if (flags & BF_TOP) ++r.top;
  if (flags & BF_RIGHT) --r.right;
  if (flags & BF_BOTTOM) --r.bottom;
}

}  // namespace

BOOL DrawEdge(HDC hdc, LPRECT rect, UINT edge, UINT flags) {
  if (!hdc || !rect) return FALSE;
  RECT r = *rect;
  // Outer border: raised is light above, dark below; sunken the reverse.
  if (edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER)) {
    if (edge & BDR_RAISEDOUTER) DrawBorder(hdc, r, flags, COLOR_3DLIGHT, COLOR_3DDKSHADOW);
    else DrawBorder(hdc, r, flags, COLOR_3DSHADOW, COLOR_3DHIGHLIGHT);
    Shrink(r, flags);
  }
  if (edge & (BDR_RAISEDINNER | BDR_SUNKENINNER)) {
    if (edge & BDR_RAISEDINNER) DrawBorder(hdc, r, flags, COLOR_3DHIGHLIGHT, COLOR_3DSHADOW);
    else DrawBorder(hdc, r, flags, COLOR_3DDKSHADOW, COLOR_3DLIGHT);
    Shrink(r, flags);
  }
  if (flags & BF_MIDDLE) FillStrip(hdc, r.left, r.top, r.right, r.bottom, COLOR_3DFACE);
  if (flags & BF_ADJUST) *rect = r;
  return TRUE;
}
