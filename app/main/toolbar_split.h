// CToolbarSplit: the handler of the main window's split-page toolbar
// ("toolbar.split"). A click on one of "toolbar.split.01" .. ".10" saves the
// page the content panel "layout_full" shows (through the quote module) and
// loads the chosen page; "toolbar.split.reset" restores the default
// division sizes, "toolbar.split.save" and "toolbar.split.custom" open the
// quote module's custom-view dialogs; a custom page loaded from the list
// makes "toolbar.split.custom" the chosen button. Which button was chosen is
// kept per user (toolbar_split_files.h).
//
// The handler keeps no state of its own: a temporary one may be set on
// "layout_full" to pass a single command (the main handler's menu, the
// start-up chain's first page). Which toolbar button is selected is kept
// beside the buttons (IsSplitButtonSelected), so every instance sees it.
#pragma once

#include "dui/core/dui_handler.h"

class CControlBase;
class CDlgBase;

class CToolbarSplit : public CDuiHandler {
 public:
  CToolbarSplit() = default;
  ~CToolbarSplit() override = default;

  // Enables and titles "toolbar.split.custom" when one of the custom pages
  // 1 .. 5 holds "splitXml" (the first one found ends the search); again
  // after "儲存版面" saved a page.
  void OnInit() override;
  // Message 2 (click) of the names above; 1 when one of them matched.
  LRESULT OnDuiMessage(UINT uID, const CString& strName, UINT uMsg, WPARAM wParam, LPARAM lParam) override;

  // Saves the shown page, loads `page` into "layout_full" and selects
  // `button` (ShowChosenPage); false (with a message box) when the dialog or the panel is
  // missing or the page does not load.
  bool LoadSplitPage(const CString& button, const CString& page);
  // The stored-page file of `page` opens and parses as JSON.
  static bool GetSplitFilePath(const CString& page);
  // Writes the name of the toolbar's selected button (the last one in child
  // order); false for a null toolbar or none selected.
  static bool SaveSplitState(CControlBase* toolbar);

 private:
  // The dialog the handler serves: its object's dialog.
  CDlgBase* Dialog();
  void ShowCustomButton();
};

// Marks `button` the chosen one of the toolbar of `dialog` (its picture
// of the chosen page where the skin has one) and shows the picture of the
// page the content panel shows on the title bar's page button
// "dlg.split.btn".
void ShowChosenPage(CDlgBase* dialog, const CString& button);

// Whether a toolbar button is the selected one.
bool IsSplitButtonSelected(const CControlBase* button);

// True for the names of the ten page buttons, "toolbar.split.01" ..
// "toolbar.split.10": the only names a saved page may give.
bool IsSplitPageButton(const CString& name);

// The number (1 .. 10) of the split page the content panel "layout_full" of
// `dialog` shows ("layout_split_03", and page 1's "layout_split_01_trade"),
// 0 when it shows none of them (no panel, a custom view).
int ShownSplitPage(CDlgBase* dialog);

// Passes one command (a toolbar button's name with its message) to a
// CToolbarSplit set for the moment as the handler of `panel`, the main
// window's "layout_full": the main menu's split commands, and the first page
// of a window without the toolbar. The handler goes again at once (the
// panel's reference to it with it). 0 for a null panel.
LRESULT PassSplitCommand(CControlBase* panel, UINT id, const CString& command, UINT msg, WPARAM wParam,
                         LPARAM lParam);
