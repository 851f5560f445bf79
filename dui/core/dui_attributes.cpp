/*
 * Reads attribute text as a boolean and expands bracketed references through the runtime's string
 * table.
 */
#include "dui/core/dui_attributes.h"

#include "dui/core/dui_system.h"

BOOL ParseBoolAttribute(const CString& value) { return value == u"true" || _wtoi(value) > 0; }

void DuiExpandText(CString& text) {
  if (text.Find(u'[') < 0) return;  // nothing to expand
  DuiSystem::Instance()->ParseDuiString(text);
}
