/*
 * Parses a dialog document only to look at its root element, and keeps nothing of the parsed tree.
 */
#include "app/region_dialog/rgn_dlg_root.h"

#include "dui/core/dui_system.h"
#include "dui/core/dui_xml.h"
#include "platform/base/wstring.h"

bool ReadRgnDlgRoot(const CString& xmlFile, const CString& xmlText, RgnDlgRoot& out) {
  out = RgnDlgRoot{};
  DuiXmlDocument document;
  bool parsed = false;
  if (!xmlFile.IsEmpty()) {
    if (DuiSystem* dui = DuiSystem::GetInstancePtr()) parsed = dui->LoadXmlFile(document, xmlFile);
  }
  if (!parsed && !xmlText.IsEmpty()) parsed = static_cast<bool>(document.LoadString(xmlText));
  if (!parsed) return false;
  const DuiXmlNode root = document.Child(u"rgn_dlg");
  // Another root element still counts as read: the result is true, with isRegion false and both
  // sizes 0.
  if (!root.IsValid()) return true;
  out.isRegion = true;
  out.width = StrToIntW(root.Attribute(u"width").GetValue());
  out.height = StrToIntW(root.Attribute(u"height").GetValue());
  return true;
}
