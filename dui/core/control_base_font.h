// The base of every control that shows a title, uses a font or draws an
// image strip: the title, the font (face, pixel size, GDI+ style bits), the
// alignment, and one owned picture cut into equal state pictures side by
// side. Drawing is left to each control.
#pragma once

#include <memory>

#include "dui/core/control_base.h"
#include "platform/gdiplus/gdiplus.h"

// Alignment flags: horizontal 0 left, 0x4000 centre, 0x8000 right; vertical
// 0 top, 0x1000 middle, 0x2000 bottom.
inline constexpr UINT kDuiAlignCenter = 0x4000;
inline constexpr UINT kDuiAlignRight = 0x8000;
inline constexpr UINT kDuiVAlignMiddle = 0x1000;
inline constexpr UINT kDuiVAlignBottom = 0x2000;

class CControlBaseFont : public CControlBase {
 public:
  CControlBaseFont(HWND hWnd, CDuiObject* parent);
  CControlBaseFont(HWND hWnd, CDuiObject* parent, UINT id, const CRect& rect, const CString& title,
                   BOOL visible = TRUE, BOOL disable = FALSE, BOOL response = TRUE, const CString& font = CString(),
                   int fontSize = 14, int fontStyle = 0);

  ~CControlBaseFont() override;
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  LPCWSTR GetBaseClassName() override;
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;

  // Slots added after the control base's, in order.
  virtual void SetTitle(const CString& title);
  virtual void SetControlTitle(const CString& title);
  virtual CString GetTitle();
  virtual CString GetImageName();
  virtual void SetAlignment(UINT horizontal, UINT vertical);
  virtual void SetHAlign(UINT horizontal);
  virtual void SetVAlign(UINT vertical);
  virtual void SetFont(const CString& face, int size, int style);
  virtual void SetFontStyle(int style);
  virtual BOOL SetImageFromFile(const CString& file);
  virtual BOOL SetImageFromResource(UINT id, LPCWSTR type);
  virtual HRESULT SetFontByName(const CString& name, BOOL loading);
  virtual HRESULT OnAttributeTitle(const CString& text, BOOL loading);
  virtual CSize GetTitleSize();

  HRESULT SetImage(const CString& text, BOOL loading);
  HRESULT OnAttributeImage(const CString& text, BOOL loading);
  // Shows the skin picture `name` as the "skin" attribute does, from a
  // decoded copy the runtime keeps (DuiSystem::LoadKeptImageFile): for a
  // picture the control changes to again and again.
  HRESULT ShowKeptImage(const CString& name);
  BOOL LoadImageByName(const CString& text);
  void SetImageCount(int count) { m_nImagePicCount = count; }
  int GetImageCount() const { return m_nImagePicCount; }
  static int GetHAlignFromFlags(UINT alignment);
  static int GetVAlignFromFlags(UINT alignment);

  const CString& GetFontFace() const { return m_strFont; }
  int GetFontSize() const { return m_nFontWidth; }
  int GetFontStyleBits() const { return m_fontStyle; }
  UINT GetHAlign() const { return m_uAlignment; }
  UINT GetVAlign() const { return m_uVAlignment; }
  Gdiplus::Image* GetImage() const { return m_pImage.get(); }
  CSize GetImageSize() const { return m_sizeImage; }
  // Width of one state picture (the whole image when the count is 0).
  int GetPictureWidth() const { return m_nPicWidth; }
  int GetPictureHeight() const { return m_nPicHeight; }
  int GetEllipsis() const { return m_nEllipsis; }

 protected:
  // Takes the loaded picture (or none) and derives the state picture size.
  BOOL AdoptImage(Gdiplus::Image* image);
  void RepaintIfVisible();

  CString m_strTitle;
  CString m_strFont;
  int m_nFontWidth = 14;
  int m_fontStyle = 0;
  UINT m_uAlignment = 0;
  UINT m_uVAlignment = 0;
  std::unique_ptr<Gdiplus::Image> m_pImage;
  CSize m_sizeImage;
  int m_nPicWidth = 0;
  int m_nPicHeight = 0;
  int m_nImagePicCount = 4;
  CString m_strImageName;
  int m_nEllipsis = 0;
};
