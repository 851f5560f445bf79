// The dialog paints its whole client area itself: a background colour, an
// optional background picture whose right and bottom edges fade into that
// colour, then its control tree. The picture is rendered once into its own
// memory DC; a paint fills and draws only what shows of its update area, in
// the window's back buffer, and copies that onto the window.
#include <algorithm>

#include "dui/core/back_buffer.h"
#include "dui/core/dlg_base.h"
#include "dui/core/draw_helpers.h"
#include "dui/core/dui_system.h"
#include "dui/core/image_helpers.h"
#include "platform/base/wstring.h"
#include "platform/user/user.h"

// Body areas, base areas, body controls, base controls: later ones are drawn
// over earlier ones.
template <typename Fn>
void CDlgBase::ForEachInDrawingOrder(Fn&& fn) {
  for (auto* list : {&m_vecArea, &m_vecBaseArea, &m_vecControl, &m_vecBaseControl}) {
    for (CControlBase* control : *list) fn(control);
  }
}

void CDlgBase::ReleaseBackground() {
  if (m_pOldMemBK) m_MemBKDC.SelectObject(m_pOldMemBK);
  m_pOldMemBK = nullptr;
  m_MemBKDC.DeleteDC();
  m_MemBKBitmap.DeleteObject();
  m_BKImage.DeleteObject();
}

void CDlgBase::LoadBackgroundImage() {
  DuiSystem* dui = DuiSystem::Instance();
  if (!m_strBkImg.IsEmpty()) {
    CString name = m_strBkImg;
    if (name.Left(5) == u"skin:") name = dui->GetSkin(name);
    if (name.IsEmpty()) {
      DuiSystem::LogEvent(4, u"Dialog %s: background \"%s\" names no skin picture", m_strXmlFile.GetString(),
                          m_strBkImg.GetString());
      return;
    }
    if (name.Find(u'.') < 0) LoadBackgroundResource(static_cast<UINT>(StrToIntW(name)));
    else LoadBackgroundFile(name);
    return;
  }
  if (m_bBackRefSet) {
    m_crlBackRef.Resolve(FALSE);
    m_crlBack = m_crlBackRef.GetValue();
    m_bDrawImage = FALSE;
    UpdateAllControls();
    return;
  }
  // The application's window skin: kind 0 a picture resource, 1 a colour
  // (0xRRGGBB, as the skin chooser reports it), 2 a picture file.
  int kind = -1;
  UINT resource = 0;
  COLORREF color = 0;
  CString file;
  const LRESULT answered = dui->QuerySkinType(kind, reinterpret_cast<LPARAM>(&resource),
                                               reinterpret_cast<LPARAM>(&color), reinterpret_cast<LPARAM>(&file));
  if (answered && kind == 1) {
    m_crlBack = RGB(GetBValue(color), GetGValue(color), GetRValue(color));
    m_bDrawImage = FALSE;
    UpdateAllControls();
    return;
  }
  if (answered && kind == 2 && !file.IsEmpty()) {
    LoadBackgroundFile(file);
    return;
  }
  if (answered && kind == 0 && resource != 0) {
    LoadBackgroundResource(resource);
    return;
  }
  const CString fallback = dui->GetSkin(u"SKIN_PIC_0");
  if (!fallback.IsEmpty()) LoadBackgroundFile(fallback);
}

BOOL CDlgBase::LoadBackgroundResource(UINT id) {
  CBitmap bitmap;
  CSize size;
  if (!LoadBitmapResource(id, u"PNG", bitmap, size)) {
    DuiSystem::LogEvent(4, u"Dialog %s: background resource %u cannot be loaded", m_strXmlFile.GetString(), id);
    return FALSE;
  }
  DrawBackground(bitmap, size);
  return TRUE;
}

BOOL CDlgBase::LoadBackgroundFile(const CString& file) {
  CBitmap bitmap;
  CSize size;
  // Only the skin's own search: a name outside the program folder (absolute,
  // or climbing out with "..") is not read.
  if (!DuiSystem::Instance()->LoadBitmapFile(file, bitmap, size)) {
    // The previous background stays.
    DuiSystem::LogEvent(4, u"Dialog %s: background picture %s cannot be loaded", m_strXmlFile.GetString(),
                        file.GetString());
    return FALSE;
  }
  DrawBackground(bitmap, size);
  return TRUE;
}

void CDlgBase::DrawBackground(CBitmap& bitmap, CSize size) {
  const int w = size.cx, h = size.cy;
  const int W = m_rc.Width(), H = m_rc.Height();
  if (w <= 0 || h <= 0) return;
  m_nFadeWidth = w < W - 2 ? std::min(w - 2, 100) : 0;
  m_nFadeHeight = h < H - 2 ? std::min(h - 2, 100) : 0;

  CClientDC screen(m_hWnd);
  CDC picture;
  picture.CreateCompatibleDC(&screen);
  CBitmap* oldPicture = picture.SelectObject(&bitmap);
  COLORREF average = m_crlBack;
  if (AverageBitmapColor(picture, static_cast<HBITMAP>(bitmap.GetSafeHandle()), SIZE{w, h}, average))
    m_crlBack = average;
  m_bDrawImage = TRUE;

  if (m_pOldMemBK) m_MemBKDC.SelectObject(m_pOldMemBK);
  m_pOldMemBK = nullptr;
  m_MemBKDC.DeleteDC();
  m_MemBKBitmap.DeleteObject();
  m_MemBKDC.CreateCompatibleDC(&screen);
  m_MemBKBitmap.CreateCompatibleBitmap(&screen, w, h);
  m_pOldMemBK = m_MemBKDC.SelectObject(&m_MemBKBitmap);
  m_MemBKDC.FillSolidRect(0, 0, w, h, m_crlBack);

  const int fw = m_nFadeWidth, fh = m_nFadeHeight;
  m_MemBKDC.BitBlt(0, 0, w - fw, h - fh, &picture, 0, 0, SRCCOPY);
  if (fw > 0 && fh == 0) {
    AlphaBlendFadeHorz(m_MemBKDC, picture, CRect(w - fw, 0, w, h), POINT{w - fw, 0}, 0, 100);
  } else if (fh > 0 && fw == 0) {
    AlphaBlendFadeVert(m_MemBKDC, picture, CRect(0, h - fh, w, h), POINT{0, h - fh}, 0, 100);
  } else if (fw > 0 && fh > 0) {
    const int n = std::min(fw, fh);
    AlphaBlendFadeHorz(m_MemBKDC, picture, CRect(w - fw, 0, w, h - n), POINT{w - fw, 0}, 0, 100);
    AlphaBlendFadeVert(m_MemBKDC, picture, CRect(0, h - fh, w - n, h), POINT{0, h - fh}, 0, 100);
    AlphaBlendCornerFade(m_MemBKDC, picture, 0, 0, w, h, n);
  }
  picture.SelectObject(oldPicture);
  m_sizeBKImage = size;
  UpdateAllControls();
}

namespace {

// The controls under `place`, down to the deepest ones there, make their
// looks again and are drawn again whole (see RefreshLooksUncovered).
void RefreshLooksUnder(CControlBase* control, const CRect& place, HWND window) {
  CRect meet;
  const CRect rect = control->GetRect();
  if (!control->GetVisible() || !meet.IntersectRect(&rect, &place)) return;
  bool deeper = false;
  for (CControlBase* child : control->GetControls()) {
    const CRect childRect = child->GetRect();
    if (!child->GetVisible() || !meet.IntersectRect(&childRect, &place)) continue;
    deeper = true;
    RefreshLooksUnder(child, place, window);
  }
  if (deeper) return;
  control->SetUpdate(FALSE);
  ::InvalidateRect(window, &rect, FALSE);
}

}  // namespace

std::vector<CRect> CDlgBase::ChildWindowCover() {
  std::vector<CRect> cover;
  if (!(GetStyle() & WS_CLIPCHILDREN)) return cover;
  CRect client;
  GetClientRect(&client);
  for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    // As the window system cuts them out of the window's own drawing.
    if (!(::GetWindowLongPtrW(child, GWL_STYLE) & WS_VISIBLE) ||
        (::GetWindowLongPtrW(child, GWL_EXSTYLE) & WS_EX_TRANSPARENT))
      continue;
    CRect rect;
    ::GetWindowRect(child, &rect);
    ScreenToClient(&rect);
    if (rect.IntersectRect(&rect, &client)) cover.push_back(rect);
  }
  return cover;
}

// A place a child window covered at the last paint and covers no more (the
// window went, hid or moved) was not drawn then: a control under it that
// keeps a look made from what lay under it (a blend over the background, a
// button's looks over its panel) kept one with that place unfilled. Those
// controls make their looks again, and each is drawn whole, so that the look
// reads nothing outside what the paint draws.
void CDlgBase::RefreshLooksUncovered(const std::vector<CRect>& cover) {
  for (const CRect& was : m_vecWindowCover) {
    const bool stillCovered = std::any_of(cover.begin(), cover.end(), [&](const CRect& now) {
      CRect both;
      return both.IntersectRect(&now, &was) && both == was;
    });
    if (!stillCovered) ForEachInDrawingOrder([&](CControlBase* control) { RefreshLooksUnder(control, was, m_hWnd); });
  }
  m_vecWindowCover = cover;
}

void CDlgBase::DrawControlsIn(CDC& dc, const CRgn& area) {
  ForEachInDrawingOrder([&](CControlBase* control) {
    // Each control is told the box of what it is to draw, so that one the
    // area misses (a title bar's, when only the page below changed) is not
    // drawn, and a container passes over its children outside it.
    CRgn part;
    const CRect rect = control->GetRect();
    part.CreateRectRgnIndirect(&rect);
    CRect within;
    if (part.CombineRgn(&part, &area, RGN_AND) != NULLREGION && part.GetRgnBox(&within) != NULLREGION)
      control->Draw(dc, within);
  });
}

// A paint draws only what shows of its update area: the rectangles
// invalidated (a page below, a button above: not what lies between them),
// less what the child windows cover when the window leaves their areas to
// them. The back buffer is filled and drawn there alone (its clip), and
// only that is copied to the window (the paint's DC is clipped to it by the
// window system).
LRESULT CDlgBase::OnPaint() {
  RefreshLooksUncovered(ChildWindowCover());
  CRgn area;
  area.CreateRectRgn(0, 0, 0, 0);
  ::GetUpdateRgn(m_hWnd, area, FALSE);
  PAINTSTRUCT paint{};
  HDC target = ::BeginPaint(m_hWnd, &paint);
  if (!target) return 0;
  if (IsIconic()) {
    ::EndPaint(m_hWnd, &paint);
    return 0;
  }
  CRect client;
  GetClientRect(&client);
  CRgn limit;
  limit.CreateRectRgnIndirect(&client);
  area.CombineRgn(&area, &limit, RGN_AND);
  for (const CRect& covered : m_vecWindowCover) {
    limit.SetRectRgn(&covered);
    area.CombineRgn(&area, &limit, RGN_DIFF);
  }
  CRect update;
  if (area.GetRgnBox(&update) == NULLREGION) update.SetRectEmpty();
  const CBackBuffer buffer(m_hWnd, *CDC::FromHandle(target), update.IsRectEmpty() ? CSize(0, 0) : client.Size());
  if (CDC* memory = buffer.DC()) {
    // Each paint starts from the DC's first state, whatever the controls
    // selected or set during the last one.
    const int saved = memory->SaveDC();
    memory->SelectClipRgn(&area);
    // The background picture, from the client's top left corner, and the
    // colour where the picture does not reach; the picture's copy replaces
    // every pixel under it, so the colour goes only beside and below it.
    CRect picture;
    if (m_bDrawImage && picture.IntersectRect(&update, CRect(0, 0, m_sizeBKImage.cx, m_sizeBKImage.cy))) {
      memory->BitBlt(picture.left, picture.top, picture.Width(), picture.Height(), &m_MemBKDC, picture.left,
                     picture.top, SRCCOPY);
      if (picture.right < update.right)
        memory->FillSolidRect(CRect(picture.right, update.top, update.right, update.bottom), m_crlBack);
      if (picture.bottom < update.bottom)
        memory->FillSolidRect(CRect(update.left, picture.bottom, picture.right, update.bottom), m_crlBack);
    } else {
      memory->FillSolidRect(&update, m_crlBack);
    }
    DrawControlsIn(*memory, area);
    memory->RestoreDC(saved);
    ::BitBlt(target, update.left, update.top, update.Width(), update.Height(), memory->m_hDC, update.left,
             update.top, SRCCOPY);
  }
  ::EndPaint(m_hWnd, &paint);
  return 0;
}

void CDlgBase::DrawControl(CDC& dc, const CRect& update) {
  ForEachInDrawingOrder([&](CControlBase* control) { control->Draw(dc, update); });
}

void CDlgBase::UpdateAllControls() {
  ForEachInDrawingOrder([](CControlBase* control) { control->SetUpdate(FALSE); });
  if (m_hWnd && ::IsWindow(m_hWnd)) ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

LRESULT CDlgBase::InvalidateRect(LPCRECT rect, BOOL update, CControlBase* control) {
  if (!control || !rect) return 0;
  if (update) control->SetUpdate(FALSE);
  CRect grown(*rect);
  if (m_bInit) {
    bool after = false;
    ForEachInDrawingOrder([&](CControlBase* other) {
      if (other == control) {
        after = true;
        return;
      }
      if (!after || !other->GetVisible()) return;
      CRect overlap;
      const CRect rc = other->GetRect();
      if (!overlap.IntersectRect(&grown, &rc)) return;
      other->SetUpdate(FALSE);
      grown.UnionRect(&grown, &rc);
    });
  }
  if (m_hWnd && ::IsWindow(m_hWnd)) ::InvalidateRect(m_hWnd, &grown, TRUE);
  return 0;
}
