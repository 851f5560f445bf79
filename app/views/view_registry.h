// The process-wide registry of the plug-in modules' views: every "myview"
// control that finished OnInit, with the window its module gave it (or
// none), in the order they came. The main window broadcasts application
// messages to the view windows and moves the keyboard focus to the control
// of a view window through it.
//
// Each entry keeps the window handle beside the control: a module may
// destroy a view window on its own, so a poster checks IsWindow first
// (PostToViews does) and a dead window is never written to.
//
// UI thread only, like the controls; no lock.
#pragma once

#include <vector>

#include "dui/core/dui_weak_ref.h"
#include "platform/base/wintypes.h"

class CControlBase;
class CDuiMyView;
class CWnd;

class CViewRegistry {
 public:
  // Appends an entry; `window` may be null (no module gave a view).
  void Add(CDuiMyView* control, CWnd* window);
  // Removes the first entry of `control`; nothing when it has none.
  void Remove(const CDuiMyView* control);

  int Count() const { return static_cast<int>(m_entries.size()); }
  // The control of entry `index` (null once it went, or out of range).
  CControlBase* ControlAt(int index) const;
  // The window object and handle the entry was made with. The object is
  // usable only while IsWindow(HandleAt(index)): a module may end its view.
  CWnd* WindowAt(int index) const;
  HWND HandleAt(int index) const;
  // The control whose view window is `hwnd`; null for null or no entry.
  CControlBase* FindControlOfWindow(HWND hwnd) const;
  // Posts the message to every entry's window that still exists, in order;
  // the number of posts made.
  int PostToViews(UINT message, WPARAM wParam, LPARAM lParam) const;

 private:
  struct Entry {
    const CDuiMyView* key;  // identity only: the control removes itself while it is taken down
    DuiWeakRef<CControlBase> control;
    CWnd* window;
    HWND hwnd;
  };
  std::vector<Entry> m_entries;
};

CViewRegistry& GetViewRegistry();
