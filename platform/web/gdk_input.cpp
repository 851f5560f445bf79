/*
 * Builds GDK events by hand and feeds them to a GTK widget, so that Windows-style mouse and
 * keyboard input can drive a page in an offscreen window. The translators turn mouse flags, key
 * states, virtual keys and characters into GDK masks and keyvals, and the Send functions put these
 * into an event. Motion, button, scroll and key events go through GTK's normal dispatch, focus
 * changes directly to the widget. A widget without a GDK window yet gets nothing, silently.
 */
#include "platform/web/gdk_input.h"

#include <cstring>

#include "platform/user/input.h"
#include "platform/user/messages.h"

namespace platform::web {

namespace {

GdkDevice* Pointer(GtkWidget* widget) {
  return gdk_seat_get_pointer(gdk_display_get_default_seat(gtk_widget_get_display(widget)));
}

GdkDevice* Keyboard(GtkWidget* widget) {
  return gdk_seat_get_keyboard(gdk_display_get_default_seat(gtk_widget_get_display(widget)));
}

// The event takes a reference on the window; gdk_event_free drops it.
GdkWindow* EventWindow(GtkWidget* widget) {
  GdkWindow* window = gtk_widget_get_window(widget);
  return window != nullptr ? GDK_WINDOW(g_object_ref(window)) : nullptr;
}

// Takes over the event: it is freed here together with its window reference, so callers must not
// touch it afterwards.
void Deliver(GdkEvent* event) {
  gtk_main_do_event(event);
  gdk_event_free(event);
}

// Any hardware key code that produces `keyval` on the display's keymap;
// WebKit reads it for the key's code, the IM for dead keys. 0 when none.
guint16 HardwareKeycode(GtkWidget* widget, guint keyval) {
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  guint16 code = 0;
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gtk_widget_get_display(widget)), keyval, &keys,
                                        &count) &&
      count > 0) {
    // The first entry is enough; its group and level are dropped, so keyvals that share a key,
    // such as 'a' and 'A', can give the same code.
    code = static_cast<guint16>(keys[0].keycode);
  }
  g_free(keys);
  return code;
}

bool IsModifierKeyval(guint keyval) {
  switch (keyval) {
    case GDK_KEY_Shift_L:
    case GDK_KEY_Shift_R:
    case GDK_KEY_Control_L:
    case GDK_KEY_Control_R:
    case GDK_KEY_Alt_L:
    case GDK_KEY_Alt_R:
    case GDK_KEY_Caps_Lock:
      return true;
    default:
      return false;
  }
}

}  // namespace

// GDK numbers the middle button 2 and the right one 3. MK_RBUTTON | MK_SHIFT, for example, becomes
// GDK_BUTTON3_MASK | GDK_SHIFT_MASK.
guint StateFromMouseFlags(UINT flags) {
  guint state = 0;
  if (flags & MK_LBUTTON) state |= GDK_BUTTON1_MASK;
  if (flags & MK_MBUTTON) state |= GDK_BUTTON2_MASK;
  if (flags & MK_RBUTTON) state |= GDK_BUTTON3_MASK;
  if (flags & MK_SHIFT) state |= GDK_SHIFT_MASK;
  if (flags & MK_CONTROL) state |= GDK_CONTROL_MASK;
  // Mouse messages have no flag for Alt, so its state is asked for; a negative result means the
  // key is down.
  if (GetKeyState(VK_MENU) < 0) state |= GDK_MOD1_MASK;
  return state;
}

// For key events, which come without flags: the modifiers are read from the calling thread's key
// state, and no button masks are set.
guint KeyboardState() {
  guint state = 0;
  if (GetKeyState(VK_SHIFT) < 0) state |= GDK_SHIFT_MASK;
  if (GetKeyState(VK_CONTROL) < 0) state |= GDK_CONTROL_MASK;
  if (GetKeyState(VK_MENU) < 0) state |= GDK_MOD1_MASK;
  return state;
}

void SendMotion(GtkWidget* widget, double x, double y, guint state) {
  GdkWindow* window = EventWindow(widget);
  if (window == nullptr) return;
  GdkEvent* event = gdk_event_new(GDK_MOTION_NOTIFY);
  // The event now owns the reference EventWindow took.
  event->motion.window = window;
  event->motion.send_event = TRUE;
  event->motion.time = GDK_CURRENT_TIME;
  event->motion.x = x;
  event->motion.y = y;
  // The widget's coordinates serve as root coordinates too, so a position is relative to the page
  // and not to the screen.
  event->motion.x_root = x;
  event->motion.y_root = y;
  event->motion.state = state;
  // GTK expects input events to name their device; a hand-made event has none until it is set.
  gdk_event_set_device(event, Pointer(widget));
  Deliver(event);
}

void SendButton(GtkWidget* widget, GdkEventType type, guint button, double x, double y, guint state) {
  GdkWindow* window = EventWindow(widget);
  if (window == nullptr) return;
  // The caller picks press or release through `type`; both use the same event struct.
  GdkEvent* event = gdk_event_new(type);
  event->button.window = window;
  event->button.send_event = TRUE;
  event->button.time = GDK_CURRENT_TIME;
  event->button.x = x;
  event->button.y = y;
  event->button.x_root = x;
  event->button.y_root = y;
  event->button.button = button;
  event->button.state = state;
  gdk_event_set_device(event, Pointer(widget));
  Deliver(event);
}

void SendScroll(GtkWidget* widget, double x, double y, GdkScrollDirection direction, guint state) {
  GdkWindow* window = EventWindow(widget);
  if (window == nullptr) return;
  GdkEvent* event = gdk_event_new(GDK_SCROLL);
  event->scroll.window = window;
  event->scroll.send_event = TRUE;
  event->scroll.time = GDK_CURRENT_TIME;
  event->scroll.x = x;
  event->scroll.y = y;
  event->scroll.x_root = x;
  event->scroll.y_root = y;
  // A plain direction, not a smooth delta: each call is one wheel step.
  event->scroll.direction = direction;
  event->scroll.state = state;
  gdk_event_set_device(event, Pointer(widget));
  Deliver(event);
}

void SendKey(GtkWidget* widget, bool press, guint keyval, guint state, const char* text) {
  GdkWindow* window = EventWindow(widget);
  if (window == nullptr) return;
  GdkEvent* event = gdk_event_new(press ? GDK_KEY_PRESS : GDK_KEY_RELEASE);
  event->key.window = window;
  event->key.send_event = TRUE;
  event->key.time = GDK_CURRENT_TIME;
  event->key.keyval = keyval;
  event->key.state = state;
  event->key.hardware_keycode = HardwareKeycode(widget, keyval);
  event->key.is_modifier = IsModifierKeyval(keyval) ? 1 : 0;
  // gdk_event_free frees this string, so it must be a copy, and null becomes "". The length counts
  // bytes: "é" in UTF-8 gives 2.
  event->key.string = g_strdup(text != nullptr ? text : "");
  event->key.length = static_cast<gint>(std::strlen(event->key.string));
  gdk_event_set_device(event, Keyboard(widget));
  Deliver(event);
}

void SendFocus(GtkWidget* widget, bool in) {
  // Straight to the widget: the main loop's path would ask the X server
  // about an offscreen window it has never seen.
  GdkWindow* gdkWindow = EventWindow(widget);
  if (gdkWindow == nullptr) return;
  GdkEvent* event = gdk_event_new(GDK_FOCUS_CHANGE);
  event->focus_change.window = gdkWindow;
  event->focus_change.send_event = TRUE;
  event->focus_change.in = in ? TRUE : FALSE;
  // This call sets the widget's focus state as well as sending the event, but does not take the
  // event over, so it is freed here.
  gtk_widget_send_focus_change(widget, event);
  gdk_event_free(event);
}

guint KeyvalOfNonTextKey(UINT virtualKey) {
  // Both sets number F1 to F24 without gaps, so the offset carries over: VK_F1 + 4 becomes
  // GDK_KEY_F1 + 4, which is F5.
  if (virtualKey >= VK_F1 && virtualKey <= VK_F1 + 23) return GDK_KEY_F1 + (virtualKey - VK_F1);
  switch (virtualKey) {
    case VK_PRIOR: return GDK_KEY_Page_Up;
    case VK_NEXT: return GDK_KEY_Page_Down;
    case VK_END: return GDK_KEY_End;
    case VK_HOME: return GDK_KEY_Home;
    case VK_LEFT: return GDK_KEY_Left;
    case VK_UP: return GDK_KEY_Up;
    case VK_RIGHT: return GDK_KEY_Right;
    case VK_DOWN: return GDK_KEY_Down;
    case VK_INSERT: return GDK_KEY_Insert;
    case VK_DELETE: return GDK_KEY_Delete;
    // Codes that name no side count as the left key.
    case VK_SHIFT:
    case VK_LSHIFT: return GDK_KEY_Shift_L;
    case VK_RSHIFT: return GDK_KEY_Shift_R;
    case VK_CONTROL:
    case VK_LCONTROL: return GDK_KEY_Control_L;
    case VK_RCONTROL: return GDK_KEY_Control_R;
    case VK_MENU:
    case VK_LMENU: return GDK_KEY_Alt_L;
    case VK_RMENU: return GDK_KEY_Alt_R;
    case VK_CAPITAL: return GDK_KEY_Caps_Lock;
    case VK_PAUSE: return GDK_KEY_Pause;
    case VK_APPS: return GDK_KEY_Menu;
    // 0 means the key is not in this table; letters, digits, Enter and Backspace, for example, end
    // here.
    default: return 0;
  }
}

guint KeyvalOfCharacter(UINT character) {
  // These four control characters stand for real keys and get their keyvals by name, before the
  // test below turns the other control characters away.
  switch (character) {
    case 8: return GDK_KEY_BackSpace;
    case 9: return GDK_KEY_Tab;
    case 13: return GDK_KEY_Return;
    case 27: return GDK_KEY_Escape;
    default: break;
  }
  if (character < 0x20 || character == 0x7F) return 0;
  // Takes a whole code point, so a surrogate pair must be joined beforehand. A character without a
  // keysym of its own gets its code plus 0x01000000: U+4E2D becomes 0x01004E2D.
  return gdk_unicode_to_keyval(character);
}

}  // namespace platform::web
