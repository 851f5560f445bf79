// The skinned dialog's drop shadow: either a picture ("img-shadow") cut
// into edges by "shadow-wlt", "shadow-hlt", "shadow-wrb" and "shadow-hrb",
// or a plain shadow "shadow-size" pixels wide. The shadow window belongs to
// the advanced controls; Create is where the dialog asks for it once its
// window is shown, and a dialog without that window simply has no shadow.
#pragma once

#include <memory>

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

  int edgeLeft = 0;    // "shadow-wlt"
  int edgeTop = 0;     // "shadow-hlt"
  int edgeRight = 0;   // "shadow-wrb"
  int edgeBottom = 0;  // "shadow-hrb"
  int size = 0;        // "shadow-size"

 private:
  std::unique_ptr<Gdiplus::Image> m_pImage;
  int m_nImageWidth = 0;
  int m_nImageHeight = 0;
};
