/*
 * Supplies two windows the start-up chain can drive and the replaceable factory it gets its window
 * from. Build must come first: it creates the dialog for the mode and keeps a weak reference,
 * which later calls resolve each time, so once the window is deleted they do nothing or return a
 * closing value. The main window version hands layout, first show and next mode to CTQMainDlg; the
 * plain one leaves the first two empty.
 */
#include "app/startup/main_window_seam.h"

#include "app/main/tq_main_dlg.h"
#include "dui/core/dui_system.h"

namespace {

// Built on the first call, so a factory can be installed at any time, even during static
// initialisation.
StartupMainWindowFactory& Factory() {
  static StartupMainWindowFactory factory;
  return factory;
}

// A skinned dialog of the mode's template, without the main window's own
// behaviour: closing it ends the program.
class PlainMainWindow : public StartupMainWindow {
 public:
  bool Build(int mode, bool) override {
    DuiSystem* dui = DuiSystem::Instance();
    IDuiSystemDialog* built =
        dui->CreateDuiDialog(MainDialogTemplate(mode), nullptr, CString(), TRUE, 0, TRUE, TRUE, 0, CString());
    CDlgBase* dialog = built ? built->GetSystemDlgBase() : nullptr;
    if (!dialog) {
      // Deleted here only when RemoveDuiDialog returns false; a dialog it did remove is not
      // touched again.
      if (built && !dui->RemoveDuiDialog(built)) delete built;
      return false;
    }
    m_system = built;
    m_dialog = dialog;
    // No module start-up runs behind a plain window: the login's wait for
    // the background update ends here.
    dui->CallDuiHandler(0, u"EndPatchNode", 0, 0, 0);
    return true;
  }
  void LayOut() override {}
  void Hide() override {
    if (CDlgBase* dialog = m_dialog.Get(); dialog && dialog->GetSafeHwnd()) dialog->ShowWindow(SW_HIDE);
  }
  void ShowFirstTime() override {}
  // m_system is a plain pointer that is not reset when the window goes, so the weak m_dialog is
  // tested first.
  INT_PTR RunModal() override { return m_dialog ? m_system->RunSystemModal() : -1; }
  int NextMode() const override { return 3; }
  CDlgBase* Dialog() const override { return m_dialog.Get(); }

 private:
  IDuiSystemDialog* m_system = nullptr;
  DuiWeakRef<CDlgBase> m_dialog;
};

// The program's main window class.
class MainDialogWindow : public StartupMainWindow {
 public:
  bool Build(int mode, bool rebuild) override {
    auto* dialog = new CTQMainDlg;
    // Mode, template and rebuild mark are set before CreateFromSkin, which takes no arguments of
    // its own.
    dialog->SetWindowMode(mode);
    dialog->SetSkinName(MainDialogTemplate(mode));
    dialog->SetRebuild(rebuild ? TRUE : FALSE);
    m_dialog = dialog;
    if (!dialog->CreateFromSkin()) {
      if (!DuiSystem::Instance()->RemoveDuiDialog(dialog)) delete dialog;
      return false;
    }
    return true;
  }
  void LayOut() override {
    if (CTQMainDlg* dialog = m_dialog.Get()) dialog->LayOutContent();
  }
  void Hide() override {
    if (CTQMainDlg* dialog = m_dialog.Get(); dialog && dialog->GetSafeHwnd()) dialog->ShowWindow(SW_HIDE);
  }
  void ShowFirstTime() override {
    CTQMainDlg* dialog = m_dialog.Get();
    if (!dialog || !dialog->GetSafeHwnd()) return;
    dialog->LoadBackgroundImage();
    dialog->ModifyStyleEx(WS_EX_TOOLWINDOW, WS_EX_APPWINDOW, SWP_FRAMECHANGED);
    WINDOWPLACEMENT placement = dialog->GetSavedPlacement();
    // Overrides the saved show state, so a placement saved minimised or maximised still opens as a
    // normal window.
    placement.showCmd = SW_SHOWNORMAL;
    ::SetWindowPlacement(dialog->GetSafeHwnd(), &placement);
    dialog->ShowWindow(SW_SHOW);
    dialog->StartShownTimer();
  }
  INT_PTR RunModal() override {
    CTQMainDlg* dialog = m_dialog.Get();
    return dialog ? dialog->RunModalLoop() : -1;
  }
  int NextMode() const override {
    CTQMainDlg* dialog = m_dialog.Get();
    // A window that is already gone counts as closed, so the mode loop gets an answer that ends
    // it.
    return dialog ? dialog->GetNextMode() : CTQMainDlg::kNextModeClose;
  }
  CDlgBase* Dialog() const override { return m_dialog.Get(); }

 private:
  DuiWeakRef<CTQMainDlg> m_dialog;
};

}  // namespace

void SetStartupMainWindowFactory(StartupMainWindowFactory factory) { Factory() = std::move(factory); }

std::unique_ptr<StartupMainWindow> MakeStartupMainWindow() {
  // The first call fetches the stored function and the second runs it; an empty one falls through
  // to the main window class.
  if (Factory()) return Factory()();
  return MakeMainDialogWindow();
}

std::unique_ptr<StartupMainWindow> MakeMainDialogWindow() { return std::make_unique<MainDialogWindow>(); }

std::unique_ptr<StartupMainWindow> MakePlainMainWindow() { return std::make_unique<PlainMainWindow>(); }

const char16_t* MainDialogTemplate(int mode) {
  switch (mode) {
    case 2:
      return u"dlg_main_lite";
    case 1:
      return u"dlg_main_single_line";
    default:
      return u"dlg_main";
  }
}
