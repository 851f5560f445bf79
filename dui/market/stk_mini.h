// "stkmini" (CDuiStkMini): the mini quote strip of one stock. The strip
// itself is a "div" that records which of its elements are shown and a few
// display settings; the panel handler "DuiHandlerStkMini", which a plug-in
// module supplies and the owning dialog attaches when "inittyps" is set,
// reads them and builds, shows and fills the elements.
//
// Elements by id: 0 "addbtn", 1, 2 "infobtn", 3, 4, 5 "updntxt",
// 6 "volumetxt", 7 "bigger" (only while the user setting "LargeNoteD" is 1),
// 8 "totaltxt", 9 "timetxt"; ids 1, 3 and 4 have no name and start shown.
#pragma once

#include <map>

#include "dui/controls/dui_panel.h"

class CDuiStkMini : public CDuiPanel {
 public:
  static constexpr const char16_t* kHandlerName = u"DuiHandlerStkMini";

  CDuiStkMini(HWND hWnd, CDuiObject* parent);
  ~CDuiStkMini() override;
  static LPCWSTR GetClassNameStatic() { return u"stkmini"; }
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  LPCWSTR GetBaseClassName() override;
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;

  // Marks one element shown by its name, or every element of the table for
  // "all"; false for a name that is no element.
  bool EnableElement(const CString& name);

  // Element id to shown flag (1 shown, 0 hidden).
  const std::map<int, int>& GetElements() const { return m_mapElement; }
  int GetShares() const { return m_nShares; }
  int GetIdResponse() const { return m_nIdResponse; }
  int GetWinBigger() const { return m_nWinBigger; }
  const CString& GetStripFont() const { return m_strFont; }
  int GetEditIdWidth() const { return m_nEditIdWidth; }

 private:
  HRESULT SetInitTypes(const CString& value, BOOL loading);

  std::map<int, int> m_mapElement;
  int m_nShares = 0;
  int m_nIdResponse = 1;
  int m_nWinBigger = 0;
  CString m_strFont = u"big-16";
  int m_nEditIdWidth = 64;
};
