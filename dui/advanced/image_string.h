// "imgstr" (CDuiImageString): a text such as a number drawn character by
// character from the pictures of the control image. The "mask" names the
// pictures: its n-th character is the n-th picture of the strip. A title
// character missing from the mask leaves a picture-wide gap. The image has
// to be read before the mask; a mask without an image, or an image without
// a mask, shows no pictures.
#pragma once

#include "dui/core/control_base_font.h"

class CDuiImageString : public CControlBaseFont {
 public:
  CDuiImageString(HWND hWnd, CDuiObject* parent);
  ~CDuiImageString() override;
  static LPCWSTR GetClassNameStatic() { return u"imgstr"; }
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  LPCWSTR GetBaseClassName() override;
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  void DrawControl(CDC& dc, CRect rcUpdate) override;

  const CString& GetMask() const { return m_strMask; }

 private:
  HRESULT SetMask(const CString& mask);

  CString m_strMask;
};
