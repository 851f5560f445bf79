// CTQDlg: the base of every application dialog the skin builds (the login
// dialog, the main window, the region and child dialogs, and the plain
// dialogs of the application's dialog builder). Over the framework dialog
// it adds:
// - the drag cursors of the function tabs, chosen by the dragged tab's
//   title, and the application icon (the program's own pictures, embedded
//   in the application library);
// - the routing of the application messages it does not handle to the
//   plug-in modules (trading module, then the quote module's dialog
//   factory), and the few it answers itself: focus to a view, an error box,
//   the two connection states;
// - panel handlers looked up in the modules;
// - the tear-off of a function tab dropped outside the tab strip into a
//   window of its own.
//
// The modules are reached through GetModuleHost(); one that is not loaded
// is skipped in every chain.
#pragma once

#include <array>

#include "dui/core/dlg_base.h"

class CTQDlg : public CDlgBase {
 public:
  // One drag cursor per function tab title.
  struct DragCursor {
    const char16_t* title;
    WORD resource;
  };
  static constexpr int kCursorCount = 22;
  static constexpr std::array<DragCursor, 23> kDragCursors = {{
      {u"報價列表", 150}, {u"大盤走勢", 148}, {u"即時走勢", 147}, {u"選股專家", 154}, {u"即時明細", 159},
      {u"最佳五檔", 151}, {u"分價統計", 142}, {u"技術分析", 145}, {u"個股新聞", 143}, {u"零股報價", 153},
      {u"趨勢分析", 160}, {u"相關商品", 152}, {u"支撐壓力", 144}, {u"個股診斷", 146}, {u"個股籌碼", 155},
      {u"個股資料", 157}, {u"個股財務", 156}, {u"AI智選", 161},  {u"下單", 149},     {u"大盤動態", 162},
      {u"大單流向", 163}, {u"帳務", 158},     {u"證券帳務", 158},
  }};
  static constexpr WORD kIconResource = 128;
  // Drag cursors are loaded at this size. They are the same pictures for
  // every dialog: one set for the life of the program, each cursor loaded
  // the first time a drag asks for it (at 256 x 256 x 4 bytes, a set per
  // dialog cost 5.8 MB per open dialog, and even one set loaded up front
  // is 5.8 MB that most sessions never show).
  static constexpr int kCursorSize = 256;

  CTQDlg(UINT templateId, CWnd* parent = nullptr, BOOL activate = TRUE);
  ~CTQDlg() override;

  BOOL OnInitDialog() override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  // The drop of a dragged view (DropDraggedView).
  void EndDragControl() override;
  void AttachPanelHandler(CControlBase* control, const CString& handlerName) override;
  void DoMinimize() override;

  // The drag cursor of a tab title (null for a title without one, or a
  // cursor that did not load) and of a cursor resource. Shared by all
  // dialogs: never destroy one.
  HCURSOR DragCursorForTitle(const CString& title) const;
  HCURSOR DragCursorOfResource(WORD resource) const;
  HICON GetAppIcon() const { return m_hAppIcon; }

  // The module holding the program's cursors and icon.
  static HINSTANCE PictureModule();

 protected:
  void DropDraggedView();
  // The application messages CTQDlg answers itself; false for any other.
  bool HandleOwnMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  void FocusViewOfWindow(HWND view);
  void ShowErrorBox(WPARAM heapText);
  // 0x556 and 0x562 write into the sender's places: only a sent message is
  // answered; a posted one is dropped here with a log line.
  static bool IsConnectionStateMessage(UINT msg);
  void ReportConnectionState(UINT msg, WPARAM wParam, LPARAM lParam);
  // A fixed view shows its own window; any other view opens the drag's
  // window content with its root panel named after the view.
  void TearOffView(const CString& viewName, const CString& content);

 private:
  HICON m_hAppIcon = nullptr;
};
