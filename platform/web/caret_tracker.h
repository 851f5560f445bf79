// Where WebKit puts the caret of a page's focused text field. WebKit tells
// the caret's rectangle only to the view's input method, so the view gets an
// input method of its own that records it and takes no keys: typed text
// comes from the host (its keys and its IME's characters), never from an
// input method inside the offscreen window. Internal to the web module; UI
// thread only.
#pragma once

typedef struct _WebKitWebView WebKitWebView;

namespace platform::web {

// Gives `view` the recording input method.
void TrackCaret(WebKitWebView* view);

struct CaretArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The last caret rectangle WebKit reported for `view` (view coordinates);
// false before a text field of the page had the focus. WebKit leaves out
// moves of a few pixels, so the rectangle may lag a character behind.
bool LastCaretArea(WebKitWebView* view, CaretArea& area);

}  // namespace platform::web
