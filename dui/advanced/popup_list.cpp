/*
 * Draws and runs a popup list whose current row, m_nHoverItem, grows to show a second line of text
 * when the list has descriptions. A change of rows or of the current row goes through
 * SetItemPoint, which recomputes row heights, the delete button's place, the window size and the
 * scroll bar. Row and button rectangles are kept in content coordinates: drawing subtracts
 * GetScrollOffset from them and mouse handling adds it to the point, so both must use the same
 * offset. Choices and deletions are only reported to the parent by message; a click on the delete
 * button removes no row by itself.
 */
#include "dui/advanced/popup_list.h"

#include <algorithm>

#include "dui/controls/dui_scroll.h"
#include "dui/core/color_object.h"
#include "dui/core/control_message.h"
#include "dui/core/draw_helpers.h"
#include "dui/core/dui_attributes.h"
#include "dui/core/dui_system.h"
#include "dui/core/dui_xml.h"
#include "dui/core/image_helpers.h"

namespace {

constexpr int kRowHeight = 24;
constexpr int kNeighbourHeight = 33;
constexpr int kHoverHeight = 44;
constexpr UINT kScrollBarId = 1;

Gdiplus::Color ArgbColor(UINT32 argb) { return Gdiplus::Color(static_cast<Gdiplus::ARGB>(argb)); }

}  // namespace

void DuiParseRowImage(const CString& text, UINT32& resourceId, CString& file) {
  // Empty text leaves both outputs as they were, so the caller sets them beforehand. Otherwise a
  // dot decides: "120" becomes resource id 120, "icons\a.png" becomes a file. A "skin:" name is
  // first replaced by its skin entry and then judged the same way.
  if (text.IsEmpty()) return;
  CString source = text;
  if (text.Find(u"skin:") == 0) source = DuiSystem::Instance()->GetSkin(text);
  if (source.Find(u'.') < 0) resourceId = static_cast<UINT32>(_wtoi(source));
  else file = source;
}

CPopupList::CPopupList() : m_strFont(DuiSystem::Instance()->GetDefaultFont(u"")) {
  m_pScroll = new CDuiScrollVertical(nullptr, this);
  m_pScroll->SetID(kScrollBarId);
  m_pScroll->SetVisible(FALSE);
  m_vecControl.push_back(m_pScroll);
}

// The row and frame images go with their unique pointers; the owner hears
// of the close through IDuiPopupOwner in the base destructor.
CPopupList::~CPopupList() = default;

// ---- rows ----------------------------------------------------------------------------------------

int CPopupList::AddItem(const CString& name, const CString& desc, const CString& descRight, const CString& value,
                        UINT resourceId, const CString& imageFile, UINT32 clrText, UINT32 clrDesc,
                        UINT32 clrDescRight) {
  Row row;
  row.nResourceID = resourceId;
  row.strImageFile = imageFile;
  row.strName = name;
  row.strDesc = desc;
  row.strDescRight = descRight;
  row.strValue = value;
  row.clrText = clrText;
  row.clrDesc = clrDesc;
  row.clrDescRight = clrDescRight;
  Gdiplus::Image* image = nullptr;
  // The file is tried first. An image object can exist and still have failed to load, so its
  // status is checked and a bad one deleted before the resource gets its turn; a row with neither
  // is shown as text only.
  if (!imageFile.IsEmpty()) DuiSystem::Instance()->LoadImageFile(imageFile, image);
  if (image && image->GetLastStatus() != Gdiplus::Ok) {
    delete image;
    image = nullptr;
  }
  if (!image && resourceId != 0) LoadImageFromResource(resourceId, u"PNG", FALSE, image);
  if (image) {
    row.image.reset(image);
    row.imageWidth = static_cast<int>(image->GetWidth());
    row.imageHeight = static_cast<int>(image->GetHeight());
  }
  m_vecItems.push_back(std::move(row));
  if (m_nHoverItem == -1) m_nHoverItem = 0;
  SetItemPoint(true);
  // The result is the new number of rows, not the index of the new row: the first call on an empty
  // list gives 1.
  return GetItemCount();
}

int CPopupList::AddItem(const CString& name, const CString& desc, const CString& value, UINT resourceId,
                        const CString& imageFile, UINT32 clrText, UINT32 clrDesc) {
  return AddItem(name, desc, CString(), value, resourceId, imageFile, clrText, clrDesc, 0xFF000000);
}

BOOL CPopupList::DeleteItem(int index) {
  if (index < 0 || index >= GetItemCount()) return FALSE;
  m_vecItems.erase(m_vecItems.begin() + index);
  // Keeps the current row inside the list: with rows 0 to 2 and row 2 current, a deletion leaves
  // row 1 current. Deleting the last remaining row gives -1, which stands for no current row.
  if (m_nHoverItem >= GetItemCount()) m_nHoverItem = GetItemCount() - 1;
  SetItemPoint(true);
  Repaint();
  return TRUE;
}

BOOL CPopupList::GetItemName(int index, CString& name) const {
  if (index < 0 || index >= GetItemCount()) return FALSE;
  name = GetItem(index).strName;
  return TRUE;
}

BOOL CPopupList::GetItemValue(int index, CString& value) const {
  if (index < 0 || index >= GetItemCount()) return FALSE;
  value = GetItem(index).strValue;
  return TRUE;
}

void CPopupList::SetCurItemByValue(const CString& value) {
  for (int i = 0; i < GetItemCount(); ++i) {
    // The first row with this value wins; when none has it, the current row stays as it is.
    if (GetItem(i).strValue != value) continue;
    m_nHoverItem = i;
    SetItemPoint(true);
    Repaint();
    return;
  }
}

void CPopupList::SetFont(const CString& face, int size, int style) {
  m_strFont = face;
  m_nFontSize = size;
  m_nFontStyle = style;
}

// ---- images --------------------------------------------------------------------------------------

BOOL CPopupList::LoadPicture(UINT resourceId, LPCWSTR type, const CString& file,
                             std::unique_ptr<Gdiplus::Image>& image, CSize& frame, int frames) {
  // The old picture and its size go before the load, so a failure leaves no picture and a zero
  // size rather than the previous one.
  image.reset();
  frame = CSize();
  Gdiplus::Image* loaded = nullptr;
  if (type) LoadImageFromResource(resourceId, type, FALSE, loaded);
  else DuiSystem::Instance()->LoadImageFile(file, loaded);
  if (!loaded) return FALSE;
  image.reset(loaded);
  // The frames lie side by side, so one frame is the full width divided by their number: 64 pixels
  // with 4 frames give 16.
  frame = CSize(static_cast<int>(loaded->GetWidth()) / frames, static_cast<int>(loaded->GetHeight()));
  return TRUE;
}

BOOL CPopupList::SetHeadImage(UINT resourceId, LPCWSTR type) {
  return LoadPicture(resourceId, type, CString(), m_pHeadImage, m_sizeHead, 2);
}
BOOL CPopupList::SetHeadImage(const CString& file) {
  return LoadPicture(0, nullptr, file, m_pHeadImage, m_sizeHead, 2);
}
BOOL CPopupList::SetDeleteImage(UINT resourceId, LPCWSTR type) {
  // m_nDeleteState picks the frame: 0 at rest, 1 under the mouse, 2 pressed.
  return LoadPicture(resourceId, type, CString(), m_pDeleteImage, m_sizeDelete, 4);
}
BOOL CPopupList::SetDeleteImage(const CString& file) {
  return LoadPicture(0, nullptr, file, m_pDeleteImage, m_sizeDelete, 4);
}

HRESULT CPopupList::SetScrollImage(const CString& text, BOOL loading) {
  if (text.IsEmpty()) return E_FAIL;
  CString source = text;
  if (text.Find(u"skin:") == 0) {
    source = DuiSystem::Instance()->GetSkin(text);
    if (source.IsEmpty()) return E_FAIL;
  }
  if (source.Find(u'.') < 0) {
    const UINT id = static_cast<UINT>(_wtoi(source));
    if (!m_pScroll->SetImageFromResource(id, u"PNG")) m_pScroll->SetImageFromResource(id, u"BMP");
  } else {
    m_pScroll->SetImageFromFile(source);
  }
  return loading ? 1 : 0;
}

// ---- layout --------------------------------------------------------------------------------------

void CPopupList::SetItemPoint(bool scrollToHover) {
  const int count = GetItemCount();
  // One row with a description is enough to switch the whole list to the two-line layout.
  m_bSingleLine = std::none_of(m_vecItems.begin(), m_vecItems.end(),
                               [](const Row& row) { return !row.strDesc.IsEmpty(); });
  m_nContentHeight = count * kRowHeight + 4;
  if (!m_bSingleLine) {
    // The additions are 44 - 24 for the current row and 2 * (33 - 24) for two neighbours, so 5
    // rows take 124 + 20 + 18 = 162. Both neighbours are counted even when the current row is at
    // an end and has only one, which keeps the window height steady as the current row moves.
    if (count >= 1) m_nContentHeight += 20;
    if (count >= 2) m_nContentHeight += 18;
  }
  int y = 2;
  for (int i = 0; i < count; ++i) {
    int height = kRowHeight;
    if (i == m_nHoverItem) height = m_bSingleLine ? kRowHeight : kHoverHeight;
    else if (m_nHoverItem != -1 && (i == m_nHoverItem - 1 || i == m_nHoverItem + 1))
      height = m_bSingleLine ? kRowHeight : kNeighbourHeight;
    Row& row = m_vecItems[static_cast<size_t>(i)];
    row.rect = CRect(2, y, m_nListWidth - 2, y + height);
    if (i == m_nHoverItem) {
      // Only the current row has a delete button, centred in its height: a row of 44 at y 26 with
      // a 16 pixel button puts its top at 26 + 1 + 14 = 41. The rectangle must be worked out again
      // whenever the current row changes.
      const int top = y + 1 + (height - m_sizeDelete.cy) / 2;
      m_rcDelete = CRect(m_nListWidth - m_sizeDelete.cx - 9, top, m_nListWidth - 9, top + m_sizeDelete.cy);
    }
    y += height;
  }
  const bool needScroll = m_nListHeight != 0 && m_nListHeight < m_nContentHeight;
  if (m_hWnd && ::IsWindow(m_hWnd)) {
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, m_nListWidth, m_nListHeight ? m_nListHeight : m_nContentHeight,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (needScroll && scrollToHover) {
    for (Row& row : m_vecItems) row.rect.right = m_nListWidth - m_nScrollWidth - 2;
    m_pScroll->SetRect(CRect(m_nListWidth - 1 - m_nScrollWidth, 1, m_nListWidth - 1, m_nListHeight - 1));
    if (m_nHoverItem >= 0 && m_nHoverItem < count) {
      const CRect& hover = GetItem(m_nHoverItem).rect;
      const int visible = m_nListHeight - 2;
      // The bar runs over the full content height while the rows can move only by the content less
      // the visible part; ratio converts between the two. With 10 single-line rows and a list
      // height of 102, the content is 244 and visible is 100. Row 9 ends at 242, so bringing it
      // into view sets the bar to 142 * 244 / 144, cut to 240.
      const double ratio = static_cast<double>(m_nContentHeight) / (m_nContentHeight - visible);
      const double top = m_pScroll->GetScrollCurrentPos() / ratio;
      // The list scrolls no further than needed: a row below the view is brought to its bottom
      // edge, one above it to its top edge, and one wholly inside leaves the bar alone.
      if (hover.bottom - visible >= top) m_pScroll->SetScrollCurrentPos(static_cast<int>((hover.bottom - visible) * ratio));
      else if (top >= hover.top) m_pScroll->SetScrollCurrentPos(static_cast<int>(hover.top * ratio));
    }
  }
  m_pScroll->SetVisible(needScroll ? TRUE : FALSE);
  m_pScroll->SetScrollMaxRange(m_nContentHeight);
}

CRect CPopupList::ClientRect() const {
  CRect client;
  if (m_hWnd && ::IsWindow(m_hWnd)) ::GetClientRect(m_hWnd, &client);
  else client = CRect(0, 0, m_nListWidth, m_nListHeight ? m_nListHeight : m_nContentHeight);
  return client;
}

int CPopupList::GetScrollOffset() const {
  const int range = m_pScroll->GetScrollMaxRange();
  if (range <= 0) return 0;
  // Turns the bar position into content pixels: with content 244, a client height of 100 and the
  // bar at 122 of 244, the rows move up by 144 * 122 / 244 = 72. A zero range is ruled out above
  // because it is the divisor.
  return (m_nContentHeight - ClientRect().Height()) * m_pScroll->GetScrollCurrentPos() / range;
}

int CPopupList::GetTextIndent(int index) const {
  if (!GetItem(index).image) return 5;
  // The picture is a square of the row height less 4, so it is at most 20 wide in single-line
  // lists and 40 in the others. These indents clear it, and the text keeps one left edge while
  // rows grow and shrink.
  return m_bSingleLine ? 25 : 47;
}

void CPopupList::Repaint() {
  if (m_hWnd && ::IsWindow(m_hWnd)) ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

// ---- drawing -------------------------------------------------------------------------------------

void CPopupList::DrawPopupBackground(CDC& dc, const CRect& client) {
  CRect fill = client;
  if (!m_nNoFrame) fill.DeflateRect(1, 1);
  dc.FillSolidRect(fill, m_clrBack);

  Gdiplus::Graphics graphics(dc.m_hDC);
  graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
  Gdiplus::FontFamily family(m_strFont.GetString());
  Gdiplus::Font nameFont(&family, static_cast<Gdiplus::REAL>(m_nFontSize), m_nFontStyle, Gdiplus::UnitPixel);
  Gdiplus::Font smallFont(&family, static_cast<Gdiplus::REAL>(m_nSmallFontSize), m_nFontStyle, Gdiplus::UnitPixel);
  Gdiplus::StringFormat format;
  format.SetAlignment(Gdiplus::StringAlignmentNear);
  format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
  format.SetTrimming(Gdiplus::StringTrimmingEllipsisCharacter);
  format.SetFormatFlags(Gdiplus::StringFormatFlagsNoWrap);
  Gdiplus::SolidBrush hoverBrush(ArgbColor(m_clrHover));

  const int offset = GetScrollOffset();
  for (int i = 0; i < GetItemCount(); ++i) {
    const Row& row = GetItem(i);
    CRect rect = row.rect;
    rect.OffsetRect(0, -offset);
    const int indent = GetTextIndent(i);
    const Gdiplus::REAL x = static_cast<Gdiplus::REAL>(rect.left + indent);
    const Gdiplus::REAL width = static_cast<Gdiplus::REAL>(rect.Width() - indent - 2);
    const bool hover = i == m_nHoverItem;
    if (hover)
      graphics.FillRectangle(&hoverBrush, rect.left, rect.top, rect.Width(), rect.Height());
    Gdiplus::SolidBrush nameBrush(ArgbColor(row.clrText));
    // A right-hand text takes precedence over the second line: such a row shows its name and right
    // text on one line even when it is current and has a description.
    if (!row.strDescRight.IsEmpty()) {
      Gdiplus::StringFormat right(&format);
      right.SetAlignment(Gdiplus::StringAlignmentFar);
      Gdiplus::SolidBrush rightBrush(ArgbColor(row.clrDescRight));
      const Gdiplus::RectF box(x, static_cast<Gdiplus::REAL>(rect.top), width, static_cast<Gdiplus::REAL>(rect.Height()));
      graphics.DrawString(row.strDescRight.GetString(), row.strDescRight.GetLength(), &smallFont, box, &right,
                          &rightBrush);
      graphics.DrawString(row.strName.GetString(), row.strName.GetLength(), &nameFont, box, &format, &nameBrush);
    } else if (hover && !row.strDesc.IsEmpty()) {
      const Gdiplus::REAL half = static_cast<Gdiplus::REAL>(rect.Height() / 2);
      const Gdiplus::RectF upper(x, static_cast<Gdiplus::REAL>(rect.top + 1), width, half);
      const Gdiplus::RectF lower(x, static_cast<Gdiplus::REAL>(rect.top + 1) + half, width, half);
      Gdiplus::SolidBrush descBrush(ArgbColor(row.clrDesc));
      graphics.DrawString(row.strName.GetString(), row.strName.GetLength(), &nameFont, upper, &format, &nameBrush);
      graphics.DrawString(row.strDesc.GetString(), row.strDesc.GetLength(), &nameFont, lower, &format, &descBrush);
    } else {
      const Gdiplus::RectF box(x, static_cast<Gdiplus::REAL>(rect.top), width, static_cast<Gdiplus::REAL>(rect.Height()));
      graphics.DrawString(row.strName.GetString(), row.strName.GetLength(), &nameFont, box, &format, &nameBrush);
    }
  }
}

void CPopupList::DrawPopupContent(CDC& dc, const CRect&) {
  Gdiplus::Graphics graphics(dc.m_hDC);
  const int offset = GetScrollOffset();
  for (int i = 0; i < GetItemCount(); ++i) {
    const Row& row = GetItem(i);
    CRect rect = row.rect;
    rect.OffsetRect(0, -offset);
    if (i == m_nHoverItem && m_pDeleteImage) {
      CRect button = m_rcDelete;
      button.OffsetRect(0, -offset);
      graphics.DrawImage(m_pDeleteImage.get(), Gdiplus::Rect(button.left, button.top, button.Width(), button.Height()),
                         m_nDeleteState * m_sizeDelete.cx, 0, m_sizeDelete.cx, m_sizeDelete.cy, Gdiplus::UnitPixel);
    }
    if (!row.image) continue;
    const int side = rect.Height() - 4;
    graphics.DrawImage(row.image.get(), Gdiplus::Rect(rect.left + 1, rect.top + 2, side, side), 0, 0, row.imageWidth,
                       row.imageHeight, Gdiplus::UnitPixel);
    // Drawn after the row picture and on the same square, so the frame lies over it; a row without
    // a picture gets none.
    if (m_pHeadImage) {
      const CRect frame(rect.left + 1, rect.top + 2, rect.left + rect.Height() - 3, rect.bottom - 2);
      DrawImageFrame(graphics, m_pHeadImage.get(), frame, i == m_nHoverItem ? m_sizeHead.cx : 0, 0, m_sizeHead.cx,
                     m_sizeHead.cy, 5);
    }
  }
}

// ---- mouse, wheel and keys -----------------------------------------------------------------------

BOOL CPopupList::OnPopupMouseMove(CPoint point) {
  // Outside the client area the button goes back to rest while the current row stays, so the
  // keyboard still has a row to act on.
  if (!ClientRect().PtInRect(point)) {
    m_nDeleteState = 0;
    return TRUE;
  }
  CPoint content = point;
  content.y += GetScrollOffset();
  const bool hasHover = m_nHoverItem >= 0 && m_nHoverItem < GetItemCount();
  if (hasHover && GetItem(m_nHoverItem).rect.PtInRect(content))
    m_nDeleteState = m_rcDelete.PtInRect(content) ? 1 : 0;
  if ((m_pScroll->GetVisible() && m_pScroll->GetRect().PtInRect(point)) || !hasHover) return FALSE;
  for (int i = 0; i < GetItemCount(); ++i) {
    if (GetItem(i).rect.PtInRect(content)) {
      m_nHoverItem = i;
      break;
    }
  }
  // The rows are laid out without scrolling to the current one, or the list could slide under the
  // mouse. The new layout moves m_rcDelete, so the button state is worked out again after it.
  SetItemPoint(false);
  m_nDeleteState = m_pDeleteImage && m_rcDelete.PtInRect(content) ? 1 : 0;
  return TRUE;
}

BOOL CPopupList::OnPopupLButtonDown(CPoint) {
  if (m_nDeleteState != 1) return FALSE;
  m_nDeleteState = 2;
  return TRUE;
}

BOOL CPopupList::OnPopupLButtonUp(CPoint point) {
  CPoint content = point;
  content.y += GetScrollOffset();
  const DuiWeakRef<CDlgPopup> alive(this);
  const bool hasHover = m_nHoverItem >= 0 && m_nHoverItem < GetItemCount();
  if (m_nDeleteState != 2) {
    if (hasHover && GetItem(m_nHoverItem).rect.PtInRect(content))
      SendMessageToParent(CTRL_MSG_LIST_SELECT, m_uMessageID, m_nHoverItem);
  } else if (hasHover && m_pDeleteImage && m_rcDelete.PtInRect(content)) {
    SendMessageToParent(CTRL_MSG_LIST_DELETE, m_uMessageID, m_nHoverItem);
  } else {
    m_nDeleteState = 0;
  }
  // The owner's answer may have closed the list.
  if (!alive) return FALSE;
  // The bar lives in window coordinates, so it gets the plain point and not the one shifted by the
  // scroll offset.
  if (m_pScroll->GetVisible()) m_pScroll->OnLButtonUp(0, point);
  return TRUE;
}

LRESULT CPopupList::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_MOUSEWHEEL && m_pScroll->GetVisible()) {
    // The high word is signed: a notch forward is 120 and moves the bar towards 0, a notch back is
    // -120. The result is held between 0 and range, so from position 60 a notch forward ends at 0.
    const short delta = static_cast<short>(HIWORD(wParam));
    const int range = m_pScroll->GetScrollMaxRange();
    m_pScroll->SetScrollCurrentPos(std::max(std::min(m_pScroll->GetScrollCurrentPos() - delta, range), 0));
    m_pScroll->UpdateControl(TRUE);
    Repaint();
    return 0;
  }
  return CDlgPopup::WindowProc(msg, wParam, lParam);
}

BOOL CPopupList::OnPopupKeyDown(UINT key, UINT, UINT) {
  const int count = GetItemCount();
  const int maxRange = m_pScroll->GetScrollMaxRange();
  const int pageRange = m_pScroll->GetScrollPageRange();
  // A list as high as its rows (height 0) does not scroll; nor does one
  // whose page range is 0 or above the whole range: the step below would
  // divide by zero.
  const bool scrolls = m_nListHeight != 0 && m_nListHeight < maxRange && pageRange > 0 && maxRange / pageRange > 0;
  const auto clampRow = [count](int row) { return std::max(0, std::min(row, count - 1)); };
  switch (key) {
    case VK_RETURN:
      SendMessageToParent(CTRL_MSG_LIST_SELECT, m_uMessageID, count > 0 ? m_nHoverItem : -1);
      return TRUE;
    case VK_UP:
      if (m_nHoverItem < 0 || count == 0) return FALSE;
      // Up on the first row closes the list, and the method returns at once without touching a
      // member again.
      if (m_nHoverItem == 0) {
        AutoClose();
        return TRUE;
      }
      --m_nHoverItem;
      break;
    case VK_DOWN:
      // With no current row, -1 + 1 makes row 0 current; on the last row nothing moves and the
      // answer is FALSE.
      if (m_nHoverItem + 1 >= count) return FALSE;
      ++m_nHoverItem;
      SetItemPoint(true);
      Repaint();
      return TRUE;
    case VK_PRIOR:
      if (scrolls) {
        // The rows are divided by the number of whole pages, less one so that the jump stays short
        // of a full page: 20 rows, a range of 484 and a page of 100 give 4 pages and a step of 20
        // / 4 - 1 = 4.
        const int step = count / (maxRange / pageRange) - 1;
        m_nHoverItem = clampRow(m_nHoverItem < step ? 0 : m_nHoverItem - step);
      } else if (count > 0) {
        m_nHoverItem = 0;
      }
      SetItemPoint(true);
      Repaint();
      return FALSE;
    case VK_NEXT:
      if (scrolls) m_nHoverItem = clampRow(std::min(count - 1, m_nHoverItem + count / (maxRange / pageRange) - 1));
      else m_nHoverItem = count - 1;
      SetItemPoint(true);
      Repaint();
      return FALSE;
    default: return FALSE;
  }
  SetItemPoint(true);
  Repaint();
  return TRUE;
}

// ---- XML -----------------------------------------------------------------------------------------

HRESULT CPopupList::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  // The popup base also reads "width" and "height" (its window size); the
  // list keeps its own copies, from which it sizes the window.
  if (name == u"width") m_nListWidth = _wtoi(value);
  else if (name == u"height") m_nListHeight = _wtoi(value);
  static constexpr DuiAttribute<CPopupList> kAttributes[] = {
      {u"scroll-width", DuiIntField<&CPopupList::m_nScrollWidth>, DuiResult::Zero},
      {u"img-scroll",
       [](CPopupList& self, const CString& text, BOOL load) { return self.SetScrollImage(text, load); },
       DuiResult::Setter},
  };
  return DuiSetAttribute<CDlgPopup>(*this, kAttributes, name, value, loading);
}

BOOL CPopupList::Load(const DuiXmlNode& node) {
  if (!CDlgPopup::Load(node)) return FALSE;
  for (DuiXmlNode item = node.Child(u"item"); item.IsValid(); item = item.NextSibling(u"item")) {
    CString name = item.Attribute(u"name").GetValue();
    CString desc = item.Attribute(u"desc").GetValue();
    CString value = item.Attribute(u"value").GetValue();
    DuiSystem::Instance()->ParseDuiString(name);
    DuiSystem::Instance()->ParseDuiString(desc);
    DuiSystem::Instance()->ParseDuiString(value);
    const CString text = item.Attribute(u"crtext").GetValue();
    const CString descColor = item.Attribute(u"crdesc").GetValue();
    // Declared inside the loop so each item starts afresh: DuiParseRowImage leaves both alone when
    // there is no image text, and an item would otherwise take the picture of the one before.
    UINT32 resourceId = 0;
    CString file;
    DuiParseRowImage(item.Attribute(u"image").GetValue(), resourceId, file);
    AddItem(name, desc, value, resourceId, file,
            text.IsEmpty() ? 0xFF001423 : ParseColor(text).GetColor(),
            descColor.IsEmpty() ? 0xFFFFFFFF : ParseColor(descColor).GetColor());
  }
  return TRUE;
}
