/*
 * Plays a picture frame by frame from a back buffer. LoadGif checks the file and keeps its bytes
 * and layout, OnControlTimer moves m_nIndex, and DrawControl renders the back buffer again only
 * when it no longer holds the shown cell. Strips are drawn straight from the control image, while
 * GIF frames go through RenderGifCell to ComposeFrame, which builds them up on a Picture kept
 * between draws. m_vecFrame and m_gifLayout.frames run in parallel, so one index serves both.
 */
#include "dui/advanced/animate_image.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "dui/core/draw_helpers.h"
#include "dui/core/dui_attributes.h"
#include "dui/core/dui_system.h"
#include "platform/base/wstring.h"

namespace {

// The largest back buffer of all a strip's cells, in pixels; past it one
// cell is kept (a long strip in a large control would otherwise take
// gigabytes).
constexpr std::int64_t kMaxCachedPixels = std::int64_t{1} << 24;

// Disposal methods of a GIF frame.
constexpr int kRestoreBackground = 2;
constexpr int kRestorePrevious = 3;

// Owns the array that LoadFileToBuffer hands back through its reference arguments, so each early
// return of LoadGif frees it. Bytes needed later have to be copied out.
struct FileBuffer {
  BYTE* data = nullptr;
  DWORD size = 0;
  ~FileBuffer() { delete[] data; }
};

// The part of the frame's rectangle that lies on a picture of `screen`.
CRect FrameOnScreen(const GifFrameSpan& frame, CSize screen) {
  // A frame may reach past the logical screen. Clipping keeps Clear, Save and Restore inside the
  // pixel rows, which they do not check themselves: a frame at left 90 and 20 wide on a 100 pixel
  // screen gives columns 90 to 100.
  CRect rect(frame.left, frame.top, frame.left + frame.width, frame.top + frame.height);
  rect.IntersectRect(rect, CRect(0, 0, screen.cx, screen.cy));
  return rect;
}

}  // namespace

// A top-down 32 bpp DIB section selected into a memory DC: the decoder
// writes its pixels, AlphaBlend draws it. Starts transparent.
struct CDuiAnimateImage::Picture {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  GifCanvas canvas;
  int composed = -1;        // the frame it shows, -1 none
  bool composedDrew = false;  // and whether that frame decoded
  CRect savedRect;          // a "restore previous" frame's area, before it drew
  // The pixels of savedRect, row after row with no gap between the rows.
  std::vector<std::uint32_t> saved;
  std::vector<BYTE> room;  // the decoder's working memory

  Picture(int width, int height) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height makes the rows run from the top down, which Row relies on.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    dc = ::CreateCompatibleDC(nullptr);
    if (!bitmap || !dc || !bits) return;
    old = ::SelectObject(dc, bitmap);
    // Set last, once the bitmap, the DC and the pixels all exist, so that Ready can test the pixel
    // pointer alone. Rows of 32 bpp need no padding, hence the stride equals the width.
    canvas = GifCanvas{static_cast<std::uint32_t*>(bits), width, height, width};
  }
  ~Picture() {
    // The bitmap has to leave the DC before it is deleted, since GDI does not delete a bitmap that
    // is still selected.
    if (dc && old) ::SelectObject(dc, old);
    if (dc) ::DeleteDC(dc);
    if (bitmap) ::DeleteObject(bitmap);
  }
  // A copy would release the same GDI handles twice.
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  bool Ready() const { return canvas.pixels != nullptr; }
  std::uint32_t* Row(int y, int x) const { return canvas.pixels + static_cast<std::ptrdiff_t>(y) * canvas.stride + x; }
  void Clear(const CRect& rect) {
    for (int y = rect.top; y < rect.bottom; ++y) std::fill(Row(y, rect.left), Row(y, rect.right), 0u);
  }
  // Clears the picture but `keep` (a rectangle inside it).
  void ClearAround(const CRect& keep) {
    // Clears four bands that do not overlap. On a 100 x 80 picture with a kept area of (10, 20) to
    // (60, 50), these are rows 0 to 20 and 50 to 80 at full width, then columns 0 to 10 and 60 to
    // 100 of the rows between.
    const int width = canvas.width, height = canvas.height;
    if (keep.IsRectEmpty()) return Clear(CRect(0, 0, width, height));
    Clear(CRect(0, 0, width, keep.top));
    Clear(CRect(0, keep.bottom, width, height));
    Clear(CRect(0, keep.top, keep.left, keep.bottom));
    Clear(CRect(keep.right, keep.top, width, keep.bottom));
  }
  void Save(const CRect& rect) {
    savedRect = rect;
    saved.resize(rect.IsRectEmpty() ? 0 : static_cast<size_t>(rect.Width()) * static_cast<size_t>(rect.Height()));
    auto out = saved.begin();
    for (int y = rect.top; y < rect.bottom; ++y) out = std::copy(Row(y, rect.left), Row(y, rect.right), out);
  }
  // Puts back what the last Save took. The saved pixels stay valid across calls of ComposeFrame,
  // since the frame that follows may be composed much later.
  void Restore() {
    auto in = saved.begin();
    for (int y = savedRect.top; y < savedRect.bottom; ++y, in += savedRect.Width())
      std::copy(in, in + savedRect.Width(), Row(y, savedRect.left));
  }
};

CDuiAnimateImage::CDuiAnimateImage(HWND hWnd, CDuiObject* parent) : CControlBaseFont(hWnd, parent) {
  // Matches the initial m_nMaxIndex of 10.
  SetImageCount(10);
}

CDuiAnimateImage::~CDuiAnimateImage() = default;

BOOL CDuiAnimateImage::MatchClassName(LPCWSTR name) {
  return DuiClassName(name) == u"animateimg" || CControlBaseFont::MatchClassName(name);
}
LPCWSTR CDuiAnimateImage::GetClassName() { return u"animateimg"; }
LPCWSTR CDuiAnimateImage::GetBaseClassName() { return CControlBaseFont::GetClassName(); }

HRESULT CDuiAnimateImage::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  using Self = CDuiAnimateImage;
  static constexpr DuiAttribute<Self> kAttributes[] = {
      {u"img-gif", [](Self& self, const CString& text, BOOL loading) { return self.OnAttributeGif(text, loading); },
       DuiResult::Setter},
      {u"index", DuiIntField<&Self::m_nIndex>, DuiResult::Zero},
      {u"maxindex", [](Self& self, const CString& text, BOOL) { return self.OnAttributeMaxIndex(text); },
       DuiResult::Loading},
      {u"timer-count", DuiIntField<&Self::m_nTimerCount>, DuiResult::Zero},
      {u"run", [](Self& self, const CString& text, BOOL) { return self.OnAttributeRun(text); }, DuiResult::Loading},
      {u"gif-extrude", DuiBoolField<&Self::m_bExtrude>, DuiResult::Zero},
  };
  return DuiSetAttribute<CControlBaseFont>(*this, kAttributes, name, value, loading);
}

HRESULT CDuiAnimateImage::OnAttributeGif(const CString& text, BOOL loading) {
  // Empty text fails before LoadGif runs, so the present picture stays.
  if (text.IsEmpty()) return E_FAIL;
  CString file = text;
  if (text.Left(5) == u"skin:") {
    file = DuiSystem::Instance()->GetSkin(text);
    if (file.IsEmpty()) return E_FAIL;
  }
  // A name without a dot loads nothing, leaves the present picture alone and still counts as
  // success.
  if (file.Find(u'.') < 0) return loading ? 1 : 0;
  if (!LoadGif(file)) return E_FAIL;
  return loading ? 1 : 0;
}

HRESULT CDuiAnimateImage::OnAttributeMaxIndex(const CString& text) {
  // A GIF's frames are its own, not a control image: it takes the count too.
  if (text.IsEmpty() || (!m_pImage && !m_bGif)) return E_FAIL;
  int count = _wtoi(text);
  // A GIF can be cut to fewer frames but not stretched past those it has. A strip's count is taken
  // as given; zero or less makes DrawControl draw nothing.
  if (m_bGif) count = std::min(count, static_cast<int>(m_vecFrame.size()));
  m_nMaxIndex = count;
  SetImageCount(count);
  if (!m_bGif) {
    // Integer division: a strip 100 pixels wide with 3 pictures gives cells of 33, and the last
    // column is not shown.
    m_nPicWidth = count > 0 ? m_sizeImage.cx / count : 0;
    m_nPicHeight = m_sizeImage.cy;
  }
  UpdateControl(TRUE);
  return S_OK;
}

HRESULT CDuiAnimateImage::OnAttributeRun(const CString& text) {
  if (text.IsEmpty()) return E_FAIL;
  // A disabled control ignores the attribute but reports success, and m_bRun keeps its value.
  if (m_bIsDisable) return S_OK;
  // Only the exact text "1" starts the animation; other non-empty text stops it.
  const BOOL run = text == u"1";
  if (run == m_bRun) return S_OK;
  m_bRun = run;
  if (m_bIsVisible) UpdateControl(TRUE);
  return S_OK;
}

// Drops everything tied to the old file together, because the layout describes m_gifData and the
// picture has the old screen's size. The index, the frame count and the ticks per frame are left
// as they are.
void CDuiAnimateImage::ForgetGif() {
  m_vecFrame.clear();
  m_gifData.clear();
  m_gifData.shrink_to_fit();
  m_gifLayout = GifLayout();
  m_picture.reset();
  m_bGif = FALSE;
  m_nRenderedIndex = -1;
}

bool CDuiAnimateImage::LoadGif(const CString& file) {
  // The old GIF goes first, so a failure further down leaves m_bGif off.
  ForgetGif();
  FileBuffer buffer;
  if (!DuiSystem::Instance()->LoadFileToBuffer(file, buffer.data, buffer.size)) {
    DuiSystem::LogEvent(4, u"CDuiAnimateImage::LoadGif %s: the file cannot be read", file.GetString());
    return false;
  }
  SetImageCount(1);
  // The content decides, not the file extension. Other files go to SetImage and are drawn as a
  // strip.
  if (!HasGifSignature(buffer.data, buffer.size)) {
    if (SetImage(file, FALSE) == E_FAIL) {
      DuiSystem::LogEvent(4, u"CDuiAnimateImage::LoadGif %s: not a picture", file.GetString());
      return false;
    }
    return true;
  }
  GifLayout layout;
  if (!ReadGifLayout(buffer.data, buffer.size, layout)) {
    DuiSystem::LogEvent(4, u"CDuiAnimateImage::LoadGif %s: the GIF header is cut short", file.GetString());
    return false;
  }
  m_sizeScreen = CSize(layout.screenWidth, layout.screenHeight);
  m_nPicWidth = layout.screenWidth;
  m_nPicHeight = layout.screenHeight;
  if (layout.frames.empty()) {
    DuiSystem::LogEvent(4, u"CDuiAnimateImage::LoadGif %s: no frame", file.GetString());
    return false;
  }
  if (layout.screenWidth == 0 || layout.screenHeight == 0) {
    DuiSystem::LogEvent(4, u"CDuiAnimateImage::LoadGif %s: the GIF's screen is empty", file.GetString());
    return false;
  }
  // What the file asks for is bounded before anything is decoded.
  const std::int64_t screen = std::int64_t{layout.screenWidth} * layout.screenHeight;
  // A frame can be larger than the screen, so the largest is measured on its own. The products are
  // 64-bit because GIF sizes reach 65535, and 65535 x 65535 does not fit in 32 bits.
  std::int64_t largest = 0;
  for (const GifFrameSpan& span : layout.frames)
    largest = std::max(largest, std::int64_t{span.width} * span.height);
  const std::int64_t loop = GifLoopPixels(layout);
  if (screen > kMaxGifScreenPixels || largest > kMaxGifScreenPixels || loop > kMaxGifLoopPixels) {
    DuiSystem::LogEvent(4,
                        u"CDuiAnimateImage::LoadGif %s: refused, the GIF asks for too much: a %d x %d screen, "
                        u"%d frames, %I64d pixels in its largest frame and %I64d in a loop (at most %I64d, %I64d "
                        u"and %I64d)",
                        file.GetString(), layout.screenWidth, layout.screenHeight,
                        static_cast<int>(layout.frames.size()), largest, loop, kMaxGifScreenPixels,
                        kMaxGifScreenPixels, kMaxGifLoopPixels);
    return false;
  }
  // m_bGif stays off here, so DrawControl treats the result as a strip of one cell, whose size was
  // set from the logical screen above.
  if (layout.frames.size() == 1) {
    // A still picture: one frame that never advances.
    if (!AdoptStillFrame(buffer.data, buffer.size, layout)) {
      DuiSystem::LogEvent(4, u"CDuiAnimateImage::LoadGif %s: the frame cannot be decoded", file.GetString());
      return false;
    }
    m_nMaxIndex = 1;
    return true;
  }
  int decodable = 0;
  for (const GifFrameSpan& span : layout.frames) {
    GifFrameInfo frame;
    frame.width = span.width;
    frame.height = span.height;
    frame.left = span.left;
    frame.top = span.top;
    frame.delay = span.delay;
    frame.disposal = span.disposal;
    // Only checks that the frame could be decoded. ComposeFrame skips a frame without this mark,
    // and one good frame is enough for the file to be accepted.
    frame.decoded = GifFrameDecodable(buffer.data, buffer.size, layout, span);
    if (frame.decoded) ++decodable;
    m_vecFrame.push_back(frame);
  }
  if (decodable == 0) {
    // Removes the frame entries already added by the loop.
    ForgetGif();
    DuiSystem::LogEvent(4, u"CDuiAnimateImage::LoadGif %s: no frame can be decoded", file.GetString());
    return false;
  }
  // The buffer is freed on return, so the bytes are copied. The layout is moved only now, after
  // its last use here.
  m_gifData.assign(buffer.data, buffer.data + buffer.size);
  m_gifLayout = std::move(layout);
  m_bGif = TRUE;
  m_nMaxIndex = static_cast<int>(m_vecFrame.size());
  // The first frame's delay sets the pace, and OnControlTimer then takes each later frame's own.
  m_nTimerCount = GifDelayToTicks(m_vecFrame.front().delay);
  UpdateControl(TRUE);
  return true;
}

bool CDuiAnimateImage::AdoptStillFrame(const BYTE* data, size_t size, const GifLayout& layout) {
  // Decoded here, by the reader the animations use, rather than by the
  // platform's decoder: the picture is the same, and the platform's GIF
  // loader takes several times as long over a large frame.
  const GifFrameSpan& frame = layout.frames.front();
  const int width = layout.screenWidth;
  const int height = layout.screenHeight;
  std::vector<std::uint32_t> pixels;
  std::vector<BYTE> room;
  std::unique_ptr<Gdiplus::Bitmap> picture;
  // Checked before the screen-sized buffer is allocated, so a frame that cannot be decoded costs
  // no memory.
  if (GifFrameDecodable(data, size, layout, frame)) {
    // Transparent where the frame does not reach and at its transparent
    // colour, as the frame leaves the canvas.
    pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    if (DecodeGifFrame(data, size, layout, frame, GifCanvas{pixels.data(), width, height, width}, room))
      picture = std::make_unique<Gdiplus::Bitmap>(width, height, width * 4, Gdiplus::PixelFormat32bppPARGB,
                                                  reinterpret_cast<BYTE*>(pixels.data()));
  }
  // A GDI+ constructor reports failure through its status, so a bitmap that was not set up
  // properly is dropped here.
  if (picture && picture->GetLastStatus() != Gdiplus::Ok) picture.reset();
  return AdoptImage(picture.release());
}

// The "index" attribute stores its number unchecked, so the range is applied on reading: index 7
// of 4 frames shows frame 0.
int CDuiAnimateImage::ShownIndex() const { return m_nIndex >= 0 && m_nIndex < m_nMaxIndex ? m_nIndex : 0; }

bool CDuiAnimateImage::CachesAllCells(int width, int height) const {
  // The first operand is widened so that the whole product is 64-bit. A 400 x 300 control with 100
  // cells needs 12,000,000 pixels and stays under the limit of 16,777,216; with 200 cells it needs
  // 24,000,000 and keeps one cell.
  return static_cast<std::int64_t>(width) * m_nMaxIndex * height <= kMaxCachedPixels;
}

BOOL CDuiAnimateImage::OnControlTimer() {
  if (!m_bRun || !m_bIsVisible || m_nMaxIndex <= 0) return FALSE;
  // With m_nTimerCount at 5, the fifth tick advances. Ticks while stopped or hidden are not
  // counted.
  if (++m_nCount < m_nTimerCount) return FALSE;
  // Past the last frame, or from a negative index, it starts again at 0.
  m_nIndex = m_nIndex + 1 >= m_nMaxIndex || m_nIndex < 0 ? 0 : m_nIndex + 1;
  m_nCount = 0;
  UpdateControl();
  // A strip keeps the fixed pace of "timer-count".
  if (m_bGif && m_nIndex < static_cast<int>(m_vecFrame.size()))
    m_nTimerCount = GifDelayToTicks(m_vecFrame[static_cast<size_t>(m_nIndex)].delay);
  return TRUE;
}

void CDuiAnimateImage::DrawControl(CDC& dc, CRect) {
  const int width = m_rc.Width();
  const int height = m_rc.Height();
  if (width <= 0 || height <= 0 || m_nMaxIndex <= 0) return;
  const int shown = ShownIndex();
  const bool all = !m_bGif && CachesAllCells(width, height);
  // With all cells cached, a new index only moves the source of the final copy. With one cell, a
  // change of index means rendering again.
  if (!m_bUpdate || (!all && m_nRenderedIndex != shown)) {
    const int cells = all ? m_nMaxIndex : 1;
    UpdateMemDC(dc, width * cells, height);
    if (!m_memDC.m_hDC || !m_pOldBitmap) return;
    if (m_bGif) RenderGifCell(dc, shown, width, height);
    else if (all) RenderStripCells(dc, 0, m_nMaxIndex - 1, width, height);
    else RenderStripCells(dc, shown, shown, width, height);
    // A buffer of all cells belongs to no single index, so -1 makes a later switch to one cell
    // render afresh.
    m_nRenderedIndex = all ? -1 : shown;
  }
  if (!m_memDC.m_hDC || !m_pOldBitmap) return;
  ::BitBlt(dc, m_rc.left, m_rc.top, width, height, m_memDC, all ? shown * width : 0, 0, SRCCOPY);
}

void CDuiAnimateImage::RenderStripCells(CDC& dc, int first, int last, int width, int height) {
  // Each cell starts as a copy of what lies behind the control, so transparent parts of the
  // picture show the background.
  for (int i = first; i <= last; ++i)
    ::BitBlt(m_memDC, (i - first) * width, 0, width, height, dc, m_rc.left, m_rc.top, SRCCOPY);
  if (!m_pImage || m_nPicWidth <= 0 || m_nPicHeight <= 0) return;
  const CPoint offset = GetAlignOffset(width, height, m_nPicWidth, m_nPicHeight, GetHAlignFromFlags(m_uAlignment),
                                       GetVAlignFromFlags(m_uVAlignment));
  Gdiplus::Graphics graphics(m_memDC.m_hDC);
  // The target is counted from `first`, the source from the start of the strip: with first and
  // last both 3 and pictures 50 wide, source column 150 lands in the cell at x 0.
  for (int i = first; i <= last; ++i)
    graphics.DrawImage(m_pImage.get(), Gdiplus::Rect((i - first) * width + offset.x, offset.y, m_nPicWidth, m_nPicHeight),
                       i * m_nPicWidth, 0, m_nPicWidth, m_nPicHeight, Gdiplus::UnitPixel);
}

void CDuiAnimateImage::RenderGifCell(CDC& dc, int index, int width, int height) {
  ::BitBlt(m_memDC, 0, 0, width, height, dc, m_rc.left, m_rc.top, SRCCOPY);
  const int pw = m_sizeScreen.cx;
  const int ph = m_sizeScreen.cy;
  if (pw <= 0 || ph <= 0) return;
  // Made on the first draw and kept until ForgetGif. If its bitmap could not be made, it stays
  // unready and is not tried again before then.
  if (!m_picture) m_picture = std::make_unique<Picture>(pw, ph);
  // A frame that does not decode leaves its cell to the background.
  if (!m_picture->Ready() || !ComposeFrame(index)) return;
  const CPoint offset = GetAlignOffset(width, height, pw, ph, GetHAlignFromFlags(m_uAlignment),
                                       GetVAlignFromFlags(m_uVAlignment));
  // The constant alpha of 255 leaves the blending to each pixel's own alpha.
  const BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  if (m_bExtrude) {
    ::AlphaBlend(m_memDC, offset.x, offset.y, width, height, m_picture->dc, 0, 0, pw, ph, blend);
    return;
  }
  // Unscaled: only the part of the picture inside the cell.
  CRect visible(offset.x, offset.y, offset.x + pw, offset.y + ph);
  // The source start moves by as much as the target was clipped, because AlphaBlend fails when the
  // source rectangle leaves the bitmap. A picture 160 wide at offset -30 in a cell 100 wide is
  // drawn from source column 30.
  if (!visible.IntersectRect(visible, CRect(0, 0, width, height))) return;
  ::AlphaBlend(m_memDC, visible.left, visible.top, visible.Width(), visible.Height(), m_picture->dc,
               visible.left - offset.x, visible.top - offset.y, visible.Width(), visible.Height(), blend);
}

bool CDuiAnimateImage::ComposeFrame(int index) {
  Picture& picture = *m_picture;
  if (index < 0 || index >= static_cast<int>(m_gifLayout.frames.size())) return false;
  // From the start again: the background, then frame 0 on. Where frame 0
  // lies, the decoder clears as it draws, so that the largest frames are
  // not written twice.
  const bool restart = index < picture.composed;
  if (restart) picture.composed = -1;
  // Going from frame 2 to frame 5 decodes 3, 4 and 5, since each may patch the one before.
  for (int i = picture.composed + 1; i <= index; ++i) {
    const GifFrameSpan& span = m_gifLayout.frames[static_cast<size_t>(i)];
    const bool decodes = m_vecFrame[static_cast<size_t>(i)].decoded;
    bool clearFirst = false;
    // Only a restart needs clearing, as a new Picture is already transparent.
    if (i == 0 && restart) {
      // The decoder may do the clearing only if it runs and nothing reads the area first. A
      // "restore previous" frame is saved before it draws, so the old loop's pixels must be gone
      // by then.
      clearFirst = decodes && span.disposal != kRestorePrevious;
      if (clearFirst) picture.ClearAround(FrameOnScreen(span, m_sizeScreen));
      else picture.Clear(CRect(0, 0, m_sizeScreen.cx, m_sizeScreen.cy));
    }
    if (i > 0) {
      // The frame before goes as its disposal method says.
      const GifFrameSpan& before = m_gifLayout.frames[static_cast<size_t>(i - 1)];
      // Disposal waits until the next frame is composed, so the frame on show stays whole.
      if (before.disposal == kRestoreBackground) picture.Clear(FrameOnScreen(before, m_sizeScreen));
      else if (before.disposal == kRestorePrevious) picture.Restore();
    }
    // Taken after the earlier frame's disposal and before this frame draws, which is the state
    // Restore must bring back.
    if (span.disposal == kRestorePrevious) picture.Save(FrameOnScreen(span, m_sizeScreen));
    picture.composedDrew = decodes && DecodeGifFrame(m_gifData.data(), m_gifData.size(), m_gifLayout, span,
                                                     picture.canvas, picture.room, clearFirst);
    // Advances even when the frame failed, so that a repaint does not decode it again.
    picture.composed = i;
  }
  return picture.composedDrew;
}
