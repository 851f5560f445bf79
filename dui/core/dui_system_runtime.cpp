// The runtime's lists (dialogs, handlers, control factories), handler
// delivery, control look-up, dialog creation and the task worker's entry.
#include <algorithm>

#include "dui/core/action_task.h"
#include "dui/core/control_base.h"
#include "dui/core/dui_delete_later.h"
#include "dui/core/dui_handler.h"
#include "dui/core/dui_system.h"
#include "dui/core/dui_timer.h"
#include "foundation/app_log.h"
#include "platform/base/handles.h"
#include "platform/base/heap.h"
#include "platform/base/lasterror.h"
#include "platform/base/sync.h"
#include "platform/shell/shellapi.h"
#include "platform/user/user.h"

namespace {

// CreateDuiDialog takes this builder first and falls back to g_defaultBuilder when it is null;
// with both null no dialog can be built. Setting null here therefore brings the default back.
IDuiDialogBuilder* g_builder = nullptr;
IDuiDialogBuilder* g_defaultBuilder = nullptr;

template <typename T>
bool Contains(const std::vector<T*>& list, const T* item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

template <typename T>
void EraseAll(std::vector<T*>& list, const T* item) {
  // Takes out every occurrence, not just the first, and does nothing when the item is absent.
  // ForgetDialog relies on both: it runs over lists that may hold the dialog twice or not at all.
  std::erase(list, item);
}

template <typename T>
void AddOnce(std::vector<T*>& list, T* item) {
  if (!Contains(list, static_cast<const T*>(item))) list.push_back(item);
}

}  // namespace

void DuiSystem::SetDialogBuilder(IDuiDialogBuilder* builder) { g_builder = builder; }
IDuiDialogBuilder* DuiSystem::GetDialogBuilder() { return g_builder; }
void DuiSystem::SetDefaultDialogBuilder(IDuiDialogBuilder* builder) { g_defaultBuilder = builder; }

// ---- dialog list --------------------------------------------------------------

void DuiSystem::AddDuiDialog(IDuiSystemDialog* dialog) {
  // There is no check for duplicates, so a dialog added twice is listed and visited twice until it
  // is removed.
  if (dialog) m_vecDuiDialog.push_back(dialog);
}

void DuiSystem::AddMainDuiDialog(IDuiSystemDialog* dialog) {
  if (!dialog) return;
  // The main dialog is simply the one at index 0, which PostTaskToMainDialog uses. Erasing first
  // turns a dialog that is already listed into a move to the front instead of a second entry.
  EraseAll(m_vecDuiDialog, dialog);
  m_vecDuiDialog.insert(m_vecDuiDialog.begin(), dialog);
}

// TRUE means the runtime has taken over the deletion, and the caller must not delete the dialog.
// FALSE means it was not listed and still belongs to the caller, which is why callers here write
// "if (!RemoveDuiDialog(d)) delete d".
BOOL DuiSystem::RemoveDuiDialog(IDuiSystemDialog* dialog) {
  if (!dialog) return FALSE;
  CDuiObject* object = dialog->GetSystemObject();
  // Removed already and waiting for the end of the turn: still the runtime's.
  if (object && DuiIsWaitingToBeFreed(object)) return TRUE;
  const auto it = std::find(m_vecDuiDialog.begin(), m_vecDuiDialog.end(), dialog);
  if (it == m_vecDuiDialog.end()) return FALSE;
  // This erases one entry; ForgetDialog then clears any further ones along with the other lists,
  // so no look-up can return the dialog while it waits to be freed.
  m_vecDuiDialog.erase(it);
  ForgetDialog(dialog);
  // Inside a turn its window may be running the handler that removes it:
  // hidden now, destroyed with the object after the turn.
  if (DuiMessageTurn::IsRunning())
    if (HWND hwnd = dialog->GetSystemWindow(); hwnd && ::IsWindowVisible(hwnd))
      ::ShowWindow(hwnd, SW_HIDE);
  // A dialog with its controls is the largest set of objects the program
  // frees at once.
  DuiFreeAfterTurn(object, [dialog] {
    // The delete comes first, so that the memory it frees is there when the heap pages are handed
    // back.
    delete dialog;
    platform::ReturnFreedHeapPages();
  });
  return TRUE;
}

// Drops the pointer from every list without deleting anything. A new list of dialogs must be added
// here too, or it would keep a dangling pointer after the dialog is freed.
void DuiSystem::ForgetDialog(IDuiSystemDialog* dialog) {
  if (!dialog) return;
  EraseAll(m_vecDuiDialog, dialog);
  EraseAll(m_vecCreatedDialog, dialog);
  EraseAll(m_setNonMain, dialog);
  EraseAll(m_setFlag1, dialog);
  EraseAll(m_vecFlag4, dialog);
  EraseAll(m_setFlag8, dialog);
  // Otherwise the next CreateHiddenDialog would try to remove and delete a dialog that is already
  // gone.
  if (m_pPreCreatedDialog == dialog) m_pPreCreatedDialog = nullptr;
}

IDuiSystemDialog* DuiSystem::GetSystemDialogAt(int index) const {
  // The size is cast to int so that a negative index is compared as a signed number. With three
  // dialogs, 0 to 2 are valid, and -1 and 3 give null.
  if (index < 0 || index >= static_cast<int>(m_vecDuiDialog.size())) return nullptr;
  return m_vecDuiDialog[static_cast<size_t>(index)];
}

CDlgBase* DuiSystem::GetDuiDialogAt(int index) const {
  IDuiSystemDialog* dialog = GetSystemDialogAt(index);
  return dialog ? dialog->GetSystemDlgBase() : nullptr;
}

IDuiSystemDialog* DuiSystem::GetSystemDialog(const CString& name) const {
  for (IDuiSystemDialog* dialog : m_vecDuiDialog) {
    CDuiObject* object = dialog ? dialog->GetSystemObject() : nullptr;
    // Compares the object's own name, not its template name. When several dialogs share a name,
    // the first in list order wins, so the main dialog is tried before the others.
    if (object && object->GetName() == name) return dialog;
  }
  return nullptr;
}

CDlgBase* DuiSystem::GetDuiDialog(const CString& name) const {
  IDuiSystemDialog* dialog = GetSystemDialog(name);
  return dialog ? dialog->GetSystemDlgBase() : nullptr;
}

CDlgBase* DuiSystem::FindDuiDialog(const CString& text) const {
  for (IDuiSystemDialog* dialog : m_vecDuiDialog) {
    // A match anywhere in the template name is enough: the text "login" finds "dlg_login.xml".
    // FindCreatedDialog, in contrast, wants the whole name.
    if (dialog && dialog->GetSystemXmlName().Find(text) >= 0) return dialog->GetSystemDlgBase();
  }
  return nullptr;
}

bool DuiSystem::IsDialogListed(const IDuiSystemDialog* dialog) const {
  return dialog && Contains(m_vecDuiDialog, dialog);
}

bool DuiSystem::IsDialogAlive(const IDuiSystemDialog* dialog) const {
  // Also counts a dialog that was created but left out of the main list. Pointers are compared and
  // the dialog itself is not read, so a pointer to one already destroyed may be asked about.
  return dialog && (Contains(m_vecDuiDialog, dialog) || Contains(m_vecCreatedDialog, dialog));
}

void DuiSystem::AddCreatedDialog(IDuiSystemDialog* dialog) {
  if (dialog) m_vecCreatedDialog.push_back(dialog);
}

void DuiSystem::RemoveCreatedDialog(IDuiSystemDialog* dialog) { EraseAll(m_vecCreatedDialog, dialog); }

IDuiSystemDialog* DuiSystem::FindCreatedSystemDialog(const CString& xmlName) const {
  for (IDuiSystemDialog* dialog : m_vecCreatedDialog) {
    // Needs the full template name. CreateDuiDialog and ShowDuiDialog both use this to find an
    // open dialog before they build another.
    if (dialog && dialog->GetSystemXmlName() == xmlName) return dialog;
  }
  return nullptr;
}

CDlgBase* DuiSystem::FindCreatedDialog(const CString& xmlName) const {
  IDuiSystemDialog* dialog = FindCreatedSystemDialog(xmlName);
  return dialog ? dialog->GetSystemDlgBase() : nullptr;
}

void DuiSystem::RegisterShownDialog(IDuiSystemDialog* dialog) {
  if (!dialog) return;
  const UINT flags = dialog->GetSystemFuncFlags();
  // The flags are tested one by one, so a dialog with several of them enters several lists.
  // AddOnce lets the same dialog be registered again without a second entry.
  if (flags & kDlgFuncAutoOffset) AddOnce(m_setFlag1, dialog);
  if (flags & kDlgFuncCustomSave) AddOnce(m_vecFlag4, dialog);
  if (flags & kDlgFuncAmountLimit) AddOnce(m_setFlag8, dialog);
  // Find gives -1 when the text is absent. Any template name that contains "dlg_main", even as
  // part of a longer name, stays out of the non-main list.
  if (dialog->GetSystemXmlName().Find(u"dlg_main") < 0) AddOnce(m_setNonMain, dialog);
}

void DuiSystem::UnregisterShownDialog(IDuiSystemDialog* dialog) {
  // Clears all four lists without reading the dialog's flags, so it works even if the flags have
  // changed since the dialog was registered.
  EraseAll(m_setFlag1, dialog);
  EraseAll(m_vecFlag4, dialog);
  EraseAll(m_setFlag8, dialog);
  EraseAll(m_setNonMain, dialog);
}

bool DuiSystem::IsShownNonMain(const IDuiSystemDialog* dialog) const { return Contains(m_setNonMain, dialog); }
bool DuiSystem::IsShownAutoOffset(const IDuiSystemDialog* dialog) const { return Contains(m_setFlag1, dialog); }

void DuiSystem::BroadcastToDialogs() {
  // Walks by index and reads the size anew each round, because the window procedure that handles
  // the message may add or remove dialogs, which would invalidate an iterator.
  for (size_t i = 0; i < m_vecDuiDialog.size(); ++i) {
    IDuiSystemDialog* dialog = m_vecDuiDialog[i];
    HWND hwnd = dialog ? dialog->GetSystemWindow() : nullptr;
    // SendMessageW returns only after the window has handled the message, so the dialogs are
    // served one after the other in list order.
    if (hwnd && ::IsWindow(hwnd)) ::SendMessageW(hwnd, WM_USER + 9, 0, 0);
  }
}

void DuiSystem::RefreshDialogBackgrounds() {
  for (size_t i = 0; i < m_vecDuiDialog.size(); ++i) {
    if (IDuiSystemDialog* dialog = m_vecDuiDialog[i]) dialog->ReloadSystemBackground();
  }
}

BOOL DuiSystem::PostTaskToMainDialog(DuiFrame::IBaseTask* task, DuiFrame::DuiTaskMgr* manager) {
  IDuiSystemDialog* main = GetSystemDialogAt(0);
  HWND hwnd = main ? main->GetSystemWindow() : nullptr;
  if (!task || !hwnd) return FALSE;
  // The posted message carries a reference of its own, which whoever handles it must release. It
  // is taken before posting, since another thread could handle the message before PostMessageW
  // returns.
  task->AddRef();
  if (::PostMessageW(hwnd, kDuiTaskMessage, reinterpret_cast<WPARAM>(task), reinterpret_cast<LPARAM>(manager)))
    return TRUE;
  // Nobody will receive the message, so its reference is taken back. The caller's own reference is
  // untouched, and FALSE leaves the task in its hands.
  task->Release();
  return FALSE;
}

namespace {

const char16_t kTaskRelayClass[] = u"DuiFrameTaskRelay";

LRESULT CALLBACK TaskRelayProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Everything except the task message gets the default treatment, including the messages that
  // create and destroy the window.
  if (msg != kDuiTaskMessage) return ::DefWindowProcW(hwnd, msg, wParam, lParam);
  auto* task = reinterpret_cast<DuiFrame::IBaseTask*>(wParam);
  if (!task) return 0;
  // Handed on with a reference of its own; this message's goes.
  if (DuiSystem* dui = DuiSystem::GetInstancePtr())
    dui->PostTaskToMainDialog(task, reinterpret_cast<DuiFrame::DuiTaskMgr*>(lParam));
  // Counted through: QueueTaskForUIThread added one reference, PostTaskToMainDialog added one for
  // its own message, and this releases the first. One reference is left travelling with the task.
  task->Release();
  return 0;
}

}  // namespace

void DuiSystem::CreateTaskRelay() {
  // A local static runs the registration once per process. The relay can be destroyed and created
  // again without registering the class a second time, which would fail.
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &TaskRelayProc;
    wc.lpszClassName = kTaskRelayClass;
    return ::RegisterClassW(&wc) != 0;
  }();
  (void)registered;
  // HWND_MESSAGE makes a window that is not shown and exists just to receive messages. They are
  // dispatched on the thread that creates it, so this must be called on the UI thread.
  m_hTaskRelay = ::CreateWindowExW(0, kTaskRelayClass, u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  if (!m_hTaskRelay) LogEvent(4, u"DuiSystem: no task relay window, UI tasks will not run");
}

void DuiSystem::DestroyTaskRelay() {
  if (!m_hTaskRelay) return;
  // Tasks on their way to the UI thread are dropped.
  MSG msg;
  // PeekMessageW sees only the calling thread's queue, so this must run on the thread that created
  // the relay. The queue is emptied before the window goes, because destroying a window discards
  // its posted messages and their task references would never be released.
  while (::PeekMessageW(&msg, m_hTaskRelay, kDuiTaskMessage, kDuiTaskMessage, PM_REMOVE)) {
    auto* task = reinterpret_cast<DuiFrame::IBaseTask*>(msg.wParam);
    if (!task) continue;
    // The task is told it was dropped while the message's reference still keeps it alive; the
    // release has to come second.
    task->OnTaskDone(reinterpret_cast<DuiFrame::DuiTaskMgr*>(msg.lParam), DuiFrame::kTaskDropped);
    task->Release();
  }
  ::DestroyWindow(m_hTaskRelay);
  // From here on QueueTaskForUIThread returns FALSE, and a second DestroyTaskRelay does nothing.
  m_hTaskRelay = nullptr;
}

BOOL DuiSystem::QueueTaskForUIThread(DuiFrame::IBaseTask* task, DuiFrame::DuiTaskMgr* manager) {
  // Posting works from any thread, which makes this the worker's way to the UI thread. Before the
  // relay exists, or after it is destroyed, the caller gets FALSE and no reference is taken.
  if (!task || !m_hTaskRelay) return FALSE;
  task->AddRef();
  if (::PostMessageW(m_hTaskRelay, kDuiTaskMessage, reinterpret_cast<WPARAM>(task),
                     reinterpret_cast<LPARAM>(manager)))
    return TRUE;
  task->Release();
  return FALSE;
}

// ---- dialog creation ------------------------------------------------------------

IDuiSystemDialog* DuiSystem::CreateDuiDialog(LPCWSTR xmlTemplate, CDuiObject* parent, const CString& dialogName,
                                             BOOL modal, UINT resourceId, BOOL registerDialog, BOOL activate,
                                             UINT value, const CString& tag) {
  const CString reference(xmlTemplate ? xmlTemplate : u"");
  DuiDialogSetup setup;
  setup.parent = parent;
  setup.value = value;
  setup.tag = tag;
  setup.dialogName = dialogName;
  // The first five characters decide: text that starts with "<?xml" is the template itself, and
  // anything else is a name to look up. For XML text xmlFile stays empty, and the "only_one" check
  // is skipped.
  if (reference.Left(5) == u"<?xml") {
    setup.xmlText = reference;
  } else {
    setup.xmlFile = GetXmlName(reference);
    if (setup.xmlFile.IsEmpty()) {
      LogEvent(4, u"CreateDuiDialog %s failed, the skin has no such template", reference.GetString());
      return nullptr;
    }
    // "only_one": while a dialog of this template that says so is open, it
    // is shown instead of a second one.
    IDuiSystemDialog* open = FindCreatedSystemDialog(setup.xmlFile);
    if (open && (open->GetSystemFuncFlags() & kDlgFuncOnlyOne)) {
      LogEvent(2, u"CreateDuiDialog %s: only one may be open; the open one is shown", reference.GetString());
      open->ShowSystemFront();
      // Null here does not mean an error. The caller gets no pointer to the dialog that was
      // brought forward, and cannot tell this from a failed creation by the result alone.
      return nullptr;
    }
  }

  // The owner window comes from a parent dialog of the kinds that own what
  // they open, or from a control's dialog; only a dialog parent also gives
  // its template id.
  HWND owner = nullptr;
  IDuiSystemDialog* ownerDialog = nullptr;
  if (parent) {
    if (parent->MatchClassName(u"dlg")) {
      if (auto* dialog = dynamic_cast<IDuiSystemDialog*>(parent)) {
        const CString kind = dialog->GetSystemKind();
        if (kind == u"dlg" || kind == u"aibot_dlg") {
          owner = dialog->GetSystemWindow();
          ownerDialog = dialog;
        } else if (kind == u"rgn_dlg") {
          // A "rgn_dlg" passes on its host window as the owner when it has one, and its own window
          // otherwise.
          const HWND host = dialog->GetSystemHostWindow();
          owner = host ? host : dialog->GetSystemWindow();
          ownerDialog = dialog;
        }
      }
    } else if (auto* control = dynamic_cast<CControlBase*>(parent)) {
      if (auto* dialog = dynamic_cast<IDuiSystemDialog*>(control->GetParentDialogSite(TRUE)))
        owner = dialog->GetSystemWindow();
    }
  }
  // The first id that is not 0 wins: the caller's, then the owner dialog's, then the default. With
  // resourceId 0 and an owner dialog whose template id is 130, the result is 130; without such a
  // dialog it is the default id.
  UINT id = resourceId;
  if (id == 0 && ownerDialog) id = ownerDialog->GetSystemTemplateId();
  if (id == 0) id = GetDefaultDialogId();
  RememberDefaultDialogId(id);

  IDuiDialogBuilder* builder = g_builder ? g_builder : g_defaultBuilder;
  if (!builder) {
    LogEvent(4, u"CreateDuiDialog %s: no dialog builder", reference.GetString());
    return nullptr;
  }
  IDuiSystemDialog* dialog = builder->BuildDialog(id, owner, activate, setup.xmlFile, setup.xmlText);
  if (!dialog) return nullptr;
  // The parent, value, tag and name are handed over before the dialog is listed and before
  // CreateSystemWindow runs, so code reached from either step can count on them.
  dialog->SetupForSystem(setup);
  if (registerDialog) AddDuiDialog(dialog);
  // A modal dialog is returned without this step; ShowDuiDialog carries on with RunSystemModal.
  if (!modal) {
    HWND windowOwner = owner;
    // The desktop stands in only when no parent was given at all. A parent that yields no window
    // leaves the owner null.
    if (!windowOwner && !parent) windowOwner = ::GetDesktopWindow();
    if (!dialog->CreateSystemWindow(windowOwner)) {
      LogEvent(4, u"CreateDuiDialog %s: the window was not created", reference.GetString());
      // A registered dialog is removed and freed through the list. One created with registerDialog
      // FALSE is not listed, so RemoveDuiDialog returns FALSE and it is deleted here.
      if (!RemoveDuiDialog(dialog)) delete dialog;
      return nullptr;
    }
  }
  return dialog;
}

INT_PTR DuiSystem::ShowDuiDialog(LPCWSTR xmlTemplate, CDuiObject* parent, const CString& dialogName, BOOL modal,
                                 int placement, const DialogCallback& callback, UINT value, const CString& tag) {
  const CString name = GetXmlName(xmlTemplate);
  // A name no resource declares names nothing; it must not match the
  // dialogs built from XML text, whose template name is empty too.
  if (name.IsEmpty()) {
    LogEvent(4, u"ShowDuiDialog %s: no such dialog template", xmlTemplate ? xmlTemplate : u"");
    return 0;
  }
  // Any open dialog of this template is brought forward, whether or not it has the "only_one" flag
  // that CreateDuiDialog asks for. The callback is not run and the new value and tag are not used.
  if (IDuiSystemDialog* open = FindCreatedSystemDialog(name)) {
    open->ShowSystemFront();
    return 0;
  }
  IDuiSystemDialog* dialog = CreateDuiDialog(xmlTemplate, parent, dialogName, modal, 0, TRUE, TRUE, value, tag);
  if (!dialog) return 0;
  // Runs before the dialog is shown, so the caller can still prepare it. A modeless dialog has
  // been through CreateSystemWindow by now, a modal one has not.
  if (callback) callback(dialog);
  if (modal) {
    const INT_PTR result = dialog->RunSystemModal();
    // The result is saved first, because the dialog may be deleted by this call. A modeless dialog
    // instead stays listed, and the runtime keeps it until it is removed.
    RemoveDuiDialog(dialog);
    return result;
  }
  dialog->ShowSystemModeless(placement);
  return 0;
}

void DuiSystem::CreateHiddenDialog(LPCWSTR xmlTemplate, const CString& dialogName) {
  if (m_pPreCreatedDialog) {
    IDuiSystemDialog* old = m_pPreCreatedDialog;
    // Cleared before the old dialog is removed, so the member does not point at an object under
    // deletion.
    m_pPreCreatedDialog = nullptr;
    if (!RemoveDuiDialog(old)) delete old;
  }
  IDuiSystemDialog* dialog = CreateDuiDialog(xmlTemplate, nullptr, dialogName, FALSE, 0, TRUE, TRUE, 0, CString());
  // Null is stored too when the creation fails, so a later call finds nothing to remove.
  m_pPreCreatedDialog = dialog;
  if (dialog && dialog->GetSystemWindow()) ::ShowWindow(dialog->GetSystemWindow(), SW_HIDE);
}

// ---- handler list -----------------------------------------------------------------

int DuiSystem::AddDuiHandler(CDuiHandler* handler) {
  if (!handler) return -1;
  const auto it = std::find_if(m_vecDuiHandler.begin(), m_vecDuiHandler.end(),
                               [handler](const DuiWeakRef<CDuiHandler>& listed) { return listed.Get() == handler; });
  // Adding a handler again returns its existing position: the second of three gives 1, and the
  // list stays as it was.
  if (it != m_vecDuiHandler.end()) return static_cast<int>(it - m_vecDuiHandler.begin());
  // The entry is a weak reference. When a handler is deleted elsewhere its entry stays and reads
  // null, so the positions of the handlers behind it do not shift.
  m_vecDuiHandler.emplace_back(handler);
  return static_cast<int>(m_vecDuiHandler.size()) - 1;
}

BOOL DuiSystem::RemoveDuiHandler(CDuiHandler* handler) {
  const auto it = std::find_if(m_vecDuiHandler.begin(), m_vecDuiHandler.end(),
                               [handler](const DuiWeakRef<CDuiHandler>& listed) { return listed.Get() == handler; });
  // A null handler would match an entry whose handler is already gone, so null has to be refused
  // here whatever the search found.
  if (!handler || it == m_vecDuiHandler.end()) return FALSE;
  m_vecDuiHandler.erase(it);
  // The dialogs and controls it served hold it weakly and see it go; a
  // handler removed from inside a message (its own, often) is freed after
  // the turn.
  DuiFreeAfterTurn(handler, [handler] { delete handler; });
  return TRUE;
}

BOOL DuiSystem::DetachDuiHandler(CDuiHandler* handler) {
  const auto it = std::find_if(m_vecDuiHandler.begin(), m_vecDuiHandler.end(),
                               [handler](const DuiWeakRef<CDuiHandler>& listed) { return listed.Get() == handler; });
  if (!handler || it == m_vecDuiHandler.end()) return FALSE;
  // Unlike RemoveDuiHandler this does not free the handler: after TRUE it is the caller's to
  // delete.
  m_vecDuiHandler.erase(it);
  return TRUE;
}

CDuiHandler* DuiSystem::GetDuiHandlerAt(int index) const {
  if (index < 0 || index >= static_cast<int>(m_vecDuiHandler.size())) return nullptr;
  // Null is possible for a valid index as well, when the handler listed there has been deleted.
  return m_vecDuiHandler[static_cast<size_t>(index)].Get();
}

BOOL DuiSystem::RegisterHandler(CDuiObject* object, CDuiHandler* handler, const CString& controlName, BOOL init) {
  if (!object || !handler) return FALSE;
  // The handler is listed before the control is looked up, so it also stays listed when the name
  // is not found and the result is FALSE.
  AddDuiHandler(handler);
  CDuiObject* target = object;
  if (!controlName.IsEmpty()) {
    target = GetControlByName(object, controlName);
    if (!target) return FALSE;
  }
  if (auto* control = dynamic_cast<CControlBase*>(target)) {
    control->SetDuiHandler(handler);
  } else if (auto* dialog = dynamic_cast<IDuiSystemDialog*>(target)) {
    dialog->SetSystemHandler(handler);
    handler->SetDuiObject(target);
  } else {
    handler->SetDuiObject(target);
  }
  // Comes last, so that OnInit runs with the handler already tied to its control or dialog.
  if (init) handler->OnInit();
  return TRUE;
}

void DuiSystem::RemoveAllDuiObjects() {
  // Teardown: everything goes now, also what waits for the end of a turn
  // (the plug-in modules whose code it runs are unloaded next).
  DuiFreeWaitingObjects();
  // Each deletion may reach back into the lists (a dialog forgets itself);
  // take them out first.
  std::vector<DuiWeakRef<CDuiHandler>> handlers;
  // With the member list empty, a destructor that calls RemoveDuiHandler finds nothing and cannot
  // start a second deletion or disturb the loop below.
  handlers.swap(m_vecDuiHandler);
  // A handler's destructor may delete another listed handler.
  for (const DuiWeakRef<CDuiHandler>& handler : handlers) delete handler.Get();
  std::vector<IDuiSystemDialog*> dialogs;
  dialogs.swap(m_vecDuiDialog);
  m_pPreCreatedDialog = nullptr;
  for (IDuiSystemDialog* dialog : dialogs) {
    // Clears the created and shown lists before the delete, so code run by the destructor no
    // longer finds this dialog through them.
    ForgetDialog(dialog);
    delete dialog;
  }
  DuiFreeWaitingObjects();
}

LRESULT DuiSystem::CallDuiHandler(UINT uID, const CString& strName, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  // Marks a message turn for the whole loop: a handler or dialog removed through the runtime
  // meanwhile is freed after the turn, not under the code that is still running.
  const DuiMessageTurn turn;
  // Every handler hears the name the message began with. The caller's text
  // is often the sender's own name (a menu item's, a dialog's), and a
  // handler may free the sender before the next one runs: a modal window it
  // opens deactivates the menu, which closes and takes its items along.
  const CString name = strName;
  // Handlers may add or remove others while they run, so the loop goes by index and reads the size
  // each time. Their return values are dropped and the result is 0.
  for (size_t i = 0; i < m_vecDuiHandler.size(); ++i) {
    if (CDuiHandler* handler = m_vecDuiHandler[i].Get()) handler->OnDuiMessage(uID, name, uMsg, wParam, lParam);
  }
  return 0;
}

void DuiSystem::CallDuiHandlerTimer(UINT uTimerID, const CString& strTimerName) {
  const DuiMessageTurn turn;
  // As above: the caller's name may belong to what a handler frees.
  const CString name = strTimerName;
  for (size_t i = 0; i < m_vecDuiHandler.size(); ++i) {
    // A copy, not a reference into the list: OnTimer may add a handler, and the vector could then
    // move its entries to new memory.
    const DuiWeakRef<CDuiHandler> handler = m_vecDuiHandler[i];
    if (!handler) continue;
    handler->OnTimer(uTimerID, name);
    // OnTimer may have removed or deleted the handler.
    if (handler) handler->RunTimerFunction(uTimerID);
  }
}

// ---- control look-up ------------------------------------------------------------------

CControlBase* DuiSystem::GetControlByIdBelow(CDuiObject* object, UINT id) {
  if (!object) return nullptr;
  // When the id matches an object that is no control, such as a dialog, the cast gives null and
  // the search does not go below it.
  if (object->GetID() == id) return dynamic_cast<CControlBase*>(object);
  CControlBase* found = nullptr;
  if (object->MatchClassName(u"dlg")) {
    if (auto* dialog = dynamic_cast<IDuiSystemDialog*>(object)) {
      found = dialog->FindSystemControlById(id, FALSE);
      if (!found) found = dialog->FindSystemControlById(id, TRUE);
    }
  } else if (auto* control = dynamic_cast<CControlBase*>(object)) {
    found = control->GetControlById(id);
  }
  return found;
}

CControlBase* DuiSystem::GetControlById(CDuiObject* object, UINT id) const {
  if (!object) return nullptr;
  CControlBase* found = GetControlByIdBelow(object, id);
  // Falls back to all listed dialogs, main dialog first, when the object has no such control. An
  // id found in the object skips the loop, so the nearest match wins.
  for (size_t i = 0; !found && i < m_vecDuiDialog.size(); ++i) {
    if (IDuiSystemDialog* dialog = m_vecDuiDialog[i]) found = dialog->FindSystemControlById(id, FALSE);
  }
  return found;
}

CControlBase* DuiSystem::GetControlByName(CDuiObject* object, const CString& name) const {
  if (!object) return nullptr;
  // The object itself is compared first. Unlike GetControlById, this search stays within the
  // object and does not go on to the other dialogs.
  if (object->GetName() == name) return dynamic_cast<CControlBase*>(object);
  if (object->MatchClassName(u"dlg")) {
    auto* dialog = dynamic_cast<IDuiSystemDialog*>(object);
    if (!dialog) return nullptr;
    CControlBase* found = dialog->FindSystemControlByName(name, FALSE);
    return found ? found : dialog->FindSystemControlByName(name, TRUE);
  }
  if (auto* control = dynamic_cast<CControlBase*>(object)) return control->GetControlByName(name);
  return nullptr;
}

// ---- skin exchange with the main handler ---------------------------------------------

namespace {
constexpr UINT kSkinWndId = 905;
const char16_t kSkinWndName[] = u"skin.wnd";
}  // namespace

LRESULT DuiSystem::QuerySkinType(int& kind, LPARAM value0, LPARAM value1, LPARAM value2) {
  CDuiHandler* main = GetDuiHandlerAt(0);
  if (!main) return 0;
  const CString name(kSkinWndName);
  // Message 1 asks the main handler to write the kind through the pointer. The call is direct, so
  // the pointer needs to be valid just until it returns; an answer of 0 ends the exchange.
  if (main->OnDuiMessage(kSkinWndId, name, 1, reinterpret_cast<WPARAM>(&kind), 0) == 0) return 0;
  LPARAM value = 0;
  switch (kind) {
    case 0: value = value0; break;
    case 1: value = value1; break;
    case 2: value = value2; break;
    default: return 0;
  }
  // Message 2 hands over the value that belongs to the reported kind. If the handler wrote 1, it
  // now receives value1, and its answer becomes the result.
  return main->OnDuiMessage(kSkinWndId, name, 2, static_cast<WPARAM>(kind), value);
}

LRESULT DuiSystem::SetSkinType(int kind, LPARAM value0, LPARAM value1, const CString& text) {
  CDuiHandler* main = GetDuiHandlerAt(0);
  if (!main) return 0;
  LPARAM value = 0;
  switch (kind) {
    case 0: value = value0; break;
    case 1: value = value1; break;
    // Kind 2 passes the address of the caller's string, which is good for the length of the call;
    // a handler that wants to keep the text must copy it.
    case 2: value = reinterpret_cast<LPARAM>(&text); break;
    // An unknown kind returns 1 without calling the handler, whereas a missing main handler
    // returns 0.
    default: return 1;
  }
  return main->OnDuiMessage(kSkinWndId, CString(kSkinWndName), 3, static_cast<WPARAM>(kind), value);
}

// ---- control factories --------------------------------------------------------------

int DuiSystem::AddControlFactory(ControlFactoryEntry* entry) {
  if (!entry) return -1;
  const auto it = std::find(m_vecControlFactory.begin(), m_vecControlFactory.end(), entry);
  // A factory that is already listed keeps its place, and with it its turn in CreateControlByName.
  if (it != m_vecControlFactory.end()) return static_cast<int>(it - m_vecControlFactory.begin());
  m_vecControlFactory.push_back(entry);
  return static_cast<int>(m_vecControlFactory.size()) - 1;
}

void DuiSystem::RegisterDefaultControls() {
  int count = 0;
  const DuiDefaultControl* table = GetDefaultControlTable(count);
  for (int i = 0; i < count; ++i) {
    auto* entry = new ControlFactoryEntry;
    entry->tag = table[i].tagGetter;
    entry->create = table[i].create;
    // Each entry is newly made, so no duplicate search is needed. A second call would list the
    // whole table again.
    m_vecControlFactory.push_back(entry);
  }
}

CControlBase* DuiSystem::CreateControlByName(LPCWSTR tag, HWND hWnd, CDuiObject* parent) {
  for (size_t i = 0; i < m_vecControlFactory.size(); ++i) {
    ControlFactoryEntry* entry = m_vecControlFactory[i];
    if (!entry || !entry->create) continue;
    // Each factory looks at the tag itself and returns null if it is not its own. The first one
    // that delivers a control wins, so a factory registered earlier takes precedence for the same
    // tag.
    if (CControlBase* control = entry->create(tag, hWnd, parent)) return control;
  }
  return nullptr;
}

// ---- tasks ----------------------------------------------------------------------------------

void DuiSystem::AddDuiActionTask(UINT uID, UINT uMsg, WPARAM wParam, LPARAM lParam, const CString& strName,
                                 const CString& strAction, CDuiObject* pParent) {
  auto* task = new (std::nothrow) CDuiActionTask(uID, uMsg, wParam, lParam, strName, strAction, pParent);
  // Out of memory, the action is dropped without a log entry, and the caller is not told.
  if (!task) return;
  m_taskMgr.AddTask(task);
}

// ---- programs --------------------------------------------------------------------------------

BOOL DuiSystem::RunProcess(const CString& file, const CString& parameters, BOOL elevated, BOOL wait) {
  HANDLE process = nullptr;
  if (elevated) {
    // The shell refuses elevation; the refusal is logged here as well.
    SHELLEXECUTEINFOW sei{};
    sei.cbSize = sizeof sei;
    // Without this flag the shell returns no process handle, and there would be nothing to wait
    // for.
    sei.fMask = SEE_MASK_NOCLOSEPROCESS;
    sei.lpVerb = u"runas";
    sei.lpFile = file.GetString();
    sei.lpParameters = parameters.GetString();
    sei.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&sei)) {
      LogEvent(4, u"RunProcess %s: elevation (runas) is refused", file.GetString());
      return FALSE;
    }
    process = sei.hProcess;
  } else {
    // The program's own path leads the command line so that the parameters
    // arrive as its arguments; handed over alone, the first parameter would
    // be taken for the program's name.
    std::u16string commandLine = platform::QuoteCommandLineArgument(file.GetString());
    // Just the path goes through the quoting; the parameters are appended as they stand. One that
    // contains spaces must already carry its own quotes.
    if (!parameters.IsEmpty()) commandLine += u" " + std::u16string(parameters.GetString());
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // CreateProcessW may write into the command line, so it gets the string's own writable buffer
    // rather than a constant.
    if (!CreateProcessW(file.GetString(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &si, &pi)) {
      LogEvent(4, u"RunProcess %s: cannot start (error %u)", file.GetString(),
               static_cast<unsigned>(GetLastError()));
      return FALSE;
    }
    // Closing the handle does not end the thread. It is not needed here and would otherwise leak
    // with each program started.
    CloseHandle(pi.hThread);
    process = pi.hProcess;
  }
  // The shell can succeed without starting a new process, for example when a running one takes the
  // request, and the handle is then null.
  if (process) {
    // Blocks the calling thread until the program ends, with no time limit. Its exit code is not
    // read, so TRUE says that it started, not that it succeeded.
    if (wait) WaitForSingleObject(process, INFINITE);
    CloseHandle(process);
  }
  return TRUE;
}

BOOL DuiSystem::OpenLink(const CString& target) {
  const auto result =
      reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, u"open", target.GetString(), nullptr, nullptr, SW_SHOWNORMAL));
  // ShellExecuteW reports success with a value above 32; smaller ones are error codes, such as 2
  // for a file not found.
  if (result > 32) return TRUE;
  LogEvent(4, u"OpenLink %s: refused (%d)", target.GetString(), static_cast<int>(result));
  return FALSE;
}

// ---- services for controls ---------------------------------------------------------------

namespace {

// The dialog object behind a CDlgBase pointer, among the dialogs the runtime
// knows.
CDuiObject* KnownDialogObject(DuiSystem* dui, CDlgBase* dlg) {
  if (!dui || !dlg) return nullptr;
  for (int i = 0; i < dui->GetDuiDialogCount(); ++i) {
    IDuiSystemDialog* dialog = dui->GetSystemDialogAt(i);
    // Only the pointers are compared. An owner that is not listed gives null, and showDialog then
    // opens the dialog without a parent.
    if (dialog && dialog->GetSystemDlgBase() == dlg) return dialog->GetSystemObject();
  }
  return nullptr;
}

}  // namespace

void DuiSystem::InstallControlServices() {
  // The popup services stay as the advanced controls' library set them.
  DuiControlServices services = GetDuiControlServices();
  services.callHandler = [](CDuiHandler* handler, UINT id, const CString& name, UINT msg, WPARAM wParam,
                            LPARAM lParam) -> LRESULT {
    return handler ? handler->OnDuiMessage(id, name, msg, wParam, lParam) : 0;
  };
  services.callSystemHandlers = [](UINT id, const CString& name, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
    // The runtime is looked up at each call instead of being captured, so a control that calls
    // when there is no instance gets 0 rather than a dangling pointer.
    DuiSystem* dui = GetInstancePtr();
    return dui ? dui->CallDuiHandler(id, name, msg, wParam, lParam) : 0;
  };
  services.attachHandler = [](CDuiHandler* handler, CControlBase* control) {
    if (handler) handler->SetDuiObject(control);
  };
  services.removeHandler = [](CDuiHandler* handler) {
    if (DuiSystem* dui = GetInstancePtr()) dui->RemoveDuiHandler(handler);
  };
  services.queueActionTask = [](const DuiActionTaskInfo& task) {
    if (DuiSystem* dui = GetInstancePtr())
      dui->AddDuiActionTask(task.id, task.msg, task.wParam, task.lParam, task.name, task.action, task.dialog);
  };
  services.showDialog = [](const CString& name, CDlgBase* owner, BOOL modal) {
    DuiSystem* dui = GetInstancePtr();
    if (!dui) return;
    // The name is a template name here, while closeDialog below searches by the dialog object's
    // own name. The last argument is the placement, which matters for a modeless dialog only.
    dui->ShowDuiDialog(name, KnownDialogObject(dui, owner), CString(), modal, 999);
  };
  services.closeDialog = [](const CString& name) {
    DuiSystem* dui = GetInstancePtr();
    if (IDuiSystemDialog* dialog = dui ? dui->GetSystemDialog(name) : nullptr) dialog->CloseFromSystem();
  };
  services.openLink = [](const CString& target) { OpenLink(target); };
  services.runProgram = [](const DuiRunCommand& command) {
    RunProcess(command.path, command.parameters, command.elevate, command.wait);
  };
  // The changed copy takes effect with this call, so a service assigned after it would not be
  // installed.
  SetDuiControlServices(services);
}

// ---- XML ---------------------------------------------------------------------------------------

void DuiSystem::EnumXmlChildren(const DuiXmlNode& node, const std::function<void(const DuiXmlNode&)>& callback) {
  // Calling an empty std::function would throw.
  if (!callback) return;
  for (DuiXmlNode child = node.FirstChild(); child.IsValid(); child = child.NextSiblingAny()) {
    const CString name = child.GetName();
    if (name.IsEmpty()) continue;  // text and comments
    if (name != u"version_ctrl") {
      callback(child);
      continue;
    }
    // A "version_ctrl" node is not reported itself. If its version is switched on, its children
    // reach the callback as if they stood in its place, in document order and through any nesting;
    // if not, everything below it is skipped.
    if (IsSwitchOn(child.Attribute(u"version").GetValue())) EnumXmlChildren(child, callback);
  }
}
