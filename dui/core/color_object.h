// Colour values that controls read from skin text and from the colour table
// of the colour centre. A colour built from a table key (or id) looks itself
// up again whenever the current colour scheme differs from the one it last
// saw, so controls follow a scheme switch without being rebuilt.
//
// Colour text forms (ParseColor):
//   "RRGGBB", "AARRGGBB"            hexadecimal (alpha first)
//   "R,G,B", "A,R,G,B"              decimal components, low 8 bits used
//   "id:N", "key:NAME"              a colour-table entry
// Table colours (color.ini) are "RRGGBB" or "RRGGBBAA" (alpha last).
#pragma once

#include "platform/base/wintypes.h"
#include "platform/mfc/cstring.h"

class CColorObject {
 public:
  virtual ~CColorObject();
  // Looks the key (or id) up in the colour table; without `force` only when
  // the current scheme is not the one seen at the last look-up.
  virtual void Resolve(BOOL force) = 0;

  // The value after Resolve(FALSE).
  DWORD GetColor();

  const CString& GetKey() const { return m_strKey; }
  int GetId() const { return m_nId; }
  // The value as it stands, without a look-up.
  DWORD GetValue() const { return m_dwValue; }

 protected:
  CColorObject() = default;
  CColorObject(const CColorObject&) = default;
  CColorObject& operator=(const CColorObject&) = default;
  CColorObject(const CString& key, int id, DWORD value) : m_strKey(key), m_nId(id), m_dwValue(value) {}

  // The table key: the key text, else the id as decimal text; empty for a
  // fixed colour.
  CString LookupKey() const;

  CString m_strKey;
  int m_nId = 0;
  int m_nScheme = 0;
  DWORD m_dwValue = 0;
};

// Table ids are named (FromTableId), never taken from a bare int: a colour
// literal that fits an int (0x00808080, any alpha below 0x80) would
// otherwise become an id without a word. Both classes refuse an int at
// compile time; write a fixed colour as DWORD (0x00808080u).

// 0xAARRGGBB for GDI+ drawing.
class CColor : public CColorObject {
 public:
  CColor();                           // opaque white
  explicit CColor(DWORD argb);        // fixed
  explicit CColor(const CString& key);  // table key, resolved at once
  CColor(int) = delete;               // an id or a colour? see above
  static CColor FromTableId(int id);  // table id, resolved at once
  CColor(const CColor&) = default;
  CColor& operator=(const CColor&) = default;
  ~CColor() override;

  void Resolve(BOOL force) override;

 private:
  struct TableId {
    int id;
  };
  explicit CColor(TableId id);
};

// 0x00BBGGRR for GDI drawing.
class CColorRef : public CColorObject {
 public:
  CColorRef();                        // white
  explicit CColorRef(COLORREF color);
  explicit CColorRef(const CString& key);
  CColorRef(int) = delete;            // an id or a colour? see above
  static CColorRef FromTableId(int id);
  CColorRef(const CColorRef&) = default;
  CColorRef& operator=(const CColorRef&) = default;
  ~CColorRef() override;

  void Resolve(BOOL force) override;

 private:
  struct TableId {
    int id;
  };
  explicit CColorRef(TableId id);
};

// A CColorRef that follows the same table entry as `color`, or a fixed one
// with its value (alpha dropped, red and blue exchanged).
CColorRef MakeColorRefFromEntry(const CColor& color);

// Colour text to a CColor; empty text gives CColor(defaultArgb).
CColor ParseColor(const CString& text, DWORD defaultArgb = 0xFF000000);
// An attribute setter for a colour that is used only once set: an empty
// value is refused (E_FAIL), any other is parsed into `Color` and `Flag`
// records that it was set.
template <auto Color, auto Flag, typename T>
HRESULT DuiSetColorField(T& object, const CString& value, BOOL) {
  if (value.IsEmpty()) return E_FAIL;
  object.*Color = ParseColor(value);
  object.*Flag = TRUE;
  return S_OK;
}
// "id:", "key:" or RRGGBB hexadecimal to a CColorRef.
CColorRef ParseColorRef(const CString& text);
// "AARRGGBB" (eight characters) or "RRGGBB" to ARGB.
DWORD ParseHexColor(const CString& text);
// ARGB as "AARRGGBB" text, the form colour attributes read back.
CString HexColorText(DWORD argb);
// Up to `count` hexadecimal digits from the start of `text`; the end of the
// text stops early, any other character makes the result 0. The result is
// the low 32 bits of the number (eight digits from "80000000" up are
// negative).
int HexPairToInt(LPCWSTR text, int count);
