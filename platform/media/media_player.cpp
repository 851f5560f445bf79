/*
 * Puts a MediaPipeline behind IWMPPlayer4 and a child window that paints its frames. The pipeline
 * is made at the first put_URL that names something, and reports back through OnPipelineState,
 * which caches the state for get_playState, and OnPipelineFrame, which only asks for a repaint.
 * The pixels are fetched later, when WM_PAINT reaches PaintPicture through PictureProc. close
 * stops playback but keeps the pipeline for the next URL; OnClose takes it apart.
 */
#include "platform/media/media_player.h"

#include <algorithm>
#include <cstdio>

#include "platform/base/utf.h"
#include "platform/base/wstring.h"
#include "platform/gdi/gdi.h"
#include "platform/user/user.h"

namespace platform::media {

namespace {

constexpr const char16_t* kPictureClass = u"PlatformMediaPicture";

LRESULT PictureProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // PaintPicture covers the whole client area, so the erase is claimed as done; a real one would
  // flicker between frames.
  if (msg == WM_ERASEBKGND) return 1;
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    // Null until CreateControlWindow has stored the object, which is after CreateWindowExW
    // returns. BeginPaint and EndPaint run regardless, or the region would stay invalid and
    // WM_PAINT would keep coming.
    auto* player = reinterpret_cast<MediaPlayerObject*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (player != nullptr) player->PaintPicture(hwnd, dc);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Case is ignored, and an empty string matches no mode.
bool IsKnownMode(const std::u16string& mode) {
  for (const char16_t* known : {u"invisible", u"none", u"mini", u"full", u"custom"})
    if (_wcsicmp(mode.c_str(), known) == 0) return true;
  return false;
}

WMPPlayState ToPlayState(PipelineState state) {
  switch (state) {
    case PipelineState::Stopped: return wmppsStopped;
    case PipelineState::Opening: return wmppsTransitioning;
    case PipelineState::Playing: return wmppsPlaying;
    case PipelineState::Paused: return wmppsPaused;
    case PipelineState::Ended: return wmppsMediaEnded;
    case PipelineState::Failed: return wmppsStopped;
  }
  return wmppsUndefined;
}

}  // namespace

MediaPlayerObject::MediaPlayerObject() : OleControlBase(CLSID_WindowsMediaPlayer, false) {}

// A control closed earlier has no pipeline left, so OnClose then returns at once.
MediaPlayerObject::~MediaPlayerObject() { OnClose(); }

HRESULT MediaPlayerObject::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  // The cast selects the IWMPPlayer4 base, whose vtable also serves IDispatch; a plain `this`
  // could point at another base.
  if (IsEqualIID(riid, IID_IWMPPlayer4) || IsEqualIID(riid, IID_IDispatch)) {
    *ppv = static_cast<IWMPPlayer4*>(this);
    AddRef();
    return S_OK;
  }
  return OleControlBase::QueryInterface(riid, ppv);
}

HRESULT MediaPlayerObject::GetTypeInfoCount(UINT* count) {
  if (count == nullptr) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT MediaPlayerObject::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info != nullptr) *info = nullptr;
  return E_NOTIMPL;
}

HRESULT MediaPlayerObject::GetIDsOfNames(REFIID, LPOLESTR*, UINT count, LCID, DISPID* ids) {
  for (UINT i = 0; ids != nullptr && i < count; ++i) ids[i] = DISPID_UNKNOWN;
  return DISP_E_UNKNOWNNAME;
}

HRESULT MediaPlayerObject::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) {
  if (result != nullptr) VariantInit(result);
  return DISP_E_MEMBERNOTFOUND;
}

// If Create fails, pipeline_ stays empty and the next put_URL tries again. The wait source is
// added once per pipeline.
bool MediaPlayerObject::EnsurePipeline() {
  if (pipeline_) return true;
  pipeline_ = MediaPipeline::Create(this);
  if (!pipeline_) return false;
  waitSource_ = platform::AddWaitSource(pipeline_);
  return true;
}

HRESULT MediaPlayerObject::close() {
  if (pipeline_) pipeline_->Stop();
  url_.clear();
  playState_ = wmppsStopped;
  if (ControlWindow() != nullptr) InvalidateRect(ControlWindow(), nullptr, FALSE);
  return S_OK;
}

HRESULT MediaPlayerObject::get_URL(BSTR* url) {
  if (url == nullptr) return E_POINTER;
  *url = SysAllocString(url_.c_str());
  return *url != nullptr ? S_OK : E_OUTOFMEMORY;
}

// A null or empty URL means close(). The URI is worked out before url_ changes, so a location that
// yields none leaves the former URL and its playback alone; when Play fails, url_ already holds
// the new location.
HRESULT MediaPlayerObject::put_URL(BSTR url) {
  const std::u16string location = url != nullptr ? std::u16string(url) : std::u16string();
  if (location.empty()) return close();
  if (!EnsurePipeline()) return E_FAIL;
  const std::string uri = MediaUri(location);
  if (uri.empty()) {
    std::fprintf(stderr, "media: nothing to play at %s\n", platform::Utf16ToUtf8(location).c_str());
    return E_INVALIDARG;
  }
  url_ = location;
  return pipeline_->Play(uri) ? S_OK : E_FAIL;
}

HRESULT MediaPlayerObject::get_playState(WMPPlayState* state) {
  if (state == nullptr) return E_POINTER;
  *state = playState_;
  return S_OK;
}

// A null mode becomes empty text and is refused, leaving the old mode. The caller's spelling is
// stored, so "FULL" reads back as "FULL".
HRESULT MediaPlayerObject::put_uiMode(BSTR mode) {
  const std::u16string text = mode != nullptr ? std::u16string(mode) : std::u16string();
  if (!IsKnownMode(text)) return E_INVALIDARG;
  uiMode_ = text;
  ShowPicture();
  return S_OK;
}

HRESULT MediaPlayerObject::get_uiMode(BSTR* mode) {
  if (mode == nullptr) return E_POINTER;
  *mode = SysAllocString(uiMode_.c_str());
  return *mode != nullptr ? S_OK : E_OUTOFMEMORY;
}

// Without a window the mode is merely remembered; OnPipelineState applies it when playback starts.
void MediaPlayerObject::ShowPicture() {
  if (ControlWindow() == nullptr) return;
  ShowWindow(ControlWindow(), _wcsicmp(uiMode_.c_str(), u"invisible") == 0 ? SW_HIDE : SW_SHOW);
}

HWND MediaPlayerObject::CreateControlWindow(HWND parent) {
  // Registered each time: a class registration does not outlive the
  // window system's reset between tests, and a second one is harmless.
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = PictureProc;
  wc.lpszClassName = kPictureClass;
  RegisterClassExW(&wc);
  // Created without WS_VISIBLE and with no size; ShowPicture makes it visible.
  HWND window = CreateWindowExW(0, kPictureClass, u"", WS_CHILD, 0, 0, 0, 0, parent, nullptr, nullptr, nullptr);
  if (window != nullptr) SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  return window;
}

void MediaPlayerObject::PaintPicture(HWND window, HDC dc) {
  RECT client{};
  GetClientRect(window, &client);
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  // The black stays when there is no pipeline or no frame yet.
  FillRect(dc, &client, black);
  VideoFrame frame;
  if (!pipeline_ || !pipeline_->LatestFrame(frame)) return;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = frame.width;
  info.bmiHeader.biHeight = -frame.height;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  // At 32 bits a row needs no padding: 3 pixels take 12 bytes, already a multiple of 4.
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  // Stretched to the client area without keeping proportions: a 1920x1080 frame in a 400x400
  // window is drawn 400x400.
  StretchDIBits(dc, 0, 0, client.right - client.left, client.bottom - client.top, 0, 0, frame.width, frame.height,
                frame.pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY);
}

void MediaPlayerObject::OnClose() {
  if (!pipeline_) return;
  pipeline_->Stop();
  pipeline_->Detach();
  // Removed while pipeline_ still holds the pipeline. The reset below then makes a second OnClose
  // a no-op and lets EnsurePipeline start afresh.
  platform::RemoveWaitSource(waitSource_);
  waitSource_ = 0;
  pipeline_.reset();
}

void MediaPlayerObject::OnPipelineState(PipelineState state) {
  playState_ = ToPlayState(state);
  if (state == PipelineState::Playing) ShowPicture();
}

void MediaPlayerObject::OnPipelineFrame() {
  // Frames arriving before the next WM_PAINT merge into one repaint, which draws the latest.
  if (ControlWindow() != nullptr) InvalidateRect(ControlWindow(), nullptr, FALSE);
}

}  // namespace platform::media
