// The root of everything an XML element can describe: controls, panels and
// the object part of every skinned dialog. It holds the id, the name, the
// rectangle, the layout rectangle, the attached handler and a free tag, and
// the rule by which XML attributes reach an object: each class's
// SetAttribute asks its base first and only tries its own names (exactly,
// case-sensitively) when the base answers E_FAIL. Each class declares its
// names in an attribute table (dui_attributes.h).
//
// The virtual operations are declared in the order the plug-in modules
// expect; new ones go to the end of the most derived class, never between.
//
// The small text grammars many controls read live here too: positions,
// corner words and hot keys.
#pragma once

#include <string_view>

#include "dui/core/dui_attributes.h"
#include "dui/core/dui_weak_ref.h"
#include "platform/base/wintypes.h"
#include "platform/mfc/collections.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/geometry.h"

class CControlBase;
class CDuiHandler;
class DuiXmlNode;

// One item of a position list ("pos", "menupos").
struct DuiPositionItem {
  enum Kind { Plain = 0, Centre = 1, Percent = 2 };
  int kind = Plain;
  BOOL farEdge = FALSE;  // a '-' after the kind mark
  double number = 0;
};

// Reads one item of a comma-separated list; returns where the next item
// starts, or null when the list ends.
LPCWSTR ParsePositionItem(LPCWSTR text, DuiPositionItem& item);
// Up to four items; the count read.
int ParsePositionList(const CString& text, DuiPositionItem items[4]);
// The coordinate of an item within the span nearEdge..farEdge: plain items
// are DPI-scaled offsets from the near edge ('-': from the far edge), '|'
// unscaled offsets from the centre, '%' a share of the span (never past the
// far edge).
int PositionItemToPixel(const DuiPositionItem& item, int nearEdge, int farEdge);

// Calls `visit` with each word of a list joined by '|' ("a|b|" gives "a",
// "b" and an empty word), in order.
template <typename Visit>
void DuiForEachBarWord(const CString& text, Visit visit) {
  int start = 0;
  while (start <= text.GetLength()) {
    int bar = text.Find(u'|', start);
    if (bar < 0) bar = text.GetLength();
    visit(text.Mid(start, bar - start));
    start = bar + 1;
  }
}

// Corner words joined by '|': topleft 1, topright 2, bottomleft 4,
// bottomright 8.
int ParseCornerFlags(const CString& text);

// Hot-key text such as "CTRL+F5": the virtual-key code and the modifier's
// virtual-key code (VK_CONTROL, VK_MENU or VK_SHIFT; 0 for none). Both stay
// 0 when the text names no key.
void ParseHotKey(const CString& text, UINT& key, UINT& modifier);

// A class name as `MatchClassName` compares it (empty for none). Every step
// of an upward walk through the tree asks several of them, so the
// comparison copies nothing.
inline std::u16string_view DuiClassName(LPCWSTR name) {
  return name ? std::u16string_view(name) : std::u16string_view();
}

class CDuiObject : public DuiWeakTarget {
 public:
  CDuiObject();
  CDuiObject(const CDuiObject&) = delete;
  CDuiObject& operator=(const CDuiObject&) = delete;

  virtual ~CDuiObject();
  virtual BOOL MatchClassName(LPCWSTR name);
  virtual LPCWSTR GetClassName();
  virtual LPCWSTR GetBaseClassName();
  virtual void SetTag(const CString& tag);
  virtual CString GetTag();
  // A child's message to its parent object.
  virtual LRESULT OnBaseMessage(UINT id, UINT msg, WPARAM wParam, LPARAM lParam);
  // A child asks its parent object to repaint `rect`.
  virtual LRESULT InvalidateRect(LPCRECT rect, BOOL update, CControlBase* control);
  virtual HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading);
  virtual void RegisterAttributes();
  // Applies the element's attributes in document order, "pos" last, then
  // OnInit.
  virtual BOOL Load(const DuiXmlNode& node);
  virtual BOOL OnInit();
  virtual void SetRect(const CRect& rect);
  virtual CRect GetRect();
  virtual void SetLayoutRect(const CRect& rect);
  virtual CRect GetLayoutRect();

  UINT GetID() const { return m_uID; }
  void SetID(UINT id);
  const CString& GetName() const { return m_strName; }
  void SetName(const CString& name) { m_strName = name; }
  CDuiHandler* GetDuiHandler() const { return m_pDuiHandler; }

  // Tests: the next automatic ids.
  static void ResetIdCountersForTests();

 protected:
  // Controls take their id from the control counter instead.
  struct NoAutomaticId {};
  explicit CDuiObject(NoAutomaticId);

  // Automatic ids. Object ids and control ids come from ranges that do not
  // overlap, and an id a live object still holds is never handed out again,
  // also after a counter wrapped.
  static UINT NextObjectId();
  static UINT NextControlId();

  UINT m_uID = 0;
  CString m_strName;
  CRect m_rc;
  CMapStringToPtr m_mapAttributes;
  DuiWeakRef<CDuiHandler> m_pDuiHandler;  // not owned
  CRect m_rcLayout;
  CString m_strTag;
};
