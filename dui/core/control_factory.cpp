/*
 * Keeps the single table of built-in tags and the exact comparison that finds a row in it. The
 * native window and star rows come with a creator; the others start null and are filled through
 * SetDefaultControlCreator. GetDefaultControlTable hands out the live array, so a creator set
 * later shows through the same pointer.
 */
#include "dui/core/control_factory.h"

#include "dui/core/native_wnd.h"
#include "dui/core/star_shape.h"

bool DuiTagEquals(LPCWSTR tag, LPCWSTR own) {
  if (!tag || !own) return false;
  // Stops at the first difference or at the end of tag, so the comparison after the loop decides:
  // button against buttons ends with a terminator against s and is unequal.
  while (*tag && *tag == *own) {
    ++tag;
    ++own;
  }
  return *tag == *own;
}

namespace {

// The unary plus turns the captureless lambda into a plain function pointer, the type the static
// class getters also have.
#define DUI_TAG(text) +[]() -> LPCWSTR { return text; }

// The order is the order of asking and stays as it is; the control
// libraries fill in the creators of their rows.
DuiDefaultControl kDefaultControls[] = {
    {DUI_TAG(u"div"), nullptr},
    {DUI_TAG(u"layout"), nullptr},
    {&CDuiNativeWnd::GetClassNameStatic, &DuiCreateControl<CDuiNativeWnd>},
    {DUI_TAG(u"button"), nullptr},
    {DUI_TAG(u"imgbtn"), nullptr},
    {DUI_TAG(u"tagbtn"), nullptr},
    {DUI_TAG(u"txtbkbtn"), nullptr},
    {DUI_TAG(u"chkbtn"), nullptr},
    {DUI_TAG(u"radiobtn"), nullptr},
    {DUI_TAG(u"hidebtn"), nullptr},
    {DUI_TAG(u"linkbtn"), nullptr},
    {DUI_TAG(u"textbtn"), nullptr},
    {DUI_TAG(u"listctrl"), nullptr},
    {DUI_TAG(u"gridctrl"), nullptr},
    {DUI_TAG(u"treectrl"), nullptr},
    {DUI_TAG(u"area"), nullptr},
    {DUI_TAG(u"imgstr"), nullptr},
    {DUI_TAG(u"rect"), nullptr},
    {DUI_TAG(u"animateimg"), nullptr},
    {DUI_TAG(u"scrollv"), nullptr},
    {DUI_TAG(u"scrollh"), nullptr},
    {DUI_TAG(u"selectbox"), nullptr},
    {DUI_TAG(u"img"), nullptr},
    {DUI_TAG(u"progress"), nullptr},
    {DUI_TAG(u"slider"), nullptr},
    {DUI_TAG(u"tabctrl"), nullptr},
    {DUI_TAG(u"text"), nullptr},
    {DUI_TAG(u"menuitem"), nullptr},
    {DUI_TAG(u"edit"), nullptr},
    {DUI_TAG(u"richedit"), nullptr},
    {DUI_TAG(u"combobox"), nullptr},
    {DUI_TAG(u"activex"), nullptr},
    {DUI_TAG(u"webbrowser"), nullptr},
    {DUI_TAG(u"flash"), nullptr},
    {DUI_TAG(u"mediaplayer"), nullptr},
    {DUI_TAG(u"circle"), nullptr},
    {DUI_TAG(u"line"), nullptr},
    {&CDuiStar::GetClassNameStatic, &DuiCreateControl<CDuiStar>},
};

#undef DUI_TAG

}  // namespace

const DuiDefaultControl* GetDefaultControlTable(int& count) {
  count = static_cast<int>(sizeof(kDefaultControls) / sizeof(kDefaultControls[0]));
  return kDefaultControls;
}

bool SetDefaultControlCreator(LPCWSTR tag, CreateControlFunc create) {
  // A null tag matches no row, as DuiTagEquals refuses it, and so ends in false.
  for (DuiDefaultControl& row : kDefaultControls) {
    if (DuiTagEquals(tag, row.tagGetter())) {
      row.create = create;
      return true;
    }
  }
  return false;
}
