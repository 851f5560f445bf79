#include "app/main/toolbar_split.h"

#include <memory>
#include <vector>

#include "app/handler_message_log.h"
#include "app/main/main_controls.h"
#include "app/main/toolbar_split_files.h"
#include "app/main/tq_main_dlg.h"
#include "api/server_lists.h"
#include "app/module/module_host.h"
#include "foundation/vrf_record.h"
#include "dui/advanced/dui_layout.h"
#include "dui/controls/dui_panel.h"
#include "dui/core/control_base_font.h"
#include "dui/core/control_message.h"
#include "dui/core/dlg_base.h"
#include "dui/core/dui_message_box.h"
#include "dui/core/dui_system.h"

namespace {

constexpr int kCustomPages = 5;
constexpr UINT kShowValue = 999;

// The selected buttons, held weakly: a rebuilt window's buttons are new.
std::vector<DuiWeakRef<CControlBase>>& SelectedButtons() {
  static std::vector<DuiWeakRef<CControlBase>> buttons;
  return buttons;
}

// Gives `control` the skin's picture `picture`, unless it shows it already.
// A control whose picture changes draws itself again. The pictures are kept
// decoded: a switch changes those of two buttons and of the page icon.
void ShowPicture(CControlBase* control, const CString& picture) {
  auto* pictured = dynamic_cast<CControlBaseFont*>(control);
  if (pictured && picture != pictured->GetImageName()) pictured->ShowKeptImage(picture);
}

// A chosen button shows the skin's picture of its own name followed by
// this; a skin without one leaves the button as it is.
constexpr const char16_t* kChosenPictureSuffix = u"_SELECTED";

void ShowChosen(CControlBase* button, bool selected) {
  auto* pictured = dynamic_cast<CControlBaseFont*>(button);
  if (!pictured) return;
  const CString suffix(kChosenPictureSuffix);
  CString plain = pictured->GetImageName();
  if (plain.Right(suffix.GetLength()) == suffix) plain = plain.Left(plain.GetLength() - suffix.GetLength());
  if (plain.IsEmpty()) return;
  const CString wanted = selected ? plain + suffix : plain;
  if (DuiSystem::Instance()->GetSkin(wanted).IsEmpty()) return;
  ShowPicture(button, wanted);
}

void SetSelected(CControlBase* button, bool selected) {
  auto& list = SelectedButtons();
  std::erase_if(list, [button](const DuiWeakRef<CControlBase>& ref) { return !ref || ref.Get() == button; });
  if (selected) list.emplace_back(button);
  ShowChosen(button, selected);
}

// Every layout at or below `control` back to the division sizes of its
// skin. A layout laid out again tells the handlers of its panes their new
// size, and a handler may rebuild or drop controls: the walk holds each
// list by weak references.
void ResetLayouts(CControlBase* control) {
  if (!control) return;
  const DuiWeakRef<CControlBase> self(control);
  if (auto* layout = dynamic_cast<CDuiLayout*>(control)) layout->ResetPosition();
  if (!self) return;
  for (CControlBase* child : DuiWeakSnapshot(control->GetControls()))
    if (child) ResetLayouts(child);
}

CDuiPanel* LayoutPanel(CDlgBase* dialog) {
  return dialog ? dynamic_cast<CDuiPanel*>(FindDialogControl(dialog, u"layout_full")) : nullptr;
}

}  // namespace

void ShowChosenPage(CDlgBase* dialog, const CString& button) {
  if (!dialog) return;
  // Only the buttons whose picture changes are drawn again (a page switch
  // changes two): a button drawn again makes its look anew from its
  // pictures.
  if (CControlBase* toolbar = FindDialogControl(dialog, u"toolbar.split"))
    for (CControlBase* child : toolbar->GetControls()) SetSelected(child, child->GetName() == button);
  const int page = ShownSplitPage(dialog);
  CControlBase* icon = FindDialogControl(dialog, u"dlg.split.btn");
  if (!page || !icon) return;
  CString picture;
  picture.Format(u"IDB_PC_NAVI_ICON_STYLE%02d", page);
  ShowPicture(icon, picture);
}

bool IsSplitPageButton(const CString& name) {
  for (int n = 1; n <= 10; ++n) {
    CString button;
    button.Format(u"toolbar.split.%02d", n);
    if (name == button) return true;
  }
  return false;
}

int ShownSplitPage(CDlgBase* dialog) {
  const CDuiPanel* panel = LayoutPanel(dialog);
  if (!panel) return 0;
  const CString prefix(u"layout_split_");
  const CString name = panel->GetXmlFileName();
  if (name.Left(prefix.GetLength()) != prefix) return 0;
  CString rest = name.Mid(prefix.GetLength());
  if (rest == u"01_trade") rest = u"01";
  for (int n = 1; n <= 10; ++n) {
    CString digits;
    digits.Format(u"%02d", n);
    if (rest == digits) return n;
  }
  return 0;
}

LRESULT PassSplitCommand(CControlBase* panel, UINT id, const CString& command, UINT msg, WPARAM wParam,
                         LPARAM lParam) {
  if (!panel) return 0;
  auto temporary = std::make_unique<CToolbarSplit>();
  panel->SetDuiHandler(temporary.get());
  return temporary->OnDuiMessage(id, command, msg, wParam, lParam);
}

bool IsSplitButtonSelected(const CControlBase* button) {
  for (const DuiWeakRef<CControlBase>& ref : SelectedButtons())
    if (ref && ref.Get() == button) return true;
  return false;
}

CDlgBase* CToolbarSplit::Dialog() {
  CDuiObject* object = m_pDuiObject;
  if (auto* control = dynamic_cast<CControlBase*>(object)) return control->GetParentDialog(TRUE);
  return dynamic_cast<CDlgBase*>(object);
}

void CToolbarSplit::OnInit() { ShowCustomButton(); }

void CToolbarSplit::ShowCustomButton() {
  for (int page = 1; page <= kCustomPages; ++page) {
    CString suffix;
    suffix.Format(u"_custom_%d.json", page);
    if (!IsReadableJsonFile(SplitUserFilePath(suffix), "splitXml")) continue;
    CControlBase* custom = GetControl(u"toolbar.split.custom");
    if (!custom) custom = FindDialogControl(Dialog(), u"toolbar.split.custom");
    if (custom) {
      custom->SetDisable(FALSE);
      SetControlTitle(custom, u"自訂模式");
    }
    break;
  }
}

LRESULT CToolbarSplit::OnDuiMessage(UINT uID, const CString& strName, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (const LRESULT handled = CDuiHandler::OnDuiMessage(uID, strName, uMsg, wParam, lParam)) return handled;
  LogHandlerMessage(this, u"CToolbarSplit", uID, strName, uMsg, wParam, lParam);
  if (uMsg != CTRL_MSG_BUTTON_UP) return 0;
  if (strName == u"toolbar.split.01") {
    CString page = u"layout_split_01";
    if (PlatformRecord().platformId == u"DAZ" && (GetSplitFilePath(page) || GetSplitFilePath(u"layout_split_01_trade")))
      page = u"layout_split_01_trade";
    LoadSplitPage(strName, page);
    return 1;
  }
  for (int n = 2; n <= 10; ++n) {
    CString name;
    name.Format(u"toolbar.split.%02d", n);
    if (strName != name) continue;
    CString page;
    page.Format(u"layout_split_%02d", n);
    LoadSplitPage(strName, page);
    return 1;
  }
  CDlgBase* dialog = Dialog();
  if (strName == u"toolbar.split.reset") {
    // While the question is open the window may change its page or close;
    // the answer applies to the page shown then, in a window still there.
    const DuiWeakRef<CDlgBase> owner(dialog);
    if (DuiMessageBox(nullptr, u"還原預設視窗大小", u"訊息通知", MB_OKCANCEL) == IDOK && owner)
      if (CDuiPanel* panel = LayoutPanel(owner)) ResetLayouts(panel);
    return 1;
  }
  if (strName == u"toolbar.split.save") {
    DuiSystem* dui = DuiSystem::Instance();
    CDlgBase* owner = GetControlDialog(uID);
    if (!owner) owner = dialog;
    IDuiSystemDialog* save =
        dui->CreateDuiDialog(u"dlg_saveCustomView", owner, CString(), TRUE, 0, TRUE, TRUE, 0, CString());
    if (!save) return 1;
    CDuiHandler* handler = nullptr;
    if (const QuoteModuleExports* quote = GetModuleHost().Quote(); quote && quote->GetPanelHandler)
      handler = quote->GetPanelHandler(nullptr, u"DuiHandlerSaveCustomView");
    if (handler) dui->RegisterHandler(save->GetSystemObject(), handler, CString(), FALSE);
    const INT_PTR saved = save->RunSystemModal();
    dui->RemoveDuiDialog(save);
    if (handler) dui->RemoveDuiHandler(handler);
    // A page saved now is offered at once, not only from the next start.
    if (saved == IDOK) ShowCustomButton();
    return 1;
  }
  if (strName == u"toolbar.split.custom") {
    const DuiWeakRef<CDlgBase> owner(dialog);
    const INT_PTR chosen =
        DuiSystem::Instance()->ShowDuiDialog(u"dlg_loadCustomView", dialog, CString(), TRUE, 0, {}, kShowValue);
    // The list loaded a custom page: it is the chosen one now, fitted to
    // the window as a page of the toolbar is.
    if (chosen == IDOK && owner) {
      if (auto* main = dynamic_cast<CTQMainDlg*>(owner.Get())) main->FitSplitPageToMode();
      ShowChosenPage(owner, u"toolbar.split.custom");
    }
    return 1;
  }
  return 0;
}

bool CToolbarSplit::LoadSplitPage(const CString& button, const CString& page) {
  CDlgBase* dialog = Dialog();
  CDuiPanel* panel = LayoutPanel(dialog);
  const QuoteModuleExports* quote = GetModuleHost().Quote();
  if (panel) {
    if (quote && quote->SaveLayoutSetting) quote->SaveLayoutSetting(panel);
    if (panel->LoadXmlFile(page, CString())) {
      if (quote && quote->LoadLayoutSetting) quote->LoadLayoutSetting(panel);
      if (auto* main = dynamic_cast<CTQMainDlg*>(dialog)) main->FitSplitPageToMode();
      ShowChosenPage(dialog, button);
      return true;
    }
  }
  DuiMessageBox(nullptr, u"ERROR: load split page failed.");
  return false;
}

bool CToolbarSplit::GetSplitFilePath(const CString& page) {
  return IsReadableJsonFile(SplitUserFilePath(u"_" + page + u".json"));
}

bool CToolbarSplit::SaveSplitState(CControlBase* toolbar) {
  if (!toolbar) return false;
  CString chosen;
  for (CControlBase* child : toolbar->GetControls())
    if (child->MatchClassName(u"button") && IsSplitButtonSelected(child)) chosen = child->GetName();
  return SaveToolbarSplitName(chosen);
}
