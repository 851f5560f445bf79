// Two small popups with fixed behaviour behind skinned layouts.
//
// CDlgSkin, the skin chooser the dialog's skin button opens: two tabs
// (pictures and colours) over two selection boxes and a customise button.
// It opens with the stored choice marked, on the tab that holds it. A pick
// is handed to the dialog at once as a DuiSkinChoice (made here, owned by
// the dialog) with the close message and wParam 1001; customise posts
// wParam 1002 with lParam 0. It stays open after a pick.
//
// CDlgVol, the quick-quantity popup of a button's "dlg_vol:" action:
// buttons "button.0", "button.1", ... titled with numbers (the given list,
// else the user settings' step list); a press writes the pressed number
// into the control named by the target under the opener's parent and
// closes the popup.
#pragma once

#include <cstdint>
#include <vector>

#include "dui/advanced/dlg_popup.h"

class CDlgSkin : public CDlgPopup {
 public:
  CDlgSkin() = default;
  void OnWindowCreated(const CRect& client) override;
  LRESULT OnMessage(UINT id, UINT msg, WPARAM wParam, LPARAM lParam) override;
  // 1 the picture tab, 0 the colour tab.
  int GetCurrentTab() const { return m_nCurrentTab; }

 private:
  void SwitchTab(int tab, int markerShift, const CString& hide, const CString& show);
  // Marks the stored window skin in its box; a colour opens the colour tab.
  void MarkCurrentChoice();

  int m_nCurrentTab = 1;
};

class CDlgVol : public CDlgPopup {
 public:
  CDlgVol(const CString& target, const std::vector<std::uint32_t>& entries);
  void OnWindowCreated(const CRect& client) override;
  LRESULT OnMessage(UINT id, UINT msg, WPARAM wParam, LPARAM lParam) override;
  const CString& GetTargetName() const { return m_strTarget; }

 private:
  CString m_strTarget;
  std::vector<std::uint32_t> m_vecEntries;
};
