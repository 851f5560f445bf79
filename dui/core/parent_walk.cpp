/*
 * Takes one upward step by testing class names in order, popup, dialog, then the rest; an object
 * lacking the interface needed for its step ends the walk with null.
 */
#include "dui/core/parent_walk.h"

bool DuiIsWindowLevel(CDuiObject* object) {
  return object->MatchClassName(u"dlg") || object->MatchClassName(u"rgn_dlg") || object->MatchClassName(u"popup");
}

CDuiObject* DuiNextUp(CDuiObject* object, DuiParentWalk rule) {
  if (!object) return nullptr;
  if (object->MatchClassName(u"popup")) {
    if (rule == DuiParentWalk::WithinWindow) return nullptr;
    auto* popup = dynamic_cast<IDuiPopupSite*>(object);
    return popup ? popup->GetOpenerControl() : nullptr;
  }
  if (object->MatchClassName(u"dlg")) {
    if (rule != DuiParentWalk::ThroughOpeners) return nullptr;
    auto* site = dynamic_cast<IDuiDialogSite*>(object);
    return site ? site->GetAnchorObject() : nullptr;
  }
  // Popups and "dlg" objects have returned above, so this stops "rgn_dlg"; under the other rules
  // it goes on to its parent.
  if (rule == DuiParentWalk::WithinWindow && DuiIsWindowLevel(object)) return nullptr;
  auto* control = dynamic_cast<CControlBase*>(object);
  return control ? control->GetParent() : nullptr;
}
