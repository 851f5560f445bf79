// What the list and the tree share beyond the row engine: their framed
// "img-*" strips, a row's or cell's own picture or strip frame, the
// "font-title" attribute and the attribute rows both declare.
#pragma once

#include <memory>

#include "dui/advanced/row_engine.h"
#include "dui/core/color_object.h"
#include "dui/core/dui_attributes.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/geometry.h"

// An "img-*" attribute whose picture holds `frames` equal frames side by
// side, loaded by LoadRowStripImage (an empty value or an unknown skin is
// refused and keeps the old picture; otherwise the old picture goes
// first). 1 while loading, else 0; E_FAIL when nothing loads.
HRESULT LoadFramedStrip(const CString& text, BOOL ecm, BOOL loading, int frames,
                        std::unique_ptr<Gdiplus::Image>& image, CSize& frameSize);

// The picture of a row or cell: a non-empty `file` is loaded (one that does
// not load leaves `image` null and the size 0); otherwise an `index` other
// than -1 takes the size of one frame of the control's strip. The size to
// keep.
CSize LoadRowPicture(const CString& file, int index, CSize stripFrame, std::unique_ptr<Gdiplus::Image>& image);

// "font-title": the named font of the resource table. 1 while loading,
// else 0; E_FAIL for an empty or unknown name, which changes nothing.
HRESULT LoadTitleFont(const CString& name, BOOL loading, CString& face, int& size, int& style);

// The attributes the list and the tree both own, over fields of the same
// names in both: the separator and check strips, the title font, the text,
// title, separator and row colours, the row height, wrapping, "down-row"
// and the background's transparency. A control lists its own attributes in
// its table and hands a name its table does not own to Apply; the control
// befriends RowControlAttributes<itself>, whose rows set its fields.
template <typename Self>
struct RowControlAttributes {
  static HRESULT Apply(Self& self, const CString& name, const CString& value, BOOL loading) {
    static constexpr DuiAttribute<Self> kRows[] = {
        {u"img-sep",
         [](Self& self, const CString& text, BOOL loading) {
           return LoadFramedStrip(text, self.m_bImageUseECM, loading, 1, self.m_pSepImage, self.m_sizeSep);
         },
         DuiResult::Setter},
        {u"img-check",
         [](Self& self, const CString& text, BOOL loading) {
           return LoadFramedStrip(text, self.m_bImageUseECM, loading, kRowCheckStripFrames, self.m_pCheckImage,
                                  self.m_sizeCheckFrame);
         },
         DuiResult::Setter},
        {u"font-title",
         [](Self& self, const CString& text, BOOL loading) {
           return LoadTitleFont(text, loading, self.m_strTitleFont, self.m_nTitleFontSize, self.m_nTitleFontStyle);
         },
         DuiResult::Setter},
        {u"crtext", Color<&Self::m_clrText>, DuiResult::One},
        {u"crhover", Color<&Self::m_clrTextHover>, DuiResult::One},
        {u"crpush", Color<&Self::m_clrTextPush>, DuiResult::One},
        {u"crtitle", Color<&Self::m_clrTitle>, DuiResult::One},
        {u"crsep", Color<&Self::m_clrSeparator>, DuiResult::One},
        {u"crrowhover", Color<&Self::m_clrRowHover>, DuiResult::One},
        {u"crrowcurrent", Color<&Self::m_clrRowCurrent>, DuiResult::One},
        {u"row-height", DuiIntField<&Self::m_nRowHeight>, DuiResult::One},
        {u"wrap", DuiIntField<&Self::m_bWrap>, DuiResult::One},
        {u"down-row", DuiIntField<&Self::m_bDownRow>, DuiResult::One},
        {u"bk-transparent", DuiIntField<&Self::m_nBkTransparent>, DuiResult::One},
    };
    return DuiApplyAttribute(self, kRows, name, value, loading);
  }

 private:
  template <auto Member>
  static void Color(Self& self, const CString& value, BOOL) {
    self.*Member = ParseColor(value);
  }
};
