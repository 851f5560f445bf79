// Windows-style input turned into GDK events for one widget of an offscreen
// window. Internal to the web module.
#pragma once

#include <gtk/gtk.h>

#include "platform/base/wintypes.h"

namespace platform::web {

// GDK modifier and button state from MK_ bits, plus the keyboard modifiers
// the window system reports as down.
guint StateFromMouseFlags(UINT flags);
guint KeyboardState();

void SendMotion(GtkWidget* widget, double x, double y, guint state);
void SendButton(GtkWidget* widget, GdkEventType type, guint button, double x, double y, guint state);
void SendScroll(GtkWidget* widget, double x, double y, GdkScrollDirection direction, guint state);
// `text` is the UTF-8 the key types (empty for none).
void SendKey(GtkWidget* widget, bool press, guint keyval, guint state, const char* text);
void SendFocus(GtkWidget* widget, bool in);

// The GDK key of a key that types nothing (arrows, Home, End, Page keys,
// Insert, Delete, function keys, modifiers); 0 for every other key.
guint KeyvalOfNonTextKey(UINT virtualKey);
// The GDK key of a typed character: Backspace, Tab, Enter and Escape for
// 8, 9, 13 and 27, the character's own key for text; 0 for other controls.
guint KeyvalOfCharacter(UINT character);

}  // namespace platform::web
