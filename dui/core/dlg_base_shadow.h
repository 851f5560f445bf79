// The skinned dialog's drop shadow: either a picture ("img-shadow") cut
// into edges by "shadow-wlt", "shadow-hlt", "shadow-wrb" and "shadow-hrb",
// or a plain shadow "shadow-size" pixels wide, both right under the dialog
// (no offset). Create makes the shadow window (wnd_shadow.h) once the
// dialog's window is shown; a platform without layered windows simply
// gives no shadow.
#pragma once

#include <memory>

#include "dui/core/wnd_shadow.h"
#include "platform/base/wintypes.h"
#include "platform/mfc/cstring.h"

namespace Gdiplus {
class Image;
}

class DuiDialogShadow {
 public:
  DuiDialogShadow();
  ~DuiDialogShadow();
  DuiDialogShadow(const DuiDialogShadow&) = delete;
  DuiDialogShadow& operator=(const DuiDialogShadow&) = delete;

  // "img-shadow": a "skin:" name, a resource id ("PNG", else "BMP") or a
  // skin file. The previous picture goes first, so a value that cannot be
  // used leaves no picture; E_FAIL then, else 1.
  HRESULT SetImage(const CString& value, BOOL ecm);
  Gdiplus::Image* GetImage() const { return m_pImage.get(); }
  int GetImageWidth() const { return m_nImageWidth; }
  int GetImageHeight() const { return m_nImageHeight; }

  // After the dialog's window is shown.
  void Create(HWND dialog);
  const CWndShadow& GetWindowShadow() const { return m_wndShadow; }

  int edgeLeft = 0;    // "shadow-wlt"
  int edgeTop = 0;     // "shadow-hlt"
  int edgeRight = 0;   // "shadow-wrb"
  int edgeBottom = 0;  // "shadow-hrb"
  int size = 0;        // "shadow-size"

 private:
  std::unique_ptr<Gdiplus::Image> m_pImage;
  int m_nImageWidth = 0;
  int m_nImageHeight = 0;
  // Last: it lets go of the dialog's window before the picture goes.
  CWndShadow m_wndShadow;
};
