/*
 * Runs two popups that hand a pick back to their owner. The skin chooser marks the cell of the
 * skin in use when its window is created, swaps the picture and colour grids as its tabs are
 * clicked, and sends a picked cell to its parent window as a heap record. The quantity popup
 * titles its buttons with numbers, copies the title of the clicked one into a named control beside
 * its owner, and closes.
 */
#include "dui/advanced/skin_popups.h"

#include "dui/advanced/select_box.h"
#include "dui/controls/dui_button.h"
#include "dui/core/control_base_font.h"
#include "dui/core/dlg_base.h"
#include "dui/core/dui_system.h"
#include "foundation/singleton_manager.h"
#include "foundation/user_setting.h"

namespace {

// How far the tab marker moves between the two tab positions.
constexpr int kSkinMarkerStep = 40;

}  // namespace

// ---- skin chooser -------------------------------------------------------------------------------

void CDlgSkin::OnWindowCreated(const CRect& client) {
  CDlgPopup::OnWindowCreated(client);
  MarkCurrentChoice();
}

void CDlgSkin::MarkCurrentChoice() {
  DuiSystem* dui = DuiSystem::Instance();
  int kind = -1;
  UINT resource = 0;
  COLORREF color = 0;
  CString file;
  const LRESULT answered = dui->QuerySkinType(kind, reinterpret_cast<LPARAM>(&resource),
                                               reinterpret_cast<LPARAM>(&color), reinterpret_cast<LPARAM>(&file));
  if (answered && kind == 1) {
    // A colour: marked, and its tab is the one shown.
    auto* colors = dynamic_cast<CSelectBox*>(GetControlByName(u"skin.box.color"));
    // A colour that is in no cell makes FindColor return -1 and MarkItem return false, so the tab
    // shown does not change.
    if (colors && colors->MarkItem(colors->FindColor(color)) && m_nCurrentTab == 1)
      SwitchTab(0, kSkinMarkerStep, u"skin.box.image", u"skin.box.color");
    return;
  }
  auto* pictures = dynamic_cast<CSelectBox*>(GetControlByName(u"skin.box.image"));
  if (!pictures) return;
  // Cell i shows the skin entry "SKIN_PIC_<i>"; with no choice stored the
  // windows show the first. A resource or a file of the user's own is no
  // cell.
  int cell = 0;
  if (answered && kind == 0 && resource != 0) cell = -1;
  if (answered && kind == 2 && !file.IsEmpty()) {
    cell = -1;
    // The first entry equal to the stored file, ignoring case, ends the loop: a file equal to
    // SKIN_PIC_2 leaves cell at 2. Without a match cell stays -1, which is no item to MarkItem.
    for (int i = 0; i < pictures->GetItemCount() && cell < 0; ++i) {
      CString entry;
      entry.Format(u"SKIN_PIC_%d", i);
      if (dui->GetSkin(entry).CompareNoCase(file) == 0) cell = i;
    }
  }
  pictures->MarkItem(cell);
}

// Tab 1 is the pictures and tab 0 the colours, the reverse of the grid kinds. The marker moves by
// an offset, not to a fixed place, so a call for the tab already shown would push it too far;
// callers test m_nCurrentTab first.
void CDlgSkin::SwitchTab(int tab, int markerShift, const CString& hide, const CString& show) {
  m_nCurrentTab = tab;
  // Later steps run only while this popup still exists, in case one of the calls destroys it.
  const DuiWeakRef<CDlgSkin> alive(this);
  if (CControlBase* marker = GetControlByName(u"skin.pic.select")) {
    CRect rect = marker->GetRect();
    rect.OffsetRect(markerShift, 0);
    SetControlRect(marker, rect);
  }
  if (alive) SetControlVisible(GetControlByName(hide), FALSE);
  if (alive) SetControlVisible(GetControlByName(show), TRUE);
}

LRESULT CDlgSkin::OnMessage(UINT id, UINT msg, WPARAM, LPARAM lParam) {
  CControlBase* control = GetControlById(id);
  if (!control) return 0;
  const CString name = control->GetName();
  if (name == u"skin.button.image" && msg == CTRL_MSG_BUTTON_UP && m_nCurrentTab == 0) {
    SwitchTab(1, -kSkinMarkerStep, u"skin.box.color", u"skin.box.image");
  } else if (name == u"skin.button.color" && msg == CTRL_MSG_BUTTON_UP && m_nCurrentTab == 1) {
    SwitchTab(0, kSkinMarkerStep, u"skin.box.image", u"skin.box.color");
  } else if ((name == u"skin.box.image" || name == u"skin.box.color") && msg == CTRL_MSG_BUTTON_DOWN) {
    const auto* selection = reinterpret_cast<const SelectBoxSelection*>(lParam);
    if (!selection) return 0;
    // The dialog owns the record once it has it; a dialog window that is
    // gone never gets it, so it is freed here.
    auto* choice = new DuiSkinChoice;
    // The selection is valid only during this call, so its values are copied. The mask drops the
    // alpha: 0xFF3366CC becomes 0x003366CC.
    choice->type = selection->kind;
    choice->color = selection->color & 0x00FFFFFF;
    choice->pictureIndex = selection->index;
    if (!SendMessageToParentWnd(m_uMessageID, kSkinChoicePicked, reinterpret_cast<LPARAM>(choice))) delete choice;
  } else if (name == u"skin.button.customize" && msg == CTRL_MSG_BUTTON_DOWN) {
    // The dialog deletes any record it gets, so customise carries none.
    PostMessageToParentWnd(m_uMessageID, kSkinChoiceFile, 0);
  }
  return 0;
}

// ---- quantity popup -----------------------------------------------------------------------------

CDlgVol::CDlgVol(const CString& target, const std::vector<std::uint32_t>& entries)
    : m_strTarget(target), m_vecEntries(entries) {}

void CDlgVol::OnWindowCreated(const CRect& client) {
  CDlgPopup::OnWindowCreated(client);
  std::vector<std::uint32_t> numbers = m_vecEntries;
  if (numbers.empty()) {
    if (auto settings = GetService<CUserSetting>()) numbers = settings->m_vecSteps;
  }
  for (size_t i = 0; i < numbers.size(); ++i) {
    CString name;
    name.Format(u"button.%d", static_cast<int>(i));
    auto* button = dynamic_cast<CDuiButton*>(GetControlByName(name));
    // Numbers without a button are skipped, and buttons without a number keep their titles: 100
    // and 200 change button.0 and button.1 only.
    if (!button) continue;
    CString title;
    title.Format(u"%d", static_cast<int>(numbers[i]));
    button->SetTitle(title);
  }
}

// The message code is ignored, so whatever message arrives from a known control completes the
// pick.
LRESULT CDlgVol::OnMessage(UINT id, UINT, WPARAM, LPARAM) {
  CControlBase* control = GetControlById(id);
  if (!control) return 1;
  auto* titled = dynamic_cast<CControlBaseFont*>(control);
  const CString text = titled ? titled->GetTitle() : CString();
  if (CControlBase* owner = GetOwnerControl()) {
    // The target is looked up by name under the owner's parent, which may be a control or the
    // dialog itself. A dynamic_cast of null gives null, so a missing target is passed over and the
    // popup still closes.
    CControlBase* target = nullptr;
    CDuiObject* parent = owner->GetParent();
    if (auto* container = dynamic_cast<CControlBase*>(parent)) target = container->GetControlByName(m_strTarget);
    else if (auto* dialog = dynamic_cast<CDlgBase*>(parent)) target = dialog->GetControl(m_strTarget);
    if (auto* font = dynamic_cast<CControlBaseFont*>(target)) font->SetTitle(text);
  }
  CloseWindow();
  return 1;
}
