/*
 * Records where WebKit puts the text caret by giving a view an input method context of a type
 * registered here. WebKit calls NotifyCursorArea on that context, which stores the rectangle in
 * the instance, and LastCaretArea reads it back from the view's current context. TrackCaret must
 * have run on a view before there is anything to read. No table of views is kept: the record lives
 * and dies with the context.
 */
#include "platform/web/caret_tracker.h"

#include <webkit2/webkit2.h>

namespace {

struct PlatformCaretContext {
  // Must stay the first member: GObject treats a pointer to the instance as a pointer to its
  // parent type.
  WebKitInputMethodContext parent;
  int x;
  int y;
  int width;
  int height;
  // Tells a reported rectangle of zeros from no report at all.
  gboolean known;
};

struct PlatformCaretContextClass {
  WebKitInputMethodContextClass parent;
};

constexpr const char* kTypeName = "PlatformCaretContext";

void ClassInit(gpointer klass, gpointer);
void InstanceInit(GTypeInstance* instance, gpointer);

// A type name is registered once per process, but each program folder of a
// test loads its own copy of this module: a later copy takes the type the
// first one registered (modules are never unloaded).
GType CaretContextType() {
  static GType type = 0;
  if (type != 0) return type;
  // A type found by name brings the handlers and instance size of the copy that registered it, so
  // the struct's layout must be the same in every copy.
  type = g_type_from_name(kTypeName);
  if (type == 0) {
    type = g_type_register_static_simple(WEBKIT_TYPE_INPUT_METHOD_CONTEXT, kTypeName,
                                         sizeof(PlatformCaretContextClass), ClassInit, sizeof(PlatformCaretContext),
                                         InstanceInit, static_cast<GTypeFlags>(0));
  }
  return type;
}

PlatformCaretContext* CaretContextOf(WebKitWebView* view) {
  WebKitInputMethodContext* context = webkit_web_view_get_input_method_context(view);
  // The view may hold no context or one of another type; the cast below is valid only after this
  // check.
  if (context == nullptr || !G_TYPE_CHECK_INSTANCE_TYPE(context, CaretContextType())) return nullptr;
  return reinterpret_cast<PlatformCaretContext*>(context);
}

void NotifyCursorArea(WebKitInputMethodContext* context, int x, int y, int width, int height) {
  auto* self = reinterpret_cast<PlatformCaretContext*>(context);
  self->x = x;
  self->y = y;
  self->width = width;
  self->height = height;
  self->known = TRUE;
}

// No composition ever runs inside the engine.
void GetPreedit(WebKitInputMethodContext*, gchar** text, GList** underlines, guint* cursorOffset) {
  // The caller frees the text, so it gets an allocated empty string, not a literal.
  if (text != nullptr) *text = g_strdup("");
  if (underlines != nullptr) *underlines = nullptr;
  if (cursorOffset != nullptr) *cursorOffset = 0;
}

// FALSE leaves the key to WebKit, which handles it as ordinary input.
gboolean FilterKeyEvent(WebKitInputMethodContext*, GdkEventKey*) { return FALSE; }

void ClassInit(gpointer klass, gpointer) {
  WebKitInputMethodContextClass* base = &static_cast<PlatformCaretContextClass*>(klass)->parent;
  base->notify_cursor_area = NotifyCursorArea;
  base->get_preedit = GetPreedit;
  base->filter_key_event = FilterKeyEvent;
}

void InstanceInit(GTypeInstance* instance, gpointer) {
  auto* self = reinterpret_cast<PlatformCaretContext*>(instance);
  self->x = self->y = self->width = self->height = 0;
  self->known = FALSE;
}

}  // namespace

namespace platform::web {

void TrackCaret(WebKitWebView* view) {
  if (view == nullptr) return;
  GObject* context = G_OBJECT(g_object_new(CaretContextType(), nullptr));
  webkit_web_view_set_input_method_context(view, WEBKIT_INPUT_METHOD_CONTEXT(context));
  // The view holds its own reference by now; this drops the one from g_object_new.
  g_object_unref(context);
}

bool LastCaretArea(WebKitWebView* view, CaretArea& area) {
  PlatformCaretContext* context = view != nullptr ? CaretContextOf(view) : nullptr;
  // On false, `area` is left as the caller had it.
  if (context == nullptr || !context->known) return false;
  area = CaretArea{context->x, context->y, context->width, context->height};
  return true;
}

}  // namespace platform::web
