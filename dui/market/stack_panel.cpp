/*
 * Lays out a panel's visible children in a row or a column by writing a position text for each,
 * which CDuiPanel::OnPositionChange then applies. Loading, a move of the panel and a change of its
 * visibility all end in ArrangeItems. That collects the children IsArranged accepts and passes
 * them to ArrangeNormal or ArrangeCentred, which keep a running offset of sizes and gaps. The
 * attributes handled here are only stored, so a changed one shows at the next arrangement.
 */
#include "dui/market/stack_panel.h"

#include "dui/controls/dui_scroll.h"
#include "dui/core/dui_system.h"
#include "dui/core/dui_xml.h"
#include "platform/base/wstring.h"

namespace {

// Used where the position text alone should decide the width. The test spares a child that has
// none a needless attribute call.
void ResetWidth(CControlBase* child) {
  if (child->GetPercentWidth() != 0) child->SetAttribute(u"width", u"0", FALSE);
}

void ResetHeight(CControlBase* child) {
  if (child->GetPercentHeight() != 0) child->SetAttribute(u"height", u"0", FALSE);
}

void SetPosText(CControlBase* child, const CString& pos) { child->SetPosition(pos, FALSE); }

}  // namespace

CDuiStackPanel::CDuiStackPanel(HWND hWnd, CDuiObject* parent) : CDuiPanel(hWnd, parent) {}
CDuiStackPanel::~CDuiStackPanel() = default;

BOOL CDuiStackPanel::MatchClassName(LPCWSTR name) {
  return DuiClassName(name) == u"stack_panel" || CDuiPanel::MatchClassName(name);
}
LPCWSTR CDuiStackPanel::GetClassName() { return u"stack_panel"; }
LPCWSTR CDuiStackPanel::GetBaseClassName() { return u"div"; }

// Stored names answer E_FAIL too; loading ignores the answer.
HRESULT CDuiStackPanel::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  using Self = CDuiStackPanel;
  static constexpr DuiAttribute<Self> kAttributes[] = {
      {u"direction",
       [](Self& self, const CString& text, BOOL) -> HRESULT {
         // Any other word leaves the direction as it was.
         if (text == u"vertical") self.m_nDirection = Vertical;
         else if (text == u"horizontal") self.m_nDirection = Horizontal;
         return E_FAIL;
       },
       DuiResult::Setter},
      {u"space",
       [](Self& self, const CString& text, BOOL) -> HRESULT {
         self.m_nSpace = StrToIntW(text);
         return E_FAIL;
       },
       DuiResult::Setter},
      {u"last-fill",
       [](Self& self, const CString& text, BOOL) -> HRESULT {
         self.m_bLastFill = ParseBoolAttribute(text);
         return E_FAIL;
       },
       DuiResult::Setter},
      {u"fit-item-size",
       [](Self& self, const CString& text, BOOL) -> HRESULT {
         self.m_bFitItemSize = ParseBoolAttribute(text);
         return E_FAIL;
       },
       DuiResult::Setter},
  };
  return DuiSetAttribute<CDuiPanel>(*this, kAttributes, name, value, loading);
}

HRESULT CDuiStackPanel::LoadXml(const CString& file, BOOL loading) {
  if (file.IsEmpty()) return E_FAIL;
  DuiXmlDocument document;
  if (!DuiSystem::Instance()->LoadXmlFile(document, file)) {
    DuiSystem::LogEvent(4, u"CDuiStackPanel::LoadXml %s failed", file.GetString());
    return E_FAIL;
  }
  // The name is remembered only once the document has loaded, so a failed load keeps the earlier
  // one.
  m_strXmlFile = file;
  const DuiXmlNode node = document.Child(u"stack_panel");
  // A document without this element loads nothing, yet the call still reports success.
  if (node.IsValid()) Load(node);
  return loading ? 1 : 0;
}

BOOL CDuiStackPanel::LoadControls(const DuiXmlNode& node) {
  const BOOL result = CDuiPanel::LoadControls(node);
  ArrangeItems();
  return result;
}

void CDuiStackPanel::OnPositionChange() {
  CDuiPanel::OnPositionChange();
  ArrangeItems();
}

void CDuiStackPanel::SetControlWndVisible(BOOL visible) {
  CDuiPanel::SetControlWndVisible(visible);
  // IsArranged asks each child whether it is visible, so the places are worked out again after the
  // change.
  ArrangeItems();
}

void CDuiStackPanel::AddListedControl(CControlBase* control, HWND hwnd) {
  if (!control) return;
  // Window and parent are set before the control joins the child list, so it is never listed
  // without them.
  control->SetHWND(hwnd);
  control->SetParentObject(this);
  AddControl(control);
}

bool CDuiStackPanel::IsArranged(CControlBase* child) {
  return child && child != GetVScrollBar() && child != GetHScrollBar() && child->IsControlVisible();
}

// IsArranged is virtual, so a derived panel can keep further children out of the row without its
// own version of this method.
std::vector<CControlBase*> CDuiStackPanel::ArrangedChildren() {
  std::vector<CControlBase*> items;
  for (CControlBase* child : m_vecControl)
    if (IsArranged(child)) items.push_back(child);
  return items;
}

CControlBase* CDuiStackPanel::FillingChild() {
  return m_bLastFill && !m_vecControl.empty() ? m_vecControl.back() : nullptr;
}

// The closing call names CDuiPanel on purpose: this class's OnPositionChange calls ArrangeItems,
// and the two would call each other without end.
void CDuiStackPanel::ArrangeItems() {
  const std::vector<CControlBase*> items = ArrangedChildren();
  if (m_bCentred) ArrangeCentred(items);
  else ArrangeNormal(items);
  CDuiPanel::OnPositionChange();
}

// Places the items along the direction and stretches them across it, from edge 0 to edge "-0".
void CDuiStackPanel::ArrangeNormal(const std::vector<CControlBase*>& items) {
  const int n = static_cast<int>(items.size());
  const CRect rc = GetRect();
  const CControlBase* filling = FillingChild();
  const bool vertical = m_nDirection == Vertical;
  const int length = vertical ? rc.Height() : rc.Width();
  // Each share has a gap taken off, the last one too. A length of 300 with 3 items and a space of
  // 6 gives (300 - 18) / 3 = 94, so the items start at 0, 100 and 200. The test for 0 items
  // prevents a division by zero.
  const int share = n == 0 ? 0 : (length - n * m_nSpace) / n;
  int offset = 0;
  for (CControlBase* child : items) {
    CString pos;
    if (vertical) ResetWidth(child);
    else ResetHeight(child);
    if (child == filling) {
      // The filling child runs to the far edge. The offset need not grow after it, because it is
      // the last of the child list. It still counts as one item in the share.
      pos.Format(vertical ? u"0,%d,-0,-0" : u"%d,0,-0,-0", offset);
    } else {
      int size = 0;
      if (m_bFitItemSize) {
        if (vertical) ResetHeight(child);
        else ResetWidth(child);
        size = share;
      } else {
        // Without equal shares the child's own size along the direction is used, and so it must
        // not be reset in this branch.
        size = vertical ? child->GetPercentHeight() : child->GetPercentWidth();
      }
      pos.Format(vertical ? u"0,%d,-0,%d" : u"%d,0,%d,-0", offset, offset + size);
      offset += size + m_nSpace;
    }
    SetPosText(child, pos);
  }
}

// Places items by their own sizes; m_bFitItemSize has no effect here. A vertical stack comes out
// as in ArrangeNormal without shares, and only a horizontal one centres anything.
void CDuiStackPanel::ArrangeCentred(const std::vector<CControlBase*>& items) {
  const int panelHeight = GetRect().Height();
  const CControlBase* filling = FillingChild();
  int offset = 0;
  for (CControlBase* child : items) {
    CString pos;
    if (m_nDirection == Vertical) {
      ResetWidth(child);
      if (child == filling) {
        pos.Format(u"0,%d,-0,-0", offset);
      } else {
        const int h = child->GetPercentHeight();
        pos.Format(u"0,%d,-0,%d", offset, offset + h);
        offset += h + m_nSpace;
      }
      SetPosText(child, pos);
      continue;
    }
    // Read before the reset further down, which would turn it into 0.
    const int h = child->GetPercentHeight();
    const bool centred = (child->MatchClassName(u"button") || child->MatchClassName(u"edit")) && h < panelHeight;
    // Half of the free height goes above the child: a button 24 high in a panel of 40 gets top 8
    // and bottom 32.
    const int m = (panelHeight - h) / 2;
    if (child == filling) {
      if (centred) pos.Format(u"%d,%d,-0,%d", offset, m, m + h);
      else pos.Format(u"%d,0,-0,-0", offset);
    } else {
      const int w = child->GetPercentWidth();
      if (centred) pos.Format(u"%d,%d,%d,%d", offset, m, offset + w, m + h);
      else pos.Format(u"%d,0,%d,-0", offset, offset + w);
      offset += w + m_nSpace;
    }
    // A centred child keeps its height because the next arrangement reads it again. The others
    // span the panel from top to bottom and do not need theirs.
    if (!centred) ResetHeight(child);
    SetPosText(child, pos);
  }
}
