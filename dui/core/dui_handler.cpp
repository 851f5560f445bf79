/*
 * Gives handlers mostly empty default reactions, control look-ups below their own object and
 * one-shot timer functions. The free timer functions go to the timer owner of the first system
 * dialog, looked up afresh on each call, so no pointer to it is kept here. A one-shot function
 * must be stored under its timer's id; RunTimerFunction then drops the entry, stops the timer and
 * runs it.
 */
#include "dui/core/dui_handler.h"

#include "dui/core/dui_system.h"
#include "dui/core/dui_timer.h"
#include "foundation/app_log.h"

CDuiHandler::CDuiHandler() = default;
// Weak references are revoked while this class's members still exist; the derived parts are
// already gone by then.
CDuiHandler::~CDuiHandler() { RevokeWeakRefs(); }

void CDuiHandler::SetText(const CString& text) { m_strText = text; }
void CDuiHandler::SetExtraText(const CString& text) { m_strExtraText = text; }
void CDuiHandler::OnInit() {}
UINT CDuiHandler::OnOKCheck() { return 1; }
LRESULT CDuiHandler::OnDuiMessage(UINT, const CString&, UINT, WPARAM, LPARAM) { return 0; }
void CDuiHandler::OnTimer(UINT, const CString&) {}
void CDuiHandler::AddSplitPage(const CString&) {}
void CDuiHandler::SaveToJson(rapidjson::Value&, DuiJsonAllocator&) {}
void CDuiHandler::LoadFromJson(const rapidjson::Value&) {}
void CDuiHandler::OnCloseCheck() {}
void CDuiHandler::OnSplitPageEvent(UINT) {}

// The entry goes before the call, so a function that starts a new timer
// under the same id keeps its new entry.
void CDuiHandler::RunTimerFunction(UINT uTimerID) {
  const auto it = m_mapTimerFunc.find(uTimerID);
  if (it == m_mapTimerFunc.end()) return;
  // Moved to a local because erasing the entry destroys the stored function; the call comes last,
  // and no member is touched after it.
  std::function<void()> function = std::move(it->second);
  m_mapTimerFunc.erase(it);
  ::KillDuiTimer(uTimerID);
  if (function) function();
}

CControlBase* CDuiHandler::GetControl(const CString& name) {
  DuiSystem* dui = DuiSystem::GetInstancePtr();
  return dui && m_pDuiObject ? dui->GetControlByName(m_pDuiObject, name) : nullptr;
}

// Only below the handler's own object: a control of that id in another
// dialog is not this handler's.
CDlgBase* CDuiHandler::GetControlDialog(UINT uID) {
  CControlBase* control = DuiSystem::GetControlByIdBelow(m_pDuiObject, uID);
  return control ? control->GetParentDialog(TRUE) : nullptr;
}

namespace {

CTimer* MainTimerOwner() {
  DuiSystem* dui = DuiSystem::GetInstancePtr();
  IDuiSystemDialog* main = dui ? dui->GetSystemDialogAt(0) : nullptr;
  return main ? main->GetSystemTimer() : nullptr;
}

}  // namespace

UINT AddDuiTimer(UINT uElapse, const CString& strTimerName, int nUserData) {
  CTimer* owner = MainTimerOwner();
  if (!owner) {
    Log_write(u"AddDuiTimer FAILED GetDuiDialog got NULL!!", 1);
    return 0;
  }
  return owner->AddDuiTimer(uElapse, strTimerName, nUserData);
}

void KillDuiTimer(UINT uTimerID) {
  // With no runtime or no first dialog there is no owner to ask, so the call does nothing.
  if (CTimer* owner = MainTimerOwner()) owner->KillDuiTimer(uTimerID);
}

void RemoveDuiTimer(const CString& strTimerName) {
  if (CTimer* owner = MainTimerOwner()) owner->RemoveDuiTimer(strTimerName);
}
