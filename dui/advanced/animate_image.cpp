#include "dui/advanced/animate_image.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "dui/core/draw_helpers.h"
#include "dui/core/dui_attributes.h"
#include "dui/core/dui_system.h"
#include "dui/core/image_helpers.h"
#include "platform/base/wstring.h"

namespace {

// The largest back buffer of all cells, in pixels; past it one cell is
// kept (a long GIF in a large control would otherwise take gigabytes).
constexpr std::int64_t kMaxCachedPixels = std::int64_t{1} << 24;

// Disposal methods of a GIF frame.
constexpr int kRestoreBackground = 2;
constexpr int kRestorePrevious = 3;

struct FileBuffer {
  BYTE* data = nullptr;
  DWORD size = 0;
  ~FileBuffer() { delete[] data; }
};

}  // namespace

CDuiAnimateImage::CDuiAnimateImage(HWND hWnd, CDuiObject* parent) : CControlBaseFont(hWnd, parent) {
  SetImageCount(10);
}

CDuiAnimateImage::~CDuiAnimateImage() = default;

BOOL CDuiAnimateImage::MatchClassName(LPCWSTR name) {
  return (name && CString(name) == u"animateimg") || CControlBaseFont::MatchClassName(name);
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
  if (text.IsEmpty()) return E_FAIL;
  CString file = text;
  if (text.Left(5) == u"skin:") {
    file = DuiSystem::Instance()->GetSkin(text);
    if (file.IsEmpty()) return E_FAIL;
  }
  if (file.Find(u'.') < 0) return loading ? 1 : 0;
  if (!LoadGif(file)) return E_FAIL;
  return loading ? 1 : 0;
}

HRESULT CDuiAnimateImage::OnAttributeMaxIndex(const CString& text) {
  if (text.IsEmpty() || !m_pImage) return E_FAIL;
  int count = _wtoi(text);
  if (m_bGif) count = std::min(count, static_cast<int>(m_vecFrame.size()));
  m_nMaxIndex = count;
  SetImageCount(count);
  if (!m_bGif) {
    m_nPicWidth = count > 0 ? m_sizeImage.cx / count : 0;
    m_nPicHeight = m_sizeImage.cy;
  }
  UpdateControl(TRUE);
  return S_OK;
}

HRESULT CDuiAnimateImage::OnAttributeRun(const CString& text) {
  if (text.IsEmpty()) return E_FAIL;
  if (m_bIsDisable) return S_OK;
  const BOOL run = text == u"1";
  if (run == m_bRun) return S_OK;
  m_bRun = run;
  if (m_bIsVisible) UpdateControl(TRUE);
  return S_OK;
}

void CDuiAnimateImage::ForgetGif() {
  m_vecFrame.clear();
  m_gifData.clear();
  m_gifData.shrink_to_fit();
  m_gifLayout = GifLayout();
  m_canvas.reset();
  m_nNextFrame = 0;
  m_bGif = FALSE;
  m_nRenderedIndex = -1;
}

bool CDuiAnimateImage::LoadGif(const CString& file) {
  ForgetGif();
  FileBuffer buffer;
  if (!DuiSystem::Instance()->LoadFileToBuffer(file, buffer.data, buffer.size)) {
    DuiSystem::LogEvent(4, u"CDuiAnimateImage::LoadGif %s: the file cannot be read", file.GetString());
    return false;
  }
  SetImageCount(1);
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
  if (layout.frames.size() == 1) {
    // A still picture: one frame that never advances.
    if (SetImage(file, FALSE) == E_FAIL) {
      DuiSystem::LogEvent(4, u"CDuiAnimateImage::LoadGif %s: the frame cannot be decoded", file.GetString());
      return false;
    }
    m_nMaxIndex = 1;
    return true;
  }
  m_gifData.assign(buffer.data, buffer.data + buffer.size);
  m_gifLayout = std::move(layout);
  int decoded = 0;
  for (const GifFrameSpan& span : m_gifLayout.frames) {
    GifFrameInfo frame;
    frame.width = span.width;
    frame.height = span.height;
    frame.left = span.left;
    frame.top = span.top;
    frame.delay = span.delay;
    frame.disposal = span.disposal;
    m_vecFrame.push_back(frame);
    // Decoded once to know whether it can be; the picture is not kept.
    m_vecFrame.back().decoded = DecodeFrame(static_cast<int>(m_vecFrame.size()) - 1) != nullptr;
    if (m_vecFrame.back().decoded) ++decoded;
  }
  if (decoded == 0) {
    ForgetGif();
    DuiSystem::LogEvent(4, u"CDuiAnimateImage::LoadGif %s: no frame can be decoded", file.GetString());
    return false;
  }
  m_bGif = TRUE;
  m_nMaxIndex = static_cast<int>(m_vecFrame.size());
  m_nTimerCount = GifDelayToTicks(m_vecFrame.front().delay);
  UpdateControl(TRUE);
  return true;
}

std::unique_ptr<Gdiplus::Image> CDuiAnimateImage::DecodeFrame(int index) const {
  if (index < 0 || index >= static_cast<int>(m_gifLayout.frames.size())) return nullptr;
  const std::vector<BYTE> bytes = ExtractGifFrame(m_gifData.data(), m_gifData.size(), m_gifLayout,
                                                  m_gifLayout.frames[static_cast<size_t>(index)]);
  Gdiplus::Image* image = nullptr;
  if (!bytes.empty()) LoadImageFromMemory(bytes.data(), static_cast<DWORD>(bytes.size()), m_bImageUseECM, image);
  return std::unique_ptr<Gdiplus::Image>(image);
}

int CDuiAnimateImage::ShownIndex() const { return m_nIndex >= 0 && m_nIndex < m_nMaxIndex ? m_nIndex : 0; }

bool CDuiAnimateImage::CachesAllCells(int width, int height) const {
  return static_cast<std::int64_t>(width) * m_nMaxIndex * height <= kMaxCachedPixels;
}

BOOL CDuiAnimateImage::OnControlTimer() {
  if (!m_bRun || !m_bIsVisible || m_nMaxIndex <= 0) return FALSE;
  if (++m_nCount < m_nTimerCount) return FALSE;
  m_nIndex = m_nIndex + 1 >= m_nMaxIndex || m_nIndex < 0 ? 0 : m_nIndex + 1;
  m_nCount = 0;
  UpdateControl();
  if (m_bGif && m_nIndex < static_cast<int>(m_vecFrame.size()))
    m_nTimerCount = GifDelayToTicks(m_vecFrame[static_cast<size_t>(m_nIndex)].delay);
  return TRUE;
}

void CDuiAnimateImage::DrawControl(CDC& dc, CRect) {
  const int width = m_rc.Width();
  const int height = m_rc.Height();
  if (width <= 0 || height <= 0 || m_nMaxIndex <= 0) return;
  const int shown = ShownIndex();
  const bool all = CachesAllCells(width, height);
  if (!m_bUpdate || (!all && m_nRenderedIndex != shown)) {
    const int cells = all ? m_nMaxIndex : 1;
    UpdateMemDC(dc, width * cells, height);
    if (!m_memDC.m_hDC || !m_pOldBitmap) return;
    if (all) RenderCells(dc, 0, m_nMaxIndex - 1, width, height);
    else RenderCells(dc, shown, shown, width, height);
    m_nRenderedIndex = all ? -1 : shown;
  }
  if (!m_memDC.m_hDC || !m_pOldBitmap) return;
  ::BitBlt(dc, m_rc.left, m_rc.top, width, height, m_memDC, all ? shown * width : 0, 0, SRCCOPY);
}

void CDuiAnimateImage::RenderCells(CDC& dc, int first, int last, int width, int height) {
  for (int i = first; i <= last; ++i)
    ::BitBlt(m_memDC, (i - first) * width, 0, width, height, dc, m_rc.left, m_rc.top, SRCCOPY);
  const CSize box = m_bGif ? m_sizeScreen : CSize(m_nPicWidth, m_nPicHeight);
  const CPoint offset = GetAlignOffset(width, height, box.cx, box.cy, GetHAlignFromFlags(m_uAlignment),
                                       GetVAlignFromFlags(m_uVAlignment));
  Gdiplus::Graphics graphics(m_memDC.m_hDC);
  if (m_bGif) {
    for (int i = first; i <= last; ++i) DrawGifFrame(graphics, i, (i - first) * width, width, height, offset);
    return;
  }
  if (!m_pImage || m_nPicWidth <= 0 || m_nPicHeight <= 0) return;
  for (int i = first; i <= last; ++i)
    graphics.DrawImage(m_pImage.get(), Gdiplus::Rect((i - first) * width + offset.x, offset.y, m_nPicWidth, m_nPicHeight),
                       i * m_nPicWidth, 0, m_nPicWidth, m_nPicHeight, Gdiplus::UnitPixel);
}

void CDuiAnimateImage::DrawGifFrame(Gdiplus::Graphics& graphics, int index, int cellX, int width, int height,
                                    CPoint offset) {
  const int pw = m_sizeScreen.cx;
  const int ph = m_sizeScreen.cy;
  if (pw <= 0 || ph <= 0 || index < 0 || index >= static_cast<int>(m_vecFrame.size())) return;
  // The picture so far, frame after frame; transparent where no frame drew.
  if (!m_canvas || index < m_nNextFrame) {
    m_canvas = std::make_unique<Gdiplus::Bitmap>(pw, ph, Gdiplus::PixelFormat32bppARGB);
    m_nNextFrame = 0;
  }
  Gdiplus::Graphics painter(m_canvas.get());
  painter.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
  for (int i = m_nNextFrame; i <= index; ++i) {
    const GifFrameInfo& frame = m_vecFrame[static_cast<size_t>(i)];
    std::unique_ptr<Gdiplus::Image> previous;
    if (frame.disposal == kRestorePrevious) previous.reset(m_canvas->Clone());
    const std::unique_ptr<Gdiplus::Image> image = frame.decoded ? DecodeFrame(i) : nullptr;
    if (image) {
      // Only the frame's opaque pixels replace what was there.
      painter.SetCompositingMode(Gdiplus::CompositingModeSourceOver);
      painter.DrawImage(image.get(), Gdiplus::Rect(frame.left, frame.top, frame.width, frame.height), frame.left,
                        frame.top, frame.width, frame.height, Gdiplus::UnitPixel);
      painter.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
    }
    // A frame that did not decode leaves its cell to the background.
    if (i == index && image) {
      if (m_bExtrude) {
        graphics.DrawImage(m_canvas.get(), Gdiplus::Rect(cellX + offset.x, offset.y, width, height), 0, 0, pw, ph,
                           Gdiplus::UnitPixel);
      } else {
        graphics.DrawImage(m_canvas.get(), Gdiplus::Rect(cellX + offset.x, offset.y, pw, ph), 0, 0, pw, ph,
                           Gdiplus::UnitPixel);
      }
    }
    if (frame.disposal == kRestoreBackground) {
      Gdiplus::SolidBrush clear(Gdiplus::Color(0, 0, 0, 0));
      painter.FillRectangle(&clear, frame.left, frame.top, frame.width, frame.height);
    } else if (frame.disposal == kRestorePrevious && previous) {
      painter.DrawImage(previous.get(), 0, 0, pw, ph);
    }
  }
  m_nNextFrame = index + 1;
}
