// GDI+ text objects: FontFamily, Font and StringFormat. Faces resolve
// through the project's font configuration, so the Windows face names the
// skins use find installed fonts. Part of namespace Gdiplus.
#pragma once

#include <string>
#include <vector>

#include "platform/gdiplus/gdiplus_types.h"


namespace Gdiplus {

class Graphics;
class FontCollection;

class FontFamily {
 public:
  FontFamily();
  explicit FontFamily(const WCHAR* name, const FontCollection* fontCollection = nullptr);
  FontFamily(const FontFamily&) = default;
  FontFamily& operator=(const FontFamily&) = default;

  static const FontFamily* GenericSansSerif();
  static const FontFamily* GenericSerif();
  static const FontFamily* GenericMonospace();

  FontFamily* Clone() const { return new FontFamily(*this); }
  Status GetFamilyName(WCHAR name[LF_FACESIZE], LANGID language = 0) const;
  BOOL IsAvailable() const { return lastResult == Ok && !name_.empty(); }
  BOOL IsStyleAvailable(INT style) const;
  // Design metrics, in font units of an em of GetEmHeight units.
  UINT16 GetEmHeight(INT style) const;
  UINT16 GetCellAscent(INT style) const;
  UINT16 GetCellDescent(INT style) const;
  UINT16 GetLineSpacing(INT style) const;
  Status GetLastStatus() const { return lastResult; }

  // Internal: the face name as given.
  const std::u16string& Name() const { return name_; }

 private:
  std::u16string name_;
  mutable Status lastResult = Ok;
};

class Font {
 public:
  Font(const FontFamily* family, REAL emSize, INT style = FontStyleRegular, Unit unit = UnitPoint);
  Font(const WCHAR* familyName, REAL emSize, INT style = FontStyleRegular, Unit unit = UnitPoint,
       const FontCollection* fontCollection = nullptr);
  // The face, height, weight and italic/underline/strike-out of a GDI font.
  Font(HDC hdc, HFONT hfont);
  Font(const Font&) = default;
  Font& operator=(const Font&) = delete;

  Font* Clone() const { return new Font(*this); }
  Status GetFamily(FontFamily* family) const;
  REAL GetSize() const { return size_; }
  INT GetStyle() const { return style_; }
  Unit GetUnit() const { return unit_; }
  // Line spacing in the graphics' page unit (pixels), or at `dpi`.
  REAL GetHeight(const Graphics* graphics) const;
  REAL GetHeight(REAL dpi) const;
  BOOL IsAvailable() const { return lastResult == Ok; }
  Status GetLastStatus() const { return lastResult; }

  // Internal: the em size in device pixels at 96 dpi.
  REAL PixelSize() const;
  const std::u16string& FaceName() const { return family_.Name(); }

 private:
  bool UsableSize() const;

  FontFamily family_;
  REAL size_;
  INT style_;
  Unit unit_;
  mutable Status lastResult = Ok;
};

class StringFormat {
 public:
  explicit StringFormat(INT formatFlags = 0, LANGID language = 0);
  StringFormat(const StringFormat* format);
  StringFormat(const StringFormat&) = default;
  StringFormat& operator=(const StringFormat&) = default;

  // Flags 0, character trimming, and the 1/6 em padding GDI+ puts on either
  // side of a line.
  static const StringFormat* GenericDefault();
  // LineLimit | NoClip | NoFitBlackBox, no trimming and no padding.
  static const StringFormat* GenericTypographic();

  StringFormat* Clone() const { return new StringFormat(*this); }
  Status SetFormatFlags(INT flags);
  INT GetFormatFlags() const { return flags_; }
  Status SetAlignment(StringAlignment align);
  StringAlignment GetAlignment() const { return align_; }
  Status SetLineAlignment(StringAlignment align);
  StringAlignment GetLineAlignment() const { return lineAlign_; }
  Status SetTrimming(StringTrimming trimming);
  StringTrimming GetTrimming() const { return trimming_; }
  Status SetHotkeyPrefix(HotkeyPrefix hotkeyPrefix);
  HotkeyPrefix GetHotkeyPrefix() const { return hotkey_; }
  Status SetTabStops(REAL firstTabOffset, INT count, const REAL* tabStops);
  Status SetDigitSubstitution(LANGID language, StringDigitSubstitute substitute);
  Status GetLastStatus() const { return lastResult; }

  // Internal: GenericTypographic and its copies lay text out without the
  // side padding.
  bool Typographic() const { return typographic_; }

 private:
  INT flags_ = 0;
  StringAlignment align_ = StringAlignmentNear;
  StringAlignment lineAlign_ = StringAlignmentNear;
  StringTrimming trimming_ = StringTrimmingCharacter;
  HotkeyPrefix hotkey_ = HotkeyPrefixNone;
  REAL firstTab_ = 0;
  std::vector<REAL> tabs_;
  bool typographic_ = false;
  mutable Status lastResult = Ok;
};

}  // namespace Gdiplus
