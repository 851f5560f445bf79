// CDialog. Dialog templates come from the program's own table: the program
// registers each template id it uses (RegisterDialogTemplate) at start-up.
#pragma once

#include <string>

#include "platform/mfc/wnd.h"

// The header of an in-memory dialog template, as laid out in memory (WORD
// aligned); the variable-length arrays follow it.
#pragma pack(push, 2)
struct DLGTEMPLATE {
  DWORD style;
  DWORD dwExtendedStyle;
  WORD cdit;  // number of control items
  short x;    // dialog units
  short y;
  short cx;
  short cy;
};
#pragma pack(pop)
using LPDLGTEMPLATE = DLGTEMPLATE*;
using LPCDLGTEMPLATE = const DLGTEMPLATE*;
using LPCDLGTEMPLATEW = const DLGTEMPLATE*;

namespace platform {

struct DialogTemplate {
  DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  DWORD exStyle = 0;
  // Dialog units, as in a resource script.
  int x = 0;
  int y = 0;
  int cx = 0;
  int cy = 0;
  std::u16string title;
};

void RegisterDialogTemplate(UINT id, const DialogTemplate& dialog);
bool FindDialogTemplate(UINT id, DialogTemplate& out);
// Dialog units to pixels: 4 horizontal units are 6 pixels, 8 vertical 13.
inline int DialogUnitsToPixelsX(int units) { return units * 6 / 4; }
inline int DialogUnitsToPixelsY(int units) { return units * 13 / 8; }

// Reads an in-memory template: the header, then the menu, class and title
// arrays (0x0000 none, 0xFFFF and an ordinal, or a zero-ended UTF-16 text).
// Menu and class are skipped (the dialog class is always used); the font
// part and control items (cdit) are not read. False for a null template.
bool ParseDialogTemplate(const DLGTEMPLATE* dialog, DialogTemplate& out);

}  // namespace platform

class CDialog : public CWnd {
 public:
  CDialog() = default;
  explicit CDialog(UINT templateId, CWnd* parent = nullptr) : m_nIDHelp(templateId), m_pParentWnd(parent) {}
  ~CDialog() override;

  // Modeless.
  virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
  // Runs a nested loop until EndDialog, with the owner disabled meanwhile.
  // -1 when the dialog cannot be created.
  virtual INT_PTR DoModal();
  void EndDialog(int result);
  // The next DoModal builds the window from this in-memory template (the
  // caller keeps it alive meanwhile) instead of the template id. FALSE for
  // a null template.
  BOOL InitModalIndirect(LPCDLGTEMPLATE dialogTemplate, CWnd* parent = nullptr, void* dialogInit = nullptr);

  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();

  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  UINT m_nIDHelp = 0;
  CWnd* m_pParentWnd = nullptr;

 protected:
  BOOL CreateFromTemplate(UINT templateId, HWND owner);
  BOOL CreateFromTemplate(const platform::DialogTemplate& dialog, HWND owner);
  LPCDLGTEMPLATE m_lpDialogTemplate = nullptr;
  BOOL m_modal = FALSE;
  BOOL m_endModal = FALSE;
  // The owner this dialog's modal loop disabled: enabled again when the
  // dialog ends, before it hides, so activation goes back to it.
  HWND m_hDisabledOwner = nullptr;
  INT_PTR m_nModalResult = -1;
};
