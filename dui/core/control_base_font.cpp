/*
 * Keeps the title, font, alignment and picture of a control and asks the parent for a repaint when
 * a direct setter changes one of them. Values arrive on two paths: skin text goes through
 * SetAttribute and its table, while program code calls the setters. The text paths for title and
 * font only store the value, but every successful picture load ends in AdoptImage, which stores
 * the picture, derives the size of one state picture and requests the repaint. Names are resolved
 * through DuiSystem before anything is loaded or stored.
 */
#include "dui/core/control_base_font.h"

#include "dui/core/draw_helpers.h"
#include "dui/core/dui_system.h"
#include "dui/core/image_helpers.h"
#include "platform/base/wstring.h"

namespace {

CString ResolveFace(const CString& face) { return DuiSystem::Instance()->GetDefaultFont(face); }

}  // namespace

CControlBaseFont::CControlBaseFont(HWND hWnd, CDuiObject* parent)
    : CControlBase(hWnd, parent), m_strFont(ResolveFace(CString())) {}

// The title is stored as given; ParseDuiString runs only when a title comes in through
// OnAttributeTitle.
CControlBaseFont::CControlBaseFont(HWND hWnd, CDuiObject* parent, UINT id, const CRect& rect, const CString& title,
                                   BOOL visible, BOOL disable, BOOL response, const CString& font, int fontSize,
                                   int fontStyle)
    : CControlBase(hWnd, parent, id, rect, visible, disable, response),
      m_strTitle(title),
      m_strFont(ResolveFace(font)),
      m_nFontWidth(fontSize),
      m_fontStyle(fontStyle) {}

CControlBaseFont::~CControlBaseFont() = default;

BOOL CControlBaseFont::MatchClassName(LPCWSTR name) {
  return DuiClassName(name) == u"controlfont" || CControlBase::MatchClassName(name);
}
LPCWSTR CControlBaseFont::GetClassName() { return u"controlfont"; }
LPCWSTR CControlBaseFont::GetBaseClassName() { return u"control"; }

HRESULT CControlBaseFont::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  using Self = CControlBaseFont;
  // "image" and "skin" both load a picture but differ in lookup: "image" takes a direct file name
  // or resource number as well as a "skin:" name, while "skin" looks up every text and records it
  // for GetImageName. The two alignment entries write the flag directly, without the repaint
  // request of SetHAlign and SetVAlign, and an unknown word returns E_FAIL with the old flag kept.
  static constexpr DuiAttribute<Self> kAttributes[] = {
      {u"title", [](Self& self, const CString& text, BOOL loading) { return self.OnAttributeTitle(text, loading); },
       DuiResult::Setter},
      {u"font", [](Self& self, const CString& text, BOOL loading) { return self.SetFontByName(text, loading); },
       DuiResult::Setter},
      {u"fontname", DuiExpandedTextField<&Self::m_strFont>, DuiResult::One},
      {u"fontwidth", DuiIntField<&Self::m_nFontWidth>, DuiResult::One},
      {u"valign",
       [](Self& self, const CString& text, BOOL) -> HRESULT {
         if (text == u"top") self.m_uVAlignment = 0;
         else if (text == u"middle") self.m_uVAlignment = kDuiVAlignMiddle;
         else if (text == u"bottom") self.m_uVAlignment = kDuiVAlignBottom;
         else return E_FAIL;
         return S_OK;
       },
       DuiResult::Zero},
      {u"align",
       [](Self& self, const CString& text, BOOL) -> HRESULT {
         if (text == u"left") self.m_uAlignment = 0;
         else if (text == u"center") self.m_uAlignment = kDuiAlignCenter;
         else if (text == u"right") self.m_uAlignment = kDuiAlignRight;
         else return E_FAIL;
         return S_OK;
       },
       DuiResult::Zero},
      {u"image", [](Self& self, const CString& text, BOOL loading) { return self.SetImage(text, loading); },
       DuiResult::Setter},
      {u"skin", [](Self& self, const CString& text, BOOL loading) { return self.OnAttributeImage(text, loading); },
       DuiResult::Setter},
      {u"img-count", DuiIntField<&Self::m_nImagePicCount>, DuiResult::One},
      {u"ellipsis", DuiIntField<&Self::m_nEllipsis>, DuiResult::One},
  };
  return DuiSetAttribute<CControlBase>(*this, kAttributes, name, value, loading);
}

void CControlBaseFont::RepaintIfVisible() {
  // The parent does the repainting, so a control without one has nobody to ask. A hidden control
  // only keeps its new state.
  if (m_bIsVisible && m_pParent) m_pParent->InvalidateRect(&m_rc, TRUE, this);
}

void CControlBaseFont::SetTitle(const CString& title) {
  if (title == m_strTitle) return;
  // A control that shows its title in a native window (the edit) sends a
  // change notice from SetControlTitle, and its handler may delete the
  // control before the repaint.
  const DuiWeakRef<CControlBaseFont> alive(this);
  // Goes through the virtual method so that a subclass can pass the title on to wherever it shows
  // it.
  SetControlTitle(title);
  if (alive) RepaintIfVisible();
}

void CControlBaseFont::SetControlTitle(const CString& title) { m_strTitle = title; }
CString CControlBaseFont::GetTitle() { return m_strTitle; }
CString CControlBaseFont::GetImageName() { return m_strImageName; }

void CControlBaseFont::SetAlignment(UINT horizontal, UINT vertical) {
  // Comparing and setting both directions together gives one repaint request, where SetHAlign
  // followed by SetVAlign could give two.
  if (horizontal == m_uAlignment && vertical == m_uVAlignment) return;
  m_uAlignment = horizontal;
  m_uVAlignment = vertical;
  RepaintIfVisible();
}

void CControlBaseFont::SetHAlign(UINT horizontal) {
  if (horizontal == m_uAlignment) return;
  m_uAlignment = horizontal;
  RepaintIfVisible();
}

void CControlBaseFont::SetVAlign(UINT vertical) {
  if (vertical == m_uVAlignment) return;
  m_uVAlignment = vertical;
  RepaintIfVisible();
}

void CControlBaseFont::SetFont(const CString& face, int size, int style) {
  if (face == m_strFont && size == m_nFontWidth && style == m_fontStyle) return;
  m_strFont = ResolveFace(face);
  m_nFontWidth = size;
  m_fontStyle = style;
  RepaintIfVisible();
}

void CControlBaseFont::SetFontStyle(int style) {
  if (style == m_fontStyle) return;
  m_fontStyle = style;
  RepaintIfVisible();
}

// Takes ownership of the image, which m_pImage deletes when it is replaced or the control goes.
// The state width uses the count in force at this moment: a picture 120 wide and 20 high with a
// count of 4 gives states of 30 by 20. The division drops a remainder, so a width of 122 also
// gives 30.
BOOL CControlBaseFont::AdoptImage(Gdiplus::Image* image) {
  m_pImage.reset(image);
  if (!image) {
    m_sizeImage = CSize(0, 0);
    return FALSE;
  }
  m_sizeImage = CSize(static_cast<int>(image->GetWidth()), static_cast<int>(image->GetHeight()));
  // A skin may give a count of 0: the picture is then taken whole.
  m_nPicWidth = m_nImagePicCount > 0 ? m_sizeImage.cx / m_nImagePicCount : m_sizeImage.cx;
  m_nPicHeight = m_sizeImage.cy;
  RepaintIfVisible();
  return TRUE;
}

BOOL CControlBaseFont::SetImageFromFile(const CString& file) {
  // The old picture is released before the load, so a failed load leaves the control without one.
  m_pImage.reset();
  Gdiplus::Image* image = nullptr;
  DuiSystem::Instance()->LoadImageFile(file, image, m_bImageUseECM);
  return AdoptImage(image);
}

BOOL CControlBaseFont::SetImageFromResource(UINT id, LPCWSTR type) {
  m_pImage.reset();
  Gdiplus::Image* image = nullptr;
  LoadImageFromResource(id, type, m_bImageUseECM, image);
  return AdoptImage(image);
}

HRESULT CControlBaseFont::SetFontByName(const CString& name, BOOL loading) {
  if (name.IsEmpty()) return E_FAIL;
  DuiFontInfo font;
  // The three font fields change only after a successful lookup; an unknown name leaves the
  // current font in place.
  if (!DuiSystem::Instance()->GetFont(name, font)) return E_FAIL;
  m_strFont = font.strFont;
  m_nFontWidth = font.nFontWidth;
  m_fontStyle = font.nFontStyle;
  // Both values are success codes, as only a negative HRESULT is a failure; the 1 tells a caller
  // that the value came in during loading.
  return loading ? 1 : 0;
}

HRESULT CControlBaseFont::OnAttributeTitle(const CString& text, BOOL loading) {
  CString title = text;
  // Parsing changes the string in place, hence the copy of the constant argument.
  ParseDuiString(title);
  SetControlTitle(title);
  return loading ? 1 : 0;
}

CSize CControlBaseFont::GetTitleSize() {
  Gdiplus::FontFamily family(m_strFont.GetString());
  // UnitPixel makes GDI+ read m_nFontWidth as pixels, not points, so the measured size does not go
  // through a point conversion.
  Gdiplus::Font font(&family, static_cast<Gdiplus::REAL>(m_nFontWidth), m_fontStyle, Gdiplus::UnitPixel);
  Gdiplus::StringFormat format;
  format.SetAlignment(Gdiplus::StringAlignmentNear);
  format.SetFormatFlags(0x1800);
  return MeasureTextBounds(font, &format, m_strTitle);
}

HRESULT CControlBaseFont::SetImage(const CString& text, BOOL loading) {
  if (text.IsEmpty()) return E_FAIL;
  CString name = text;
  // The prefix only selects the lookup; GetSkin receives the whole text, "skin:" included. A name
  // it cannot resolve fails here, before the current picture is touched.
  if (text.Left(5) == u"skin:") {
    name = DuiSystem::Instance()->GetSkin(text);
    if (name.IsEmpty()) return E_FAIL;
  }
  if (!LoadImageByName(name)) return E_FAIL;
  return loading ? 1 : 0;
}

HRESULT CControlBaseFont::OnAttributeImage(const CString& text, BOOL loading) {
  if (text.IsEmpty()) return E_FAIL;
  // Recorded before the lookup, so GetImageName returns the name last asked for even when its
  // picture could not be found or loaded.
  m_strImageName = text;
  const CString name = DuiSystem::Instance()->GetSkin(text);
  if (name.IsEmpty()) return E_FAIL;
  if (!LoadImageByName(name)) return E_FAIL;
  return loading ? 1 : 0;
}

HRESULT CControlBaseFont::ShowKeptImage(const CString& name) {
  // An unknown name gives an empty string, which has no dot either, so it takes the resource
  // branch and OnAttributeImage rejects it.
  const CString file = DuiSystem::Instance()->GetSkin(name);
  // A resource picture is loaded as the attribute loads it.
  if (file.Find(u'.') < 0) return OnAttributeImage(name, FALSE);
  m_strImageName = name;
  m_pImage.reset();
  Gdiplus::Image* image = nullptr;
  DuiSystem::Instance()->LoadKeptImageFile(file, image, m_bImageUseECM);
  return AdoptImage(image) ? 0 : E_FAIL;
}

BOOL CControlBaseFont::LoadImageByName(const CString& text) {
  // A dot marks a file name; anything else is read as a resource number. "102" is tried as PNG
  // resource 102 and, if that fails, as BMP resource 102, while "back.png" goes to the file
  // loader.
  if (text.Find(u'.') < 0) {
    const UINT id = static_cast<UINT>(_wtoi(text));
    return SetImageFromResource(id, u"PNG") || SetImageFromResource(id, u"BMP");
  }
  return SetImageFromFile(text);
}

// The results of this method and GetVAlignFromFlags use separate bits, so they can be combined:
// centre gives 1 and middle gives 4, together 5. Each compares for equality, so a value that mixes
// horizontal and vertical flags yields 0.
int CControlBaseFont::GetHAlignFromFlags(UINT alignment) {
  if (alignment == kDuiAlignCenter) return 1;
  if (alignment == kDuiAlignRight) return 2;
  return 0;
}

int CControlBaseFont::GetVAlignFromFlags(UINT alignment) {
  if (alignment == kDuiVAlignMiddle) return 4;
  if (alignment == kDuiVAlignBottom) return 8;
  return 0;
}
