// The grid's model: attributes, the XML of columns, rows and items, the
// table operations and the layout of rows, bars and pager.
#include <algorithm>
#include <cstdint>

#include "dui/advanced/grid_ctrl.h"
#include "dui/advanced/popup_page_num.h"
#include "dui/controls/dui_scroll.h"
#include "dui/core/control_position.h"
#include "dui/core/draw_helpers.h"
#include "dui/core/dui_attributes.h"
#include "dui/core/dui_system.h"
#include "dui/core/dui_xml.h"
#include "platform/user/user.h"

namespace {

// "left" is a real answer with the value 0, so an unknown or missing word needs the separate unset
// value. The header attributes ignore that value and keep their former alignment.
UINT HorizontalAlignWord(const CString& text) {
  if (text == u"left") return 0;
  if (text == u"center") return kDuiAlignCenter;
  if (text == u"right") return kDuiAlignRight;
  return kGridAlignUnset;
}

UINT VerticalAlignWord(const CString& text) {
  if (text == u"top") return 0;
  if (text == u"middle") return kDuiVAlignMiddle;
  if (text == u"bottom") return kDuiVAlignBottom;
  return kGridAlignUnset;
}

// InsertRow reads 0 as "no colour given", so an empty attribute leaves the row without a colour of
// its own.
Gdiplus::ARGB ColorOrNone(const CString& text) {
  return text.IsEmpty() ? 0 : static_cast<Gdiplus::ARGB>(ParseColor(text, 0).GetColor());
}

CString Expanded(const DuiXmlNode& node, const char16_t* name) {
  CString text = node.Attribute(name).GetValue();
  DuiExpandText(text);
  return text;
}

// "hdgroup": pieces at ",", innermost first; runs of commas count as one
// and a blank piece ends the list. The keys are paths from the outermost
// group, so equal names under different parents stay apart.
std::vector<CString> GroupKeys(const CString& groups) {
  std::vector<CString> pieces;
  int start = 0;
  const int length = groups.GetLength();
  // The end itself is included so that the last piece, which has no comma after it, is still
  // taken. An empty text gives one empty piece at its end and so no keys.
  while (start <= length) {
    int comma = groups.Find(u',', start);
    if (comma < 0) comma = length;
    CString piece = groups.Mid(start, comma - start);
    start = comma + 1;
    if (piece.IsEmpty()) {
      if (comma >= length) break;
      continue;  // a run of commas
    }
    // Trimmed only after the test for an empty piece, which keeps the two cases apart: "a,,b"
    // gives both a and b, while "a, ,b" stops at the blank and gives a alone.
    piece.Trim();
    if (piece.IsEmpty()) break;
    pieces.push_back(piece);
  }
  std::vector<CString> keys(pieces.size());
  // Goes from the outermost piece inward, because each key is built on the one after it. For "a,b"
  // the last key is "b" and the first becomes "b,a".
  for (int i = static_cast<int>(pieces.size()) - 1; i >= 0; --i) {
    const auto at = static_cast<size_t>(i);
    keys[at] = at + 1 < pieces.size() ? keys[at + 1] + u"," + pieces[at] : pieces[at];
  }
  return keys;
}

}  // namespace

CDuiGridCtrl::CDuiGridCtrl(HWND hWnd, CDuiObject* parent) : CDuiPanel(hWnd, parent) {
  m_bDblClk = TRUE;
  // Set before RebuildFonts, which builds the title font from this name.
  m_strTitleFontName = DuiSystem::Instance()->GetDefaultFont(u"");
  RebuildFonts();
}

CDuiGridCtrl::~CDuiGridCtrl() {
  // The popup writes its page into its grid: it is told first that the grid
  // is gone, then closed with it.
  if (CDlgPopup* popup = CDlgPopup::FromHandle(m_hPagePopup)) {
    popup->DetachOwner();
    // The member is cleared before the close is sent, since the send returns only after the popup
    // has dealt with it. Whatever runs meanwhile finds no popup noted here.
    HWND hwnd = m_hPagePopup;
    m_hPagePopup = nullptr;
    ::SendMessageW(hwnd, WM_CLOSE, 0, 0);
  }
}

BOOL CDuiGridCtrl::MatchClassName(LPCWSTR name) {
  return DuiClassName(name) == u"gridctrl" || CDuiPanel::MatchClassName(name);
}
LPCWSTR CDuiGridCtrl::GetClassName() { return u"gridctrl"; }
LPCWSTR CDuiGridCtrl::GetBaseClassName() { return CDuiPanel::GetClassName(); }

// ---- attributes -----------------------------------------------------------------------------------

HRESULT CDuiGridCtrl::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  using Self = CDuiGridCtrl;
  // Each entry pairs a name with a handler that captures nothing and gets the grid as `self`, so
  // one table serves all grids. Setter entries have handlers with an HRESULT of their own, such as
  // E_FAIL for an unknown title font; the handlers written out under Zero return nothing.
  static constexpr DuiAttribute<Self> kAttributes[] = {
      {u"valign-header",
       [](Self& self, const CString& text, BOOL) {
         // An unknown word keeps the old alignment. "top" gives 0, which is a valid value and is
         // stored.
         if (const UINT v = VerticalAlignWord(text); v != kGridAlignUnset) self.m_uHeaderVAlign = v;
       },
       DuiResult::Zero},
      {u"align-header",
       [](Self& self, const CString& text, BOOL) {
         if (const UINT h = HorizontalAlignWord(text); h != kGridAlignUnset) self.m_uHeaderAlign = h;
       },
       DuiResult::Zero},
      {u"img-header", [](Self& self, const CString& text, BOOL) { return self.SetGridImage(kImageHeader, text); },
       DuiResult::Setter},
      {u"img-header-sort", [](Self& self, const CString& text, BOOL) { return self.SetGridImage(kImageSort, text); },
       DuiResult::Setter},
      {u"img-colsep", [](Self& self, const CString& text, BOOL) { return self.SetGridImage(kImageColSep, text); },
       DuiResult::Setter},
      {u"img-sep", [](Self& self, const CString& text, BOOL) { return self.SetGridImage(kImageSep, text); },
       DuiResult::Setter},
      {u"img-colsep-data",
       [](Self& self, const CString& text, BOOL) { return self.SetGridImage(kImageColSepData, text); },
       DuiResult::Setter},
      {u"img-check", [](Self& self, const CString& text, BOOL) { return self.SetGridImage(kImageCheck, text); },
       DuiResult::Setter},
      {u"font-title",
       [](Self& self, const CString& text, BOOL) -> HRESULT {
         DuiFontInfo font;
         // Tested before any field is written, so an empty or unknown font name leaves the present
         // title font whole.
         if (text.IsEmpty() || !DuiSystem::Instance()->GetFont(text, font)) return E_FAIL;
         self.m_strTitleFontName = font.strFont;
         self.m_nTitleFontSize = font.nFontWidth;
         self.m_nTitleFontStyle = font.nFontStyle;
         self.RebuildFonts();
         return S_OK;
       },
       DuiResult::Setter},
      {u"crheader", [](Self& self, const CString& text, BOOL) { self.m_clrHeader = ParseColor(text); },
       DuiResult::Zero},
      {u"crheader-bk",
       [](Self& self, const CString& text, BOOL) {
         self.m_clrHeaderBack = ParseColor(text);
         // Records that a header background was given, whatever colour the text parsed to.
         self.m_bHasHeaderBack = TRUE;
       },
       DuiResult::Zero},
      {u"crtext", [](Self& self, const CString& text, BOOL) { self.m_clrText = ParseColor(text); }, DuiResult::Zero},
      {u"crhover", [](Self& self, const CString& text, BOOL) { self.m_clrHover = ParseColor(text); },
       DuiResult::Zero},
      {u"crpush", [](Self& self, const CString& text, BOOL) { self.m_clrPush = ParseColor(text); }, DuiResult::Zero},
      {u"crtitle", [](Self& self, const CString& text, BOOL) { self.m_clrTitle = ParseColor(text); },
       DuiResult::Zero},
      {u"crsep", [](Self& self, const CString& text, BOOL) { self.m_clrSep = ParseColor(text); }, DuiResult::Zero},
      {u"rowcrsep", [](Self& self, const CString& text, BOOL) { self.m_clrRowSep = ParseColor(text).GetColor(); },
       DuiResult::Zero},
      {u"crrowhover", [](Self& self, const CString& text, BOOL) { self.m_clrRowHover = ParseColor(text); },
       DuiResult::Zero},
      {u"crrowcurrent", [](Self& self, const CString& text, BOOL) { self.m_clrRowCurrent = ParseColor(text); },
       DuiResult::Zero},
      {u"rowodd", [](Self& self, const CString& text, BOOL) { self.m_clrRowOdd = ParseColor(text).GetColor(); },
       DuiResult::Zero},
      {u"roweven", [](Self& self, const CString& text, BOOL) { self.m_clrRowEven = ParseColor(text).GetColor(); },
       DuiResult::Zero},
      {u"row-height", DuiIntField<&Self::m_nRowHeight>, DuiResult::Zero},
      {u"header-height", DuiIntField<&Self::m_nHeaderHeight>, DuiResult::Zero},
      {u"header-check", DuiIntField<&Self::m_nHeaderCheck>, DuiResult::Zero},
      {u"left-pos", DuiIntField<&Self::m_nLeftPos>, DuiResult::Zero},
      {u"wrap", DuiBoolField<&Self::m_bWrap>, DuiResult::Zero},
      {u"down-row", DuiBoolField<&Self::m_bDownRow>, DuiResult::Zero},
      {u"bk-transparent", DuiIntField<&Self::m_nBkTransparent>, DuiResult::Zero},
      {u"grid-tip", DuiBoolField<&Self::m_bGridTip>, DuiResult::Zero},
      {u"column-sep", DuiBoolField<&Self::m_bColumnSeparators>, DuiResult::Zero},
      {u"data-column-sep", DuiBoolField<&Self::m_bDataSeparators>, DuiResult::Zero},
      {u"modify-column-width", DuiBoolField<&Self::m_bModifyColumnWidth>, DuiResult::Zero},
      {u"sort-click", DuiBoolField<&Self::m_bSortClick>, DuiResult::Zero},
      {u"use-header-aligh", DuiBoolField<&Self::m_bUseColumnAlignInHeader>, DuiResult::Zero},
      {u"single-check", DuiBoolField<&Self::m_bSingleCheck>, DuiResult::Zero},
      {u"page-row-size", DuiIntField<&Self::m_nPageRowSize>, DuiResult::Zero},
      {u"fixed-column-count", DuiIntField<&Self::m_nFixedColumnCount>, DuiResult::Zero},
      {u"header-row-sep", [](Self& self, const CString& text, BOOL) { self.m_bHeaderRowSep = ParseBoolAttribute(text); },
       DuiResult::Zero},
      {u"grid-edge", [](Self& self, const CString& text, BOOL) { self.m_bGridEdge = ParseBoolAttribute(text); },
       DuiResult::Zero},
      {u"grid-row-color", [](Self& self, const CString& text, BOOL) { self.m_bGridRowColor = ParseBoolAttribute(text); },
       DuiResult::Zero},
      {u"grid-header-edge",
       [](Self& self, const CString& text, BOOL) { self.m_bGridHeaderEdge = ParseBoolAttribute(text); },
       DuiResult::Zero},
  };
  return DuiSetAttribute<CDuiPanel>(*this, kAttributes, name, value, loading);
}

// Loads one of the grid's pictures and notes the size of a single frame. The sort and check
// pictures are strips of frames side by side; the others count as one frame.
HRESULT CDuiGridCtrl::SetGridImage(int which, const CString& value) {
  Picture& picture = m_images[which];
  const HRESULT result = LoadRowStripImage(value, m_bImageUseECM, picture.image);
  // A failed load that leaves no picture drops the old sizes too. HitTestColumnEdge, for one, uses
  // the width without asking whether there is a picture.
  if (result == E_FAIL && !picture.image) picture = Picture{};
  if (!picture.image) return result;
  const int frames = which == kImageSort ? kSortStripFrames : which == kImageCheck ? kRowCheckStripFrames : 1;
  // The width of one frame, rounded down: a strip 60 pixels wide with 3 frames gives 20.
  picture.width = static_cast<int>(picture.image->GetWidth()) / frames;
  picture.height = static_cast<int>(picture.image->GetHeight());
  return result;
}

// Must run after any change to the font names, sizes or styles, because both Font objects are
// built from those fields and do not follow them.
void CDuiGridCtrl::RebuildFonts() {
  Gdiplus::FontFamily titleFamily(m_strTitleFontName.GetString());
  m_pTitleFont = std::make_unique<Gdiplus::Font>(&titleFamily, static_cast<Gdiplus::REAL>(m_nTitleFontSize),
                                                 m_nTitleFontStyle, Gdiplus::UnitPixel);
  Gdiplus::FontFamily contentFamily(m_strFont.GetString());
  m_pContentFont = std::make_unique<Gdiplus::Font>(&contentFamily, static_cast<Gdiplus::REAL>(m_nFontWidth),
                                                   m_fontStyle, Gdiplus::UnitPixel);
  // The widths noted with the cells' texts were measured in the old font.
  for (const std::unique_ptr<GridRow>& row : m_vecRowStore) {
    for (const GridCell& cell : row->cells) {
      // -1 marks a width as not measured. The widths are a cache that can be reset even through a
      // const cell.
      cell.title.SetWidth(-1);
      cell.SetContentWidth(-1);
    }
  }
}

void CDuiGridCtrl::SetFont(const CString& face, int size, int style) {
  // The panel stores the new font first; RebuildFonts then reads it from the panel's fields.
  CDuiPanel::SetFont(face, size, style);
  RebuildFonts();
}

HRESULT CDuiGridCtrl::SetFontByName(const CString& name, BOOL loading) {
  const HRESULT result = CDuiPanel::SetFontByName(name, loading);
  RebuildFonts();
  return result;
}

// ---- XML -------------------------------------------------------------------------------------------

BOOL CDuiGridCtrl::Load(const DuiXmlNode& node) {
  if (!node.IsValid()) return FALSE;
  CDuiPanel::Load(node);
  // Children are taken in document order, and a row's items are matched with the columns known at
  // that moment. Columns therefore have to stand before the rows that fill them.
  DuiSystem::EnumXmlChildren(node, [this](const DuiXmlNode& child) {
    const CString tag = child.GetName();
    if (tag == u"column") LoadColumn(child);
    else if (tag == u"row") LoadRow(child);
  });
  UpdateHorizontalBar();
  LayoutRows();
  return TRUE;
}

void CDuiGridCtrl::LoadColumn(const DuiXmlNode& node) {
  const CString width = node.Attribute(u"width").GetValue();
  // A missing width becomes -1, and a text that is no number becomes 0. InsertColumn treats both
  // as automatic and measures the title.
  InsertColumn(-1, Expanded(node, u"title"), width.IsEmpty() ? -1 : _wtoi(width),
               ColorOrNone(node.Attribute(u"crtext").GetValue()),
               HorizontalAlignWord(node.Attribute(u"align").GetValue()),
               VerticalAlignWord(node.Attribute(u"valign").GetValue()), node.Attribute(u"hdgroup").GetValue(),
               node.Attribute(u"clumnsepdraw").GetValue(), node.Attribute(u"controlSort").GetValue() == u"1");
}

void CDuiGridCtrl::LoadRow(const DuiXmlNode& node) {
  const CString check = node.Attribute(u"check").GetValue();
  const RowImageRef image = ParseRowImageRef(node.Attribute(u"image").GetValue());
  const RowImageRef right = ParseRowImageRef(node.Attribute(u"right-img").GetValue());
  // The items below are stored under the index InsertRow returns. A missing check attribute
  // becomes -1, a row without a check box.
  const int row = InsertRow(-1, node.Attribute(u"id").GetValue(), image.index,
                            ColorOrNone(node.Attribute(u"crtext").GetValue()), image.file, right.index, right.file,
                            check.IsEmpty() ? -1 : _wtoi(check), ColorOrNone(node.Attribute(u"crback").GetValue()));
  int column = 0;
  DuiSystem::EnumXmlChildren(node, [&](const DuiXmlNode& item) {
    if (item.GetName() != u"item") return;
    // Counted for "item" elements only, so other elements between them do not shift the cells to
    // the wrong column.
    const int index = column++;
    // An item past the last column has no cell to go to.
    if (index >= GetColumnCount()) return;
    const RowImageRef cellImage = ParseRowImageRef(item.Attribute(u"image").GetValue());
    const Gdiplus::ARGB color = ColorOrNone(item.Attribute(u"crtext").GetValue());
    const CString link = Expanded(item, u"link");
    // A link takes the place of the text: when there is one, the item's title, content and
    // font-title are not read.
    if (!link.IsEmpty()) {
      SetSubItemLink(row, index, link, Expanded(item, u"linkaction"), cellImage.index, color, cellImage.file);
    } else {
      SetSubItem(row, index, Expanded(item, u"title"), Expanded(item, u"content"),
                 item.Attribute(u"font-title").GetValue() == u"1", cellImage.index, color, cellImage.file, 0);
    }
    LoadCellControls(row, index, item);
  });
}

void CDuiGridCtrl::LoadCellControls(int row, int column, const DuiXmlNode& item) {
  GridCell* cell = GetSubItem(row, column);
  if (!cell) return;
  DuiSystem::EnumXmlChildren(item, [&](const DuiXmlNode& element) {
    // An element name that creates no control is skipped, and the rest of the item is still
    // loaded.
    CControlBase* control = DuiSystem::Instance()->CreateControlByName(element.GetName(), m_hWnd, this);
    if (!control) return;
    control->Load(element);
    // Shown once the drawing has placed it in its cell.
    control->SetControlVisible(FALSE);
    // The control is entered twice: with the grid as one of its controls, and with the cell it
    // belongs to.
    AddControl(control);
    cell->AddControl(control);
  });
}

// ---- columns ---------------------------------------------------------------------------------------

int CDuiGridCtrl::InsertColumn(int index, const CString& title, int width, Gdiplus::ARGB textColor, UINT align,
                               UINT valign, const CString& groups, const CString& sepDraw, BOOL controlSort) {
  GridColumn column;
  column.title = title;
  column.textColor = textColor;
  // Widths of 0 and below are automatic: the title's measured width plus padding replaces them.
  // Without a title or a title font the given width stays, and a stored -1 then means "take the
  // space that is left".
  column.autoWidth = width <= 0;
  column.width = width;
  if (column.autoWidth && !title.IsEmpty() && m_pTitleFont)
    column.width = MeasureTextBoundsNoWrap(*m_pTitleFont, title).cx + kAutoWidthPadding;
  column.align = align;
  column.valign = valign;
  column.groupKeys = GroupKeys(groups);
  column.controlSort = controlSort;
  column.sepDraw = sepDraw;
  // Any index outside the present columns appends, so -1 is the usual way to add at the end.
  if (index < 0 || index >= GetColumnCount()) m_vecColumns.push_back(std::move(column));
  else m_vecColumns.insert(m_vecColumns.begin() + index, std::move(column));
  LayoutColumns();
  UpdateHorizontalBar();
  UpdateControl(TRUE);
  return 1;
}

namespace {

// A -1 column takes what is left of the control after `x`, 100 when
// nothing is. Widths come from skins and modules unchecked: the running x
// stays within the control coordinate bound, however large they are.
int EffectiveWidth(const GridColumn& column, int controlWidth, int x) {
  // Only -1 fills the remaining space; other values are used as they are. In a control 500 wide,
  // columns of 80, -1 and -1 get 80, 420 and 100, because the second leaves nothing for the third.
  if (column.width != -1) return column.width;
  const std::int64_t rest = static_cast<std::int64_t>(controlWidth) - x;
  return rest > 0 ? static_cast<int>(std::min<std::int64_t>(rest, kDuiMaxCoordinate))
                  : CDuiGridCtrl::kFallbackColumnWidth;
}

}  // namespace

int CDuiGridCtrl::GetColumnEffectiveWidth(int column) {
  if (column < 0 || column >= GetColumnCount()) return 0;
  // The columns before it must be summed first, since a -1 column's width depends on where it
  // starts.
  int x = 0;
  for (int i = 0; i < column; ++i)
    x = DuiOffsetCoordinate(x, EffectiveWidth(m_vecColumns[static_cast<size_t>(i)], m_rc.Width(), x));
  return EffectiveWidth(m_vecColumns[static_cast<size_t>(column)], m_rc.Width(), x);
}

// Puts the columns side by side from x 0, each starting where the last one ends. Neither the
// control's position nor the scroll is included; the hit tests add them. It has to run again
// whenever a width, the control's width or the header height changes.
void CDuiGridCtrl::LayoutColumns() {
  int x = 0;
  for (GridColumn& column : m_vecColumns) {
    const int right = DuiOffsetCoordinate(x, EffectiveWidth(column, m_rc.Width(), x));
    column.rect = CRect(x, 0, right, m_nHeaderHeight);
    x = right;
  }
}

// Summed from the widths and not read from the rectangles, so it is right even before
// LayoutColumns has run.
int CDuiGridCtrl::GetTotalColumnWidth() {
  int x = 0;
  for (const GridColumn& column : m_vecColumns) x = DuiOffsetCoordinate(x, EffectiveWidth(column, m_rc.Width(), x));
  return x;
}

const GridColumn* CDuiGridCtrl::GetColumnInfo(int column) const {
  if (column < 0 || column >= GetColumnCount()) return nullptr;
  // Points into the column vector, so it must not be kept across an InsertColumn.
  return &m_vecColumns[static_cast<size_t>(column)];
}

void CDuiGridCtrl::UpdateHorizontalBar() {
  CDuiScrollHorizontal* bar = GetHScrollBar();
  if (!bar) return;
  const int total = GetTotalColumnWidth();
  if (total > m_rc.Width()) {
    // The bar stops short of the right side by its own thickness, which leaves the corner to the
    // vertical bar.
    bar->SetRect(CRect(m_rc.left, m_rc.bottom - m_nScrollWidth, m_rc.right - m_nScrollWidth, m_rc.bottom));
    // The range is the full width of the columns, not just the part that does not fit.
    bar->SetScrollMaxRange(total);
    bar->SetVisible(TRUE);
  } else {
    bar->SetVisible(FALSE);
  }
}

int CDuiGridCtrl::SetColumnWidth(int column, int width, int nextWidth) {
  if (column < 0 || column >= GetColumnCount()) return 0;
  m_vecColumns[static_cast<size_t>(column)].width = width;
  // A next width of -1 means "leave that column alone", so this call cannot turn the next column
  // into one that fills the space.
  if (nextWidth != -1 && column + 1 < GetColumnCount()) m_vecColumns[static_cast<size_t>(column) + 1].width = nextWidth;
  LayoutColumns();
  UpdateHorizontalBar();
  LayoutRows();
  UpdateControl(TRUE);
  // The width really in effect, which differs from the one passed when that was -1. An unknown
  // column gives 0.
  return GetColumnEffectiveWidth(column);
}

// ---- rows and cells -----------------------------------------------------------------------------

void CDuiGridCtrl::TakeStripFrameSize(int imageIndex, const CString& file, int& width, int& height) {
  // Applies only to an image picked by index from the grid's own picture. In all other cases the
  // sizes are left untouched, which is why InsertRow can call this after loading a file without
  // losing the file's size.
  if (!file.IsEmpty() || imageIndex == -1 || !m_pImage) return;
  width = GetPictureWidth();
  height = GetPictureHeight();
}

int CDuiGridCtrl::InsertRow(int index, const CString& id, int imageIndex, Gdiplus::ARGB textColor,
                            const CString& imageFile, int rightImageIndex, const CString& rightImageFile, int check,
                            Gdiplus::ARGB backColor) {
  // Ownership goes to `m_vecRowStore`, in the order of insertion, while `m_vecRows` holds plain
  // pointers in the order shown. The row itself stays where it is in memory when either vector
  // grows, so those pointers remain valid.
  auto row = std::make_unique<GridRow>();
  row->id = id;
  row->check = check;
  row->imageIndex = imageIndex;
  LoadRowImageFile(imageFile, row->image, row->imageWidth, row->imageHeight);
  TakeStripFrameSize(imageIndex, imageFile, row->imageWidth, row->imageHeight);
  row->rightImageIndex = rightImageIndex;
  LoadRowImageFile(rightImageFile, row->rightImage, row->rightImageWidth, row->rightImageHeight);
  TakeStripFrameSize(rightImageIndex, rightImageFile, row->rightImageWidth, row->rightImageHeight);
  row->hasTextColor = textColor != 0;
  row->textColor = textColor;
  row->hasBackColor = backColor != 0;
  row->backColor = backColor;
  int at = GetRowCount();
  if (index >= 0 && index < GetRowCount()) {
    at = index;
    // `m_vecRowPosition` tells where each stored row is shown. Inserting at 1 into positions 0, 1,
    // 2 gives 0, 2, 3, and the new row's 1 is added at the end. It has to be added after this
    // loop, or it would be moved as well.
    for (int& position : m_vecRowPosition)
      if (position >= at) ++position;
    m_vecRows.insert(m_vecRows.begin() + index, row.get());
    // The rows after it moved down; each is placed again when next used, and
    // those above keep their places (and check boxes).
    NewLayoutPass(false);
  } else {
    // An append moves nothing: the new row is placed when first used.
    m_vecRows.push_back(row.get());
  }
  m_vecRowPosition.push_back(at);
  m_vecRowStore.push_back(std::move(row));
  // With the layout suspended the bar and pager keep their old state until a later layout.
  if (!m_bLayoutSuspended) LayoutBarAndPager();
  UpdateControl(TRUE);
  return at;
}

// Finds a cell for writing and creates it if needed, along with those before it. Null means the
// row or column does not exist.
GridCell* CDuiGridCtrl::PadCells(int row, int column, BOOL useTitleFont) {
  if (row < 0 || row >= GetRowCount() || column < 0 || column >= GetColumnCount()) return nullptr;
  GridRow& record = *m_vecRows[static_cast<size_t>(row)];
  // One allocation for the row's cells, not one growth step per cell.
  if (record.cells.capacity() < m_vecColumns.size()) record.cells.reserve(m_vecColumns.size());
  // A row with one cell asked for column 3 gets cells 1, 2 and 3. The font choice applies to the
  // cells made here; one that already exists keeps its own.
  while (static_cast<int>(record.cells.size()) <= column)
    record.cells.emplace_back().useTitleFont = useTitleFont != FALSE;
  return &record.cells[static_cast<size_t>(column)];
}

void CDuiGridCtrl::SetCellImage(GridCell& cell, int imageIndex, const CString& imageFile) {
  std::unique_ptr<Gdiplus::Image> image;
  int width = 0;
  int height = 0;
  // A file takes precedence over an index. With neither, the cell is given no image and a size of
  // 0, which also clears an image set earlier.
  if (!imageFile.IsEmpty()) LoadRowImageFile(imageFile, image, width, height);
  else TakeStripFrameSize(imageIndex, imageFile, width, height);
  cell.SetImage(imageIndex, std::move(image), width, height);
}

BOOL CDuiGridCtrl::SetSubItem(int row, int column, const CString& title, const CString& content, BOOL useTitleFont,
                              int imageIndex, Gdiplus::ARGB textColor, const CString& imageFile, int underline) {
  GridCell* cell = PadCells(row, column, useTitleFont);
  if (!cell) return FALSE;
  cell->title = title;
  cell->SetContent(content);
  cell->textColor = textColor;
  cell->SetUnderline(underline);
  SetCellImage(*cell, imageIndex, imageFile);
  UpdateControl(TRUE);
  return TRUE;
}

// Writes the link fields and leaves the title and content as they were, just as SetSubItem leaves
// the link.
BOOL CDuiGridCtrl::SetSubItemLink(int row, int column, const CString& link, const CString& linkAction,
                                  int imageIndex, Gdiplus::ARGB textColor, const CString& imageFile) {
  GridCell* cell = PadCells(row, column, FALSE);
  if (!cell) return FALSE;
  cell->SetLink(link);
  cell->SetLinkAction(linkAction);
  cell->textColor = textColor;
  SetCellImage(*cell, imageIndex, imageFile);
  UpdateControl(TRUE);
  return TRUE;
}

// Null also when the column exists but this row has no cell there yet; only PadCells creates
// cells. Even a plain lookup may place the row.
GridCell* CDuiGridCtrl::GetSubItem(int row, int column) {
  GridRow* record = GetRowInfo(row);
  // GetRowInfo placed the row.
  if (!record || column < 0 || column >= static_cast<int>(record->cells.size())) return nullptr;
  return &record->cells[static_cast<size_t>(column)];
}

GridRow* CDuiGridCtrl::GetRowInfo(int row) {
  if (row < 0 || row >= GetRowCount()) return nullptr;
  return &PlacedRow(row);
}

// The rectangle is in table coordinates, before paging and scrolling, so CellOffset must be added
// to get the place on the control. A cell that was never created gives an empty one.
CRect CDuiGridCtrl::GetCellRect(int row, int column) const {
  if (row < 0 || row >= GetRowCount() || column < 0 || column >= GetColumnCount()) return CRect();
  const GridRow& record = PlacedRow(row);
  if (column >= static_cast<int>(record.cells.size())) return CRect();
  const CRect& across = m_vecColumns[static_cast<size_t>(column)].rect;
  return CRect(across.left, record.rect.top, across.right, record.rect.bottom);
}

// ---- layout ------------------------------------------------------------------------------------------

bool CDuiGridCtrl::IsPaging() const { return m_nPageRowSize > 0 && GetRowCount() > m_nPageRowSize; }

int CDuiGridCtrl::GetPageCount() const {
  if (m_nPageRowSize <= 0) return 0;
  // Rounded up so that a part page counts: 25 rows at 10 a page give 34 / 10, which is 3. No rows
  // give 0.
  return (GetRowCount() + m_nPageRowSize - 1) / m_nPageRowSize;
}

// Pages count from 1, so page 3 with 10 rows a page starts at row 20.
int CDuiGridCtrl::PageFirstRow() const { return IsPaging() ? (m_nCurrentPage - 1) * m_nPageRowSize : 0; }

int CDuiGridCtrl::PageRowCount() const {
  if (!IsPaging()) return GetRowCount();
  // The last page may be short: page 3 of 25 rows at 10 a page has 5. The lower limit covers a
  // current page that lies past the rows until LayoutBarAndPager brings it back.
  return std::max(0, std::min(m_nPageRowSize, GetRowCount() - PageFirstRow()));
}

void CDuiGridCtrl::LayoutRows() {
  if (m_bLayoutSuspended) return;
  // Every row is placed again, without its check box's rectangle, when it
  // is next used: a full layout costs the same for any number of rows.
  NewLayoutPass(true);
  LayoutBarAndPager();
}

void CDuiGridCtrl::NewLayoutPass(bool clearChecks) {
  // Raising the number outdates each row at once without visiting them, because PlacedRow compares
  // it with the pass noted in the row.
  ++m_nLayoutPass;
  // Rows last placed before this pass lose their check rectangle. If it stays at 5 while the pass
  // goes from 6 to 7, a row placed in pass 6 is placed again but keeps its box, provided it has
  // not moved.
  if (clearChecks) m_nChecksClearedPass = m_nLayoutPass;
  m_nPassRowHeight = m_nRowHeight;
  m_nPassRowWidth = m_rc.Width() - m_nScrollWidth;
}

// Brings a row's rectangle up to date at its first use in a pass and returns it. It changes the
// row and the pass counters although it is const. The index is not checked, so callers must do
// that first.
GridRow& CDuiGridCtrl::PlacedRow(int index) const {
  GridRow& row = *m_vecRows[static_cast<size_t>(index)];
  const int width = m_rc.Width() - m_nScrollWidth;
  // The row height can be set as an attribute without a new layout, so the height and width the
  // pass began with are compared on each call.
  if (m_nPassRowHeight != m_nRowHeight || m_nPassRowWidth != width) {
    // The geometry changed since the pass began: no row stands right.
    ++m_nLayoutPass;
    m_nPassRowHeight = m_nRowHeight;
    m_nPassRowWidth = width;
  }
  if (row.laidOut == m_nLayoutPass) return row;
  // Counted from the top of the whole list, not of the page: row 12 with 20-pixel rows spans 240
  // to 260. RowOffset takes the page into account.
  const int top = index * m_nRowHeight;
  const CRect rect(0, top, width, top + m_nRowHeight);
  // The check rectangle belongs to the row's old place, so it is emptied when the row moved or a
  // full layout asked for it. PtInRowCheck would otherwise hit where the box used to be.
  if (row.laidOut < m_nChecksClearedPass || rect != row.rect) row.checkRect.SetRectEmpty();
  row.rect = rect;
  row.laidOut = m_nLayoutPass;
  return row;
}

void CDuiGridCtrl::LayoutBarAndPager() {
  CDuiScrollVertical* bar = GetVScrollBar();
  // Without a vertical bar there is nothing to lay out here, and the pager's rectangles are not
  // touched either.
  if (!bar) return;
  const int rowsHeight = GetRowCount() * m_nRowHeight;
  const int visibleHeight = m_rc.Height() - m_nHeaderHeight;
  CRect barRect(m_rc.right - m_nScrollWidth, m_rc.top + m_nHeaderHeight, m_rc.right, m_rc.bottom);
  // Emptied first so that they stay empty when the rows fit on one page.
  m_rcPrevPage.SetRectEmpty();
  m_rcPageNumber.SetRectEmpty();
  m_rcNextPage.SetRectEmpty();
  if (!IsPaging()) {
    bar->SetRect(barRect);
    bar->SetVisible(rowsHeight > visibleHeight);
    bar->SetScrollMaxRange(rowsHeight);
    return;
  }
  // Rows or page size may have changed since the page was chosen. This must come before
  // PageRowCount, which depends on the page; the inner limit keeps the upper bound from falling
  // below 1.
  m_nCurrentPage = std::clamp(m_nCurrentPage, 1, std::max(1, GetPageCount()));
  // The pager takes the foot of the bar's strip, and the bar is shortened to make room. The bar
  // stays visible while paging, even if the page fits.
  barRect.bottom -= kPagerHeight;
  bar->SetRect(barRect);
  bar->SetVisible(TRUE);
  m_rcPrevPage = CRect(barRect.left, barRect.bottom, barRect.right, barRect.bottom + kPagerArrowHeight);
  // The number gets what the two arrows leave, so the three parts together fill the pager exactly.
  // A pager 60 high with arrows of 20 would leave 20 for it.
  m_rcPageNumber = CRect(barRect.left, m_rcPrevPage.bottom, barRect.right, m_rcPrevPage.bottom + kPagerHeight -
                                                                             2 * kPagerArrowHeight);
  m_rcNextPage = CRect(barRect.left, m_rcPageNumber.bottom, barRect.right, m_rcPageNumber.bottom + kPagerArrowHeight);
  const int pageHeight = PageRowCount() * m_nRowHeight;
  if (pageHeight > visibleHeight) {
    bar->SetScrollMaxRange(pageHeight);
    // A page shown before may have been longer and scrolled further down than this one reaches, so
    // the position is brought back into range.
    if (bar->GetScrollCurrentPos() > pageHeight) bar->SetScrollCurrentPos(pageHeight);
  } else {
    bar->SetScrollMaxRange(0);
  }
}

void CDuiGridCtrl::SetControlRect(const CRect& rect) {
  // Stored first, because each layout step below reads the new rectangle.
  m_rc = rect;
  // The kept frame was drawn for the old size and place.
  m_bUpdate = FALSE;
  // LayoutRows places the bar again and cuts it for the pager, but it does nothing while the
  // layout is suspended. Set here, the bar follows the control in that case too.
  if (CDuiScrollVertical* bar = GetVScrollBar())
    bar->SetRect(CRect(m_rc.right - m_nScrollWidth, m_rc.top + m_nHeaderHeight, m_rc.right, m_rc.bottom));
  // Columns that fill the remaining space depend on the control's width, so they are laid out anew
  // on each change of size.
  LayoutColumns();
  UpdateHorizontalBar();
  LayoutRows();
}
