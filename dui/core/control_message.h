// The numbered messages a control sends to its parent object and handler,
// and the framework services that control dispatch and click actions reach
// outside the control tree.
#pragma once

#include "platform/base/wintypes.h"
#include "platform/mfc/cstring.h"

class CControlBase;
class CDlgBase;
class CDuiHandler;
class CDuiObject;

enum DuiMessageId : UINT {
  CTRL_MSG_BUTTON_DOWN = 1,
  CTRL_MSG_BUTTON_UP = 2,
  MSG_MOUSE_LDBLCLK = 3,       // wParam mouse flags, lParam address of the point
  MSG_CHECK_CHANGED = 4,       // wParam the row, node or -1, lParam the new check state
  CTRL_MSG_SCROLL_POS = 5,
  CTRL_MSG_EDIT_CLICK = 6,
  CTRL_MSG_TAB_BUTTON = 6,
  MSG_MOUSE_MOVE = 7,          // the mouse moves inside the control
  MSG_MOUSE_LEAVE = 8,         // once per exit
  MSG_MOUSE_LDOWN = 9,
  MSG_MOUSE_LUP = 10,
  MSG_MOUSE_RDOWN = 11,
  MSG_MOUSE_RUP = 12,
  MSG_KEY_DOWN = 13,           // wParam key, lParam modifier code
  MSG_MOUSE_RDBLCLK = 15,
  CTRL_MSG_LIST_SELECT = 16,   // lParam the chosen row
  CTRL_MSG_LIST_DELETE = 17,   // lParam the row to delete
  MSG_DROP_FILE = 18,          // wParam address of the point, lParam address of the file text
  MSG_FOCUS_CHANGE = 19,       // wParam 1 gained, 0 lost
  MSG_KEY_UP = 20,
  MSG_CONTROL_SIZE = 21,       // wParam width, lParam height; to the handler only
  MSG_DIALOG_LBUTTON = 22,
  MSG_CONTROL_DRAG = 23,       // wParam address of the move (dx, dy), lParam address of the point
  MSG_DIALOG_DEACTIVATE = 24,
  MSG_DIALOG_RBUTTON = 25,
  CTRL_MSG_EDIT_IMAGE_LEAVE = 26,
  CTRL_MSG_EDIT_TEXT_CHANGE = 28,
  CTRL_MSG_SEARCH = 29,        // wParam 0, lParam the search text (UTF-16, valid during the call only)
  CTRL_MSG_ROW_CLICK = 30,     // wParam the recycled item showing the row (valid during the call only), lParam the row
  CTRL_MSG_ROW_RCLICK = 31,    // the same for the right button
  CTRL_MSG_SCROLL_LIMIT = 32,
};

// CTRL_MSG_EDIT_CLICK's lParam: the mouse button went down or came up.
inline constexpr LPARAM kEditClickDown = 1;
inline constexpr LPARAM kEditClickUp = 2;

// The notification message of menus opened by a "menu:" action.
inline constexpr UINT kDuiMenuCommandMessage = 0x414;  // WM_USER+20

// A click queued on the task worker ("taskmsg").
struct DuiActionTaskInfo {
  UINT id = 0;
  UINT msg = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  CString name;
  CString action;
  CDuiObject* dialog = nullptr;  // the owning dialog's object part, or null
};

// A program a "run:" action starts; the path is canonical and inside the
// program folder.
struct DuiRunCommand {
  CString path;
  CString parameters;
  BOOL elevate = FALSE;
  BOOL wait = FALSE;
};

// Services installed by the framework runtime and the dialog base at
// start-up; the popup services (menus, tray menu, skin and quantity
// popups) by the advanced controls' library, whose classes core cannot
// name. A missing service makes its action do nothing, as a dialog or
// menu name that does not exist would.
struct DuiControlServices {
  // CDuiHandler::OnDuiMessage of `handler`.
  LRESULT (*callHandler)(CDuiHandler* handler, UINT id, const CString& name, UINT msg, WPARAM wParam,
                         LPARAM lParam) = nullptr;
  // The system's registered handlers, when no handler is found up the tree.
  LRESULT (*callSystemHandlers)(UINT id, const CString& name, UINT msg, WPARAM wParam, LPARAM lParam) = nullptr;
  // Tells a handler the control it was attached to.
  void (*attachHandler)(CDuiHandler* handler, CControlBase* control) = nullptr;
  // Removes a handler from the system's handler list.
  void (*removeHandler)(CDuiHandler* handler) = nullptr;
  void (*queueActionTask)(const DuiActionTaskInfo& task) = nullptr;
  // "dlg:" (modal) and "win:" (modeless); owner may be null.
  void (*showDialog)(const CString& name, CDlgBase* owner, BOOL modal) = nullptr;
  // "close-window:": the open dialog of that name ends as with Cancel.
  void (*closeDialog)(const CString& name) = nullptr;
  // "menu:": builds the named menu for `owner` at a screen point; the menu
  // window, unshown, or null when the menu cannot be loaded.
  HWND (*loadMenu)(CControlBase* owner, const CString& name, CDlgBase* ownerDialog, POINT screen,
                   UINT notifyMessage) = nullptr;
  // The tray icon's right click: the dialog's tray menu at the cursor.
  void (*showTrayMenu)(CDlgBase* dialog, const CString& menuName, CDuiHandler* handler) = nullptr;
  // The dialog's skin button: the skin chooser under `skinButton`.
  void (*showSkinPopup)(CDlgBase* dialog, CControlBase* skinButton) = nullptr;
  // A button's "dlg_vol:" action: the quantity popup of document `xml`
  // beside `button`, writing into the control named `target`.
  void (*showVolPopup)(CControlBase* button, const CString& xml, const CString& target) = nullptr;
  // "link:": the shell's "open" verb.
  void (*openLink)(const CString& target) = nullptr;
  // "run:".
  void (*runProgram)(const DuiRunCommand& command) = nullptr;
  // At shutdown: the rich edit's text services library goes.
  void (*freeTextServices)() = nullptr;
};

void SetDuiControlServices(const DuiControlServices& services);
const DuiControlServices& GetDuiControlServices();

// The "run:" command text (after the prefix) as a program to start: lower
// case, "admin@" asks for elevation, a trailing "&" waits, a name without
// ".exe" is looked up as a string resource, "{platpath}" is the program
// folder, "|" separates the parameters. False when the text is empty or the
// program would lie outside the program folder.
BOOL ParseRunCommand(const CString& text, DuiRunCommand& out);

// True when `text` starts with `prefix` (case matters); what follows goes to
// `rest`. How action and colour texts pick their kind.
bool DuiTakePrefix(const CString& text, LPCWSTR prefix, CString& rest);

// Whether `target` is an address the shell may open for a link: http, https
// or mailto (the scheme in any case) with something after it. A file or any
// other scheme would let a skin, a page or a row start a program.
bool DuiIsWebOrMailAddress(const CString& target);

// The target of a "link:" action, checked before it reaches the shell: true
// for a web or mail address; anything else is logged (naming `source`, the
// control) and refused.
bool DuiAcceptLinkAction(const CString& target, const CString& source);
