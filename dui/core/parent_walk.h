// The one upward walk through the object tree: from a control to its
// parent, and from a window-level object (a dialog or a popup) on as the
// walk's rule says. The dialog look-up, the repaint of the showing window
// and the handler look-up differ only in that rule and in what they look
// for.
#pragma once

#include "dui/core/control_base.h"

enum class DuiParentWalk {
  // Ends at the first dialog or popup: the window that shows the control.
  WithinWindow,
  // A popup passes on to the control that opened it; a dialog ends the walk.
  ThroughPopups,
  // A popup passes on to the control that opened it and a dialog to the
  // object it was opened from (the handler and panel-host look-ups).
  ThroughOpeners,
};

// A dialog ("dlg", "rgn_dlg") or a popup: where a window begins.
bool DuiIsWindowLevel(CDuiObject* object);

// The object after `object` on a walk under `rule`; null where it ends.
CDuiObject* DuiNextUp(CDuiObject* object, DuiParentWalk rule);

// Parent chains are short; a longer walk means a cycle through openers.
inline constexpr int kDuiMaxParentWalk = 256;

// The first object from `start` upward (`start` included) that `match`
// accepts, or null when the walk ends first.
template <typename Match>
CDuiObject* DuiFindUp(CDuiObject* start, DuiParentWalk rule, Match match) {
  CDuiObject* object = start;
  for (int steps = 0; object && steps < kDuiMaxParentWalk; ++steps) {
    if (match(object)) return object;
    object = DuiNextUp(object, rule);
  }
  return nullptr;
}
