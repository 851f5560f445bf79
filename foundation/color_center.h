// The colour centre: the colour table controls read their colours from,
// filled from the colour settings table (color.ini) when the centre is
// created and again after the update step. The colour objects that read it
// belong to the UI framework.
#pragma once

#include <map>

#include "platform/base/wintypes.h"
#include "platform/mfc/cstring.h"

class CColorCenter {
 public:
  CColorCenter();  // loads the colour table
  virtual ~CColorCenter() = default;

  // Empties the COLORREF and ARGB tables and fills them from the colour
  // query: per row, scheme 1 from the first text and scheme 2 from the
  // second, under both the row's name and its id as decimal text; the first
  // row of a key wins.
  void LoadColors();

  // Table colour text: RRGGBBAA (eight characters) or RRGGBB, read as one
  // hexadecimal number; a text that does not start with a hex digit reads 0.
  static DWORD ParseTableColor(const CString& text);
  // Characters 1-2, 3-4, 5-6 as red, green and blue; empty text gives 0.
  static COLORREF ParseTableColorRef(const CString& text);

  int m_nScheme = 1;
  std::map<int, std::map<CString, COLORREF>> m_mapColorRef;
  std::map<int, std::map<CString, DWORD>> m_mapArgb;
  std::map<CString, CString> m_mapColorText;
};
