/*
 * Joins a frame, a combo box and an arrow into one selector and keeps their look in step. The
 * constructor creates the children, Load lets the skin restyle them and then records their
 * colours, and mouse moves swap between those and the hover colour. Messages come in through
 * HandleControlMessage, which gives them to the child with the matching id and then to the base
 * class. The children are held by weak references, so code that uses one first tests that it is
 * there.
 */
#include "dui/market/opt_combo_box.h"

#include "dui/advanced/shape_controls.h"
#include "dui/core/color_object.h"
#include "dui/core/dui_system.h"
#include "dui/core/dui_xml.h"
#include "dui/market/dui_arrow.h"

namespace {

// Load compares the names of skin elements with these three, so changing one here stops existing
// skins from restyling that child.
constexpr char16_t kFrameName[] = u"opt_combo.bk";
constexpr char16_t kComboName[] = u"opt_combo.combo";
constexpr char16_t kArrowName[] = u"opt_combo.arrow";

// The combo box's own message for a press on its drop button or text.
constexpr UINT kComboButtonDown = 1;

}  // namespace

CDuiOptComboBox::CDuiOptComboBox(HWND hWnd, CDuiObject* parent) : CControlBaseFont(hWnd, parent) { BuildChildren(); }

CDuiOptComboBox::~CDuiOptComboBox() = default;

void CDuiOptComboBox::BuildChildren() {
  DuiSystem* dui = DuiSystem::Instance();
  // Creates, names and places a child but does not add it, so that the caller can set the
  // remaining attributes before AddControl.
  const auto make = [&](LPCWSTR tag, LPCWSTR name, LPCWSTR pos) -> CControlBase* {
    CControlBase* child = dui->CreateControlByName(tag, m_hWnd, this);
    if (!child) return nullptr;
    child->SetAttribute(u"name", name, TRUE);
    child->SetAttribute(u"pos", pos, TRUE);
    return child;
  };
  if (CControlBase* child = make(u"rect", kFrameName, u"0,0,-0,-0")) {
    child->SetAttribute(u"frame-width", u"2", TRUE);
    if (auto* frame = dynamic_cast<CRectangle*>(child)) frame->SetFrameColor(u"596166", 1);
    child->SetAttribute(u"color", u"1a2125", TRUE);
    child->SetAttribute(u"round", u"1", TRUE);
    child->SetAttribute(u"round-radius", u"5", TRUE);
    AddControl(child);
    // If the "rect" tag produces some other class, the cast gives null: the child is still added
    // and drawn, but hover colours and frame redraws pass it by.
    m_pFrame = dynamic_cast<CRectangle*>(child);
  }
  if (CControlBase* child = make(u"combobox", kComboName, u"1,0,-1,-0")) {
    const std::pair<const char16_t*, const char16_t*> attributes[] = {
        {u"crback", u"1a2125"}, {u"crtext", u"FFFFFF"}, {u"clrlist", u"2C3235"},
        {u"value", u"local"},   {u"font", u"bold"},     {u"list-height", u"120"}};
    for (const auto& [name, value] : attributes) child->SetAttribute(name, value, TRUE);
    AddControl(child);
    m_pCombo = dynamic_cast<CDuiComboBox*>(child);
  }
  if (CControlBase* child = make(u"arrow", kArrowName, u"-30,0,-5,-0")) {
    child->SetAttribute(u"color", u"E1E1E1", TRUE);
    child->SetAttribute(u"direction", u"down", TRUE);
    child->SetAttribute(u"size", u"mini", TRUE);
    AddControl(child);
    m_pArrow = dynamic_cast<CDuiArrow*>(child);
  }
}

BOOL CDuiOptComboBox::MatchClassName(LPCWSTR name) {
  if (!name) return FALSE;
  const std::u16string_view text = DuiClassName(name);
  return text == u"optcombobox" || text == u"controlfont" || text == u"control";
}
LPCWSTR CDuiOptComboBox::GetClassName() { return u"optcombobox"; }
LPCWSTR CDuiOptComboBox::GetBaseClassName() { return u"controlfont"; }

HRESULT CDuiOptComboBox::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  using Self = CDuiOptComboBox;
  static constexpr DuiAttribute<Self> kAttributes[] = {
      {u"crhover",
       [](Self& self, const CString& text, BOOL) -> HRESULT {
         // An empty value is refused and leaves hover colouring as it was. Any other value
         // switches it on, and no value switches it off again.
         if (text.IsEmpty()) return E_FAIL;
         self.m_clrHover = ParseColor(text).GetColor();
         self.m_bHoverEnabled = TRUE;
         return S_OK;
       },
       DuiResult::Zero},
  };
  return DuiSetAttribute<CControlBaseFont>(*this, kAttributes, name, value, loading);
}

// Elements with a built-in name are loaded into the existing child; the rest are created from
// their tag. The base class reads the node's own attributes last.
BOOL CDuiOptComboBox::Load(const DuiXmlNode& node) {
  if (!node.IsValid()) return FALSE;
  DuiSystem::EnumXmlChildren(node, [this](const DuiXmlNode& child) {
    const CString name = child.Attribute(u"name").GetValue();
    if (name == kFrameName || name == kComboName || name == kArrowName) {
      // When the built-in child was never created, control falls through and the element becomes
      // an ordinary added child. The weak references stay empty in that case.
      if (CControlBase* builtIn = GetControlByName(name)) {
        builtIn->Load(child);
        return;
      }
    }
    CControlBase* control = DuiSystem::Instance()->CreateControlByName(child.GetName(), m_hWnd, this);
    if (!control) return;
    control->Load(child);
    AddControl(control);
  });
  // These are read after the skin's elements have been applied, because ApplyColors puts them back
  // when the hover ends. Read any earlier, they would bring back the constructor's colours, such
  // as 596166 for the frame.
  if (CRectangle* frame = m_pFrame.Get()) m_clrFrameNormal = frame->GetFrameColor();
  if (CDuiArrow* arrow = m_pArrow.Get()) m_clrArrowNormal = arrow->GetColor();
  if (CDuiComboBox* combo = m_pCombo.Get()) m_clrTextNormal = combo->GetTextColor();
  return CControlBaseFont::Load(node);
}

BOOL CDuiOptComboBox::OnInit() {
  OnPositionChange();
  return TRUE;
}

// The open state is not stored here but asked of the combo box each time, so it cannot drift from
// the real list.
BOOL CDuiOptComboBox::IsListOpen() const {
  CDuiComboBox* combo = m_pCombo.Get();
  return combo && combo->GetPopupList() != nullptr;
}

void CDuiOptComboBox::UpdateArrowDirection() {
  CDuiArrow* arrow = m_pArrow.Get();
  if (!arrow) return;
  const BOOL open = IsListOpen();
  arrow->SetAttribute(u"direction", open ? u"up" : u"down", TRUE);
  if (open) arrow->SetState(CDuiArrow::Normal);
  arrow->SetUpdate(FALSE);
  arrow->RedrawRect(arrow->GetRect(), FALSE);
}

// The flag is ignored and the direction comes from IsListOpen, so the combo box must have set or
// cleared its popup list before it notifies.
void CDuiOptComboBox::OnListStateChanged(BOOL) { UpdateArrowDirection(); }

// Works by sending the combo box the message for a press on its own drop button, so opening the
// list stays in one place. A press off the arrow does nothing.
void CDuiOptComboBox::ClickArrow(CPoint point) {
  CDuiArrow* arrow = m_pArrow.Get();
  CDuiComboBox* combo = m_pCombo.Get();
  if (!arrow || !combo || !arrow->GetRect().PtInRect(point)) return;
  combo->SendMessage(CTRL_MSG_EDIT_CLICK, kComboButtonDown, kComboButtonDown);
}

BOOL CDuiOptComboBox::OnLButtonDown(UINT flags, CPoint point) {
  // Opening the list can run handlers that destroy this control. The reference is tested after
  // ClickArrow and again after the base class's handling, before any member is touched.
  const DuiWeakRef<CDuiOptComboBox> self(this);
  ClickArrow(point);
  if (!self) return TRUE;
  const BOOL result = CControlBaseFont::OnLButtonDown(flags, point);
  // The press on the arrow opened the list, which takes the release.
  if (self && IsListOpen()) UpdateArrowDirection();
  return result;
}

// Reports the press as handled even when it missed the arrow. No member is used after ClickArrow,
// so no weak reference is needed.
BOOL CDuiOptComboBox::OnControlLButtonDown(UINT, CPoint point) {
  ClickArrow(point);
  return TRUE;
}

// Hover means that the point is inside the box and on at least one child. Going from the frame to
// the arrow therefore changes nothing and returns FALSE; only entering or leaving recolours and
// redraws.
BOOL CDuiOptComboBox::OnControlMouseMove(UINT, CPoint point) {
  BOOL hover = m_bHover;
  if (!PtInControlRect(point)) {
    hover = FALSE;
  } else {
    for (CControlBase* child : m_vecControl) {
      if (child->GetRect().PtInRect(point)) {
        hover = TRUE;
        break;
      }
    }
  }
  if (hover == m_bHover) return FALSE;
  m_bHover = hover;
  // Without "crhover" the colours stay as they are, but the hover flag is still kept for IsHover
  // and the redraw below still runs.
  if (m_bHoverEnabled) {
    if (hover) ApplyColors(m_clrHover, m_clrHover, m_clrHover);
    else ApplyColors(m_clrFrameNormal, m_clrArrowNormal, m_clrTextNormal);
  }
  if (CRectangle* frame = m_pFrame.Get()) {
    frame->SetUpdate(FALSE);
    frame->RedrawRect(frame->GetRect(), FALSE);
  }
  UpdateArrowDirection();
  if (CDuiComboBox* combo = m_pCombo.Get()) combo->UpdateControl(FALSE);
  return TRUE;
}

// Only sets the colours; the redraw is left to the caller, which does it once for all three
// children.
void CDuiOptComboBox::ApplyColors(DWORD frame, DWORD arrow, DWORD text) {
  if (CRectangle* rect = m_pFrame.Get()) rect->SetFrameColor(HexColorText(frame), 1);
  if (CDuiArrow* shape = m_pArrow.Get()) shape->SetAttribute(u"color", HexColorText(arrow), TRUE);
  if (CDuiComboBox* combo = m_pCombo.Get()) {
    combo->SetAttribute(u"crtext", HexColorText(text), TRUE);
    combo->SetUpdate(FALSE);
  }
}

LRESULT CDuiOptComboBox::OnBaseMessage(UINT id, UINT msg, WPARAM wParam, LPARAM lParam) {
  return HandleControlMessage(id, msg, wParam, lParam);
}

LRESULT CDuiOptComboBox::HandleControlMessage(UINT id, UINT msg, WPARAM wParam, LPARAM lParam) {
  // A child's handler may destroy this control, so the reference is tested before m_pCombo's
  // follow-up work and before the base class is called.
  const DuiWeakRef<CDuiOptComboBox> self(this);
  CDuiComboBox* combo = m_pCombo.Get();
  if (combo && id == combo->GetID()) {
    combo->HandleControlMessage(id, msg, wParam, lParam);
    if (!self) return 0;
    // Only a click message with wParam 1 or 2 and lParam 1 turns the arrow here, after the combo
    // box has handled it, so that IsListOpen sees the new state.
    if (msg == CTRL_MSG_EDIT_CLICK && (wParam == 1 || wParam == 2) && lParam == kComboButtonDown)
      UpdateArrowDirection();
  } else if (CControlBase* frame = m_pFrame.Get(); frame && id == frame->GetID()) {
    frame->HandleControlMessage(id, msg, wParam, lParam);
  } else if (CControlBase* arrow = m_pArrow.Get(); arrow && id == arrow->GetID()) {
    arrow->HandleControlMessage(id, msg, wParam, lParam);
  }
  if (!self) return 0;
  return CControlBaseFont::HandleControlMessage(id, msg, wParam, lParam);
}

LRESULT CDuiOptComboBox::InvalidateRect(LPCRECT, BOOL update, CControlBase* control) {
  // The children overlap: the whole box is drawn again.
  if (update && control) control->SetUpdate(FALSE);
  // Whatever rectangle was asked for, the parent is given the box's full area, with this control
  // named as the source.
  if (m_pParent) m_pParent->InvalidateRect(&m_rc, FALSE, this);
  return 1;
}

void CDuiOptComboBox::SaveToJson(rapidjson::Value& value, DuiJsonAllocator& allocator) {
  // The combo box writes straight into the given value, with no level for this control around it,
  // and LoadFromJson reads it back the same way. Without a combo box nothing is written or read.
  if (CDuiComboBox* combo = m_pCombo.Get()) combo->SaveToJson(value, allocator);
}

void CDuiOptComboBox::LoadFromJson(const rapidjson::Value& value) {
  if (CDuiComboBox* combo = m_pCombo.Get()) combo->LoadFromJson(value);
}
