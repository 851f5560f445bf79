// The list's rows, attributes, XML loading and layout.
#include "dui/advanced/list_ctrl.h"

#include <algorithm>

#include "dui/advanced/list_tree_parts.h"
#include "dui/advanced/row_engine.h"
#include "dui/controls/dui_scroll.h"
#include "dui/core/dui_system.h"
#include "dui/core/dui_xml.h"
#include "platform/base/wstring.h"

CDuiListCtrl::CDuiListCtrl(HWND hWnd, CDuiObject* parent)
    : CDuiPanel(hWnd, parent), m_strTitleFont(DuiSystem::Instance()->GetDefaultFont(u"")) {
  // Double-clicks are the list's own (message 3), not a second press.
  m_bDblClk = TRUE;
}

CDuiListCtrl::~CDuiListCtrl() = default;

BOOL CDuiListCtrl::MatchClassName(LPCWSTR name) {
  return DuiClassName(name) == u"listctrl" || CDuiPanel::MatchClassName(name);
}
LPCWSTR CDuiListCtrl::GetClassName() { return u"listctrl"; }
LPCWSTR CDuiListCtrl::GetBaseClassName() { return CDuiPanel::GetClassName(); }

HRESULT CDuiListCtrl::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  using Self = CDuiListCtrl;
  static constexpr DuiAttribute<Self> kAttributes[] = {
      {u"row-tip", DuiIntField<&Self::m_bRowTip>, DuiResult::One},
      {u"single-check", DuiBoolField<&Self::m_bSingleCheck>, DuiResult::Zero},
  };
  const HRESULT answer = DuiSetAttribute<CDuiPanel>(*this, kAttributes, name, value, loading);
  // The row attributes get their turn only when the list's own table and the panel have answered
  // E_FAIL, so a name accepted there does not reach them.
  return answer != E_FAIL ? answer : RowControlAttributes<Self>::Apply(*this, name, value, loading);
}

BOOL CDuiListCtrl::Load(const DuiXmlNode& node) {
  CDuiPanel::Load(node);
  // One layout at the end instead of one per row.
  m_bLoadingRows = TRUE;
  for (DuiXmlNode row = node.Child(u"row"); row.IsValid(); row = row.NextSibling(u"row")) {
    const auto text = [&row](LPCWSTR name) { return row.Attribute(name).GetValue(); };
    CString title = text(u"title");
    CString content = text(u"content");
    ParseDuiString(title);
    ParseDuiString(content);
    const CString check = text(u"check");
    const RowImageRef left = ParseRowImageRef(text(u"image"));
    const RowImageRef right = ParseRowImageRef(text(u"right-img"));
    // An empty "check" must become -1 here, since _wtoi would turn it into 0 and give the row a
    // clear check box. The fallback colour is 0, which InsertRow takes as unset.
    InsertRow(-1, text(u"id"), title, content, text(u"time"), left.index, ParseColor(text(u"crtext"), 0).GetColor(),
              left.file, right.index, right.file, text(u"link1"), text(u"linkaction1"), text(u"link2"),
              text(u"linkaction2"), check.IsEmpty() ? -1 : _wtoi(check), ParseColor(text(u"crback"), 0).GetColor());
  }
  m_bLoadingRows = FALSE;
  LayoutRows();
  UpdateControl(TRUE);
  return TRUE;
}

// The pointer leads into m_vecRows, which owns the row, and an insertion can move the rows, so
// fetch it again after InsertRow.
ListRow* CDuiListCtrl::GetRow(int row) { return ValidRow(row) ? &m_vecRows[static_cast<size_t>(row)] : nullptr; }

int CDuiListCtrl::InsertRow(int index, const CString& id, const CString& title, const CString& content,
                            const CString& time, int imageIndex, Gdiplus::ARGB textColor, const CString& imageFile,
                            int rightImageIndex, const CString& rightImageFile, const CString& link1,
                            const CString& linkAction1, const CString& link2, const CString& linkAction2, int check,
                            Gdiplus::ARGB backColor) {
  ListRow row;
  row.id = id;
  row.title = title;
  row.content = content;
  row.time = time;
  row.check = check;
  const CSize strip(m_nPicWidth, m_nPicHeight);
  row.imageIndex = imageIndex;
  const CSize leftSize = LoadRowPicture(imageFile, imageIndex, strip, row.image);
  row.imageWidth = leftSize.cx;
  row.imageHeight = leftSize.cy;
  row.rightImageIndex = rightImageIndex;
  const CSize rightSize = LoadRowPicture(rightImageFile, rightImageIndex, strip, row.rightImage);
  row.rightImageWidth = rightSize.cx;
  row.rightImageHeight = rightSize.cy;
  // Zero stands for no colour, so opaque black has to come with its alpha, as 0xFF000000.
  row.hasTextColor = textColor != 0;
  row.textColor = textColor;
  row.hasBackColor = backColor != 0;
  row.backColor = backColor;
  row.link1 = link1;
  row.linkAction1 = linkAction1;
  row.link2 = link2;
  row.linkAction2 = linkAction2;
  // One row with content switches the whole list to two lines; later rows without content do not
  // switch it back.
  if (!content.IsEmpty()) m_bSingleLine = FALSE;

  int result = 0;
  // An index equal to the count appends too: with 3 rows, -1 and 3 both give row 3, while 1 goes
  // before the old row 1.
  if (index < 0 || index >= GetRowCount()) {
    // Moved, not copied, because the row owns its images through unique_ptr.
    m_vecRows.push_back(std::move(row));
    result = GetRowCount() - 1;
  } else {
    m_vecRows.insert(m_vecRows.begin() + index, std::move(row));
    result = index;
  }
  if (m_bLoadingRows) return result;
  LayoutRows();
  UpdateControl(TRUE);
  return result;
}

int CDuiListCtrl::GetContentWidth() const { return m_rc.right - m_nScrollWidth - m_rc.left; }

void CDuiListCtrl::PlaceRows(bool emptyHits) {
  const int width = GetContentWidth();
  for (int i = 0; i < GetRowCount(); ++i) {
    ListRow& row = m_vecRows[static_cast<size_t>(i)];
    row.rect = CRect(0, i * m_nRowHeight, width, (i + 1) * m_nRowHeight);
    // An insertion pushes the rows below it down by one row height, so check and link rectangles
    // from the last drawing would hit the wrong place. They stay empty until drawn again; a mere
    // change of the control's rectangle keeps them.
    if (emptyHits) {
      row.checkRect.SetRectEmpty();
      row.link1Rect.SetRectEmpty();
      row.link2Rect.SetRectEmpty();
    }
  }
  if (CDuiScrollVertical* bar = GetVScrollBar()) {
    const int contentHeight = GetRowCount() * m_nRowHeight;
    // Rows that fit exactly need no bar: with a row height of 50 and a view of 300, six rows hide
    // it and seven show it with a range of 350.
    bar->SetVisible(m_rc.Height() < contentHeight);
    bar->SetScrollMaxRange(contentHeight);
  }
}

void CDuiListCtrl::LayoutRows() { PlaceRows(true); }

void CDuiListCtrl::SetControlRect(const CRect& rect) {
  // Set first, since the bar's place and the row width are worked out from m_rc.
  m_rc = rect;
  // The bar itself, not whatever child carries its id.
  if (CDuiScrollVertical* bar = GetVScrollBar())
    bar->SetRect(CRect(m_rc.right - m_nScrollWidth, m_rc.top, m_rc.right, m_rc.bottom));
  PlaceRows(false);
}

void CDuiListCtrl::TransformPoint(CPoint&) {}

void CDuiListCtrl::EnsureRowVisible(int row) {
  CDuiScrollVertical* bar = GetVScrollBar();
  // The row height must be above 0 for the row arithmetic below, and without a bar there is
  // nothing to scroll.
  if (!ValidRow(row) || m_nRowHeight <= 0 || !bar) return;
  // The rows wholly in view: a row the last drawing only cut (or that starts
  // at the view's bottom edge) still needs scrolling to.
  const int view = m_rc.Height();
  const RowRange shown = RowsWhollyInView(m_nScrollOffset, view, m_nRowHeight);
  const int offset = RowEnsureVisiblePos(row, shown, view, m_nRowHeight);
  // A negative offset means that no scrolling is needed.
  if (offset < 0) return;
  // The content offset is converted into a position of the bar. m_nScrollOffset is left alone,
  // because the next drawing takes it from the bar.
  bar->SetScrollCurrentPos(ScrollPosForOffset(*bar, offset, GetRowCount() * m_nRowHeight, view));
  UpdateControl(TRUE);
}
