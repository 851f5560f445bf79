/*
 * Stands in for the window that a rich edit's text services expect, and creates those services.
 * Init stores the formats, style and flags and only then creates the services, which read them
 * back through the Tx methods. Each setter that has a property bit stores its value first and then
 * reports the bit through Tell, so a question asked in return gets the new value. Repaints, focus
 * and notices travel the other way, to the owning control, until DetachOwner cuts that link. The
 * library handle and its entry point are shared by the hosts of the process.
 */
#include "dui/advanced/rich_edit_host.h"

#include <algorithm>
#include <cstring>

#include "dui/advanced/ole_units.h"
#include "dui/advanced/rich_edit.h"
#include "dui/core/dui_system.h"
#include "platform/base/module.h"
#include "platform/gdi/gdi.h"
#include "platform/user/user.h"

namespace {

// The library with CreateTextServices, once per process.
HMODULE g_hTextServicesModule = nullptr;
// Points into the module above, so the two are set together and cleared together.
PCreateTextServices g_pCreateTextServices = nullptr;

constexpr int kTwipsPerInch = 1440;
// Half an inch, at 1440 twips to the inch.
constexpr LONG kTabStopTwips = 720;
constexpr DWORD kParaFormatMask = 0x8001003F;

// Tries the two paths in order and keeps the first library that exports the entry point. Only
// success is remembered: after a failure the next call tries the paths again and logs again. An
// empty path is skipped, and `named` lets the log tell a skin without paths from libraries that
// did not serve.
PCreateTextServices TextServicesEntry() {
  if (g_pCreateTextServices) return g_pCreateTextServices;
  DuiSystem* dui = DuiSystem::Instance();
  const CString paths[] = {dui->GetRichEditPath(), dui->GetRichEdit20Path()};
  bool named = false;
  for (const CString& path : paths) {
    if (path.IsEmpty()) continue;
    named = true;
    HMODULE module = ::LoadLibraryW(path);
    if (!module) continue;
    if (FARPROC entry = ::GetProcAddress(module, "CreateTextServices")) {
      g_hTextServicesModule = module;
      g_pCreateTextServices = reinterpret_cast<PCreateTextServices>(entry);
      return g_pCreateTextServices;
    }
    ::FreeLibrary(module);
  }
  DuiSystem::LogEvent(4, named ? u"CTxtWinHost: no CreateTextServices in the rich edit libraries"
                               : u"CTxtWinHost: the skin names no rich edit library");
  return nullptr;
}

// Falls back to 96 without a screen DC or with a value of zero or less, so callers can divide by
// the result.
int ScreenDpiY() {
  HDC screen = ::GetDC(nullptr);
  const int dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ::ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

}  // namespace

// The code of living text services is inside this module, so they must be released before it is
// freed. Clearing both globals makes a second call harmless and lets a later creation load the
// library again.
void FreeTextServicesLibrary() {
  if (g_hTextServicesModule) ::FreeLibrary(g_hTextServicesModule);
  g_hTextServicesModule = nullptr;
  g_pCreateTextServices = nullptr;
}

CTxtWinHost::CTxtWinHost(CDuiRichEdit* owner) : m_pOwner(owner) {}

CTxtWinHost::~CTxtWinHost() {
  if (m_pServices) m_pServices->Release();
}

HRESULT CTxtWinHost::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_ITextHost)) return E_NOINTERFACE;
  *object = static_cast<ITextHost*>(this);
  // The caller receives its own reference and must release it; on an unknown interface the pointer
  // stays null and the count is unchanged.
  AddRef();
  return S_OK;
}

ULONG CTxtWinHost::Release() {
  // The count is copied because the member is gone once the object has deleted itself.
  const ULONG left = --m_nRefs;
  if (left == 0) delete this;
  return left;
}

// The order matters. The owner is cleared first, so callbacks made during deactivation find no
// control, and the services pointer is cleared before the release, so Tell does nothing meanwhile.
// The caller's own reference must last through the call, since the services may drop theirs on the
// way.
void CTxtWinHost::DetachOwner() {
  m_pOwner = nullptr;
  if (ITextServices* services = m_pServices) {
    m_pServices = nullptr;
    services->OnTxInPlaceDeactivate();
    services->Release();
  }
}

HWND CTxtWinHost::OwnerWindow() const { return m_pOwner ? m_pOwner->GetHWND() : nullptr; }

// `bit` says which properties changed and `value` gives their new state. Before the services exist
// this does nothing, which is why the setters can also be used during set-up.
void CTxtWinHost::Tell(DWORD bit, DWORD value) {
  if (m_pServices) m_pServices->OnTxPropertyBitsChange(bit, value);
}

// ---- set-up --------------------------------------------------------------------------------------

bool CTxtWinHost::Init(DWORD style, BOOL rich, int maxChar) {
  // The paragraph: left (or centred, right by the style), one tab stop.
  m_paraFormat.cbSize = sizeof(PARAFORMAT2);
  m_paraFormat.dwMask = kParaFormatMask;
  m_paraFormat.wAlignment = PFA_LEFT;
  m_paraFormat.cTabCount = 1;
  m_paraFormat.rgxTabs[0] = kTabStopTwips;
  m_charFormat.cbSize = sizeof(CHARFORMAT2W);
  m_charFormat.dwMask = CFM_SIZE | CFM_OFFSET | CFM_FACE | CFM_CHARSET | CFM_COLOR | CFM_BOLD | CFM_ITALIC |
                        CFM_UNDERLINE;
  if (m_pOwner) SetFont(m_pOwner->GetFontFace(), m_pOwner->GetFontSize(), m_pOwner->GetFontStyleBits());

  m_dwStyle = style;
  // Text wraps unless the style scrolls sideways: ES_AUTOHSCROLL or WS_HSCROLL turns wrapping off.
  SetFlag(kWordWrap, !(m_dwStyle & (ES_AUTOHSCROLL | WS_HSCROLL)));
  if (m_dwStyle & ES_CENTER) m_paraFormat.wAlignment = PFA_CENTER;
  else if (m_dwStyle & ES_RIGHT) m_paraFormat.wAlignment = PFA_RIGHT;
  SetFlag(kRichText, rich != FALSE);
  // Zero or a negative limit keeps the member's default of 32767.
  if (maxChar > 0) m_dwMaxLength = static_cast<DWORD>(maxChar);
  SetFlag(kInPlaceActive, true);

  PCreateTextServices create = TextServicesEntry();
  if (!create) return false;
  IUnknown* created = nullptr;
  // The services may question the host while they are being created, so everything above has to be
  // in place by now.
  if (FAILED(create(nullptr, this, &created)) || !created) return false;
  void* services = nullptr;
  const HRESULT found = created->QueryInterface(IID_ITextServices, &services);
  // The query took a reference of its own, so the creation reference is dropped whether or not the
  // query succeeded; one reference remains for the member.
  created->Release();
  if (FAILED(found) || !services) return false;
  m_pServices = static_cast<ITextServices*>(services);
  return true;
}

// Keeps the rectangle in pixels and its size in HIMETRIC as well, because the services ask for
// both. At 96 dpi a width of 96 pixels is one inch, which gives 2540.
void CTxtWinHost::SetClientRect(const RECT& rect) {
  m_rcClient = rect;
  HDC screen = ::GetDC(nullptr);
  const int dpiX = screen ? ::GetDeviceCaps(screen, LOGPIXELSX) : 96;
  const int dpiY = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ::ReleaseDC(nullptr, screen);
  m_sizeExtent.cx = ::MulDiv(rect.right - rect.left, kHimetricPerInch, dpiX > 0 ? dpiX : 96);
  m_sizeExtent.cy = ::MulDiv(rect.bottom - rect.top, kHimetricPerInch, dpiY > 0 ? dpiY : 96);
  Tell(TXTBIT_CLIENTRECTCHANGE | TXTBIT_EXTENTCHANGE, TXTBIT_CLIENTRECTCHANGE | TXTBIT_EXTENTCHANGE);
}

void CTxtWinHost::SetTransparent(bool transparent) {
  SetFlag(kTransparent, transparent);
  Tell(TXTBIT_BACKSTYLECHANGE, 0);
}

void CTxtWinHost::SetWordWrap(bool wrap) {
  SetFlag(kWordWrap, wrap);
  Tell(TXTBIT_WORDWRAP, wrap ? TXTBIT_WORDWRAP : 0);
}

void CTxtWinHost::SetRichText(bool rich) {
  SetFlag(kRichText, rich);
  Tell(TXTBIT_RICHTEXT, rich ? TXTBIT_RICHTEXT : 0);
}

void CTxtWinHost::SetColor(COLORREF color) {
  m_charFormat.crTextColor = color;
  // With CFE_AUTOCOLOR set, the services would use the system text colour and ignore crTextColor.
  m_charFormat.dwEffects &= ~CFE_AUTOCOLOR;
  Tell(TXTBIT_CHARFORMATCHANGE, TXTBIT_CHARFORMATCHANGE);
}

void CTxtWinHost::SetMaxLength(DWORD length) {
  m_dwMaxLength = length;
  Tell(TXTBIT_MAXLENGTHCHANGE, TXTBIT_MAXLENGTHCHANGE);
}

// Starts from the stock GUI font, so whatever is not set here, such as pitch and family, comes
// from it. In `style`, 1 is bold, 2 italic and 4 underline.
void CTxtWinHost::SetFont(const CString& face, int size, int style) {
  LOGFONTW font{};
  ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof(font), &font);
  // Leaves room for the closing zero: a face name of 40 characters is cut to 31.
  const int copied = std::min(face.GetLength(), LF_FACESIZE - 1);
  std::memcpy(font.lfFaceName, face.GetString(), static_cast<size_t>(copied) * sizeof(WCHAR));
  font.lfFaceName[copied] = 0;
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfHeight = -size;
  // Adds to the stock weight: a regular 400 becomes 1100, which passes the FW_BOLD test (700)
  // below.
  if (style & 1) font.lfWeight += FW_BOLD;
  font.lfItalic = (style & 2) ? 1 : 0;
  font.lfUnderline = (style & 4) ? 1 : 0;

  // Pixels to twips; the two minus signs cancel. Size 12 at 96 dpi gives 12 * 1440 / 96 = 180
  // twips, or 9 points.
  m_charFormat.yHeight = font.lfHeight * -kTwipsPerInch / ScreenDpiY();
  m_charFormat.yOffset = 0;
  // Automatic colour and the disabled state survive a font change; the other effects are worked
  // out anew from the font.
  DWORD effects = m_charFormat.dwEffects & (CFE_AUTOCOLOR | CFE_DISABLED);
  if (font.lfWeight >= FW_BOLD) effects |= CFE_BOLD;
  if (font.lfItalic) effects |= CFE_ITALIC;
  if (font.lfUnderline) effects |= CFE_UNDERLINE;
  m_charFormat.dwEffects = effects;
  m_charFormat.bCharSet = font.lfCharSet;
  m_charFormat.bPitchAndFamily = font.lfPitchAndFamily;
  std::memcpy(m_charFormat.szFaceName, font.lfFaceName, sizeof(m_charFormat.szFaceName));
  Tell(TXTBIT_CHARFORMATCHANGE, TXTBIT_CHARFORMATCHANGE);
}

// The CFM_DISABLED mask bit stays set on enabling too, so that the cleared effect counts as "not
// disabled" and not as unspecified.
void CTxtWinHost::SetDisabled(bool disabled) {
  // The colour stays: an enabled text shows in its own colour again.
  m_charFormat.dwMask |= CFM_COLOR | CFM_DISABLED;
  if (disabled) m_charFormat.dwEffects |= CFE_DISABLED;
  else m_charFormat.dwEffects &= ~CFE_DISABLED;
  Tell(TXTBIT_CHARFORMATCHANGE, TXTBIT_CHARFORMATCHANGE);
}

// ---- ITextHost -----------------------------------------------------------------------------------

HDC CTxtWinHost::TxGetDC() { return ::GetDC(nullptr); }
// Pairs with TxGetDC, which takes the screen's DC, so the window is null here as well.
INT CTxtWinHost::TxReleaseDC(HDC dc) { return ::ReleaseDC(nullptr, dc); }

// A null rectangle means the whole client rectangle.
void CTxtWinHost::TxInvalidateRect(LPCRECT rect, BOOL) {
  if (!m_pOwner) return;
  m_pOwner->RedrawRect(rect ? CRect(*rect) : CRect(m_rcClient), FALSE);
}

void CTxtWinHost::TxViewChange(BOOL) {
  if (m_pOwner && m_pOwner->CanViewChange()) m_pOwner->UpdateControl();
}

// The control has no window, so the caret belongs to the dialog window; without an owner the call
// fails.
BOOL CTxtWinHost::TxCreateCaret(HBITMAP bitmap, INT width, INT height) {
  HWND window = OwnerWindow();
  return window ? ::CreateCaret(window, bitmap, width, height) : FALSE;
}

BOOL CTxtWinHost::TxShowCaret(BOOL show) {
  HWND window = OwnerWindow();
  if (!window) return FALSE;
  return show ? ::ShowCaret(window) : ::HideCaret(window);
}

BOOL CTxtWinHost::TxSetCaretPos(INT x, INT y) { return ::SetCaretPos(x, y); }

// Starts no timer: the request is only noted in a flag, and FALSE tells the services that none is
// running.
BOOL CTxtWinHost::TxSetTimer(UINT, UINT) {
  SetFlag(kTimer, true);
  return FALSE;
}

void CTxtWinHost::TxKillTimer(UINT) { SetFlag(kTimer, false); }

void CTxtWinHost::TxSetCapture(BOOL capture) {
  SetFlag(kCaptured, capture != FALSE);
  if (m_pOwner) m_pOwner->SetControlFocus(capture);
}

void CTxtWinHost::TxSetFocus() {
  if (m_pOwner) m_pOwner->SetControlFocus(TRUE);
}

void CTxtWinHost::TxSetCursor(HCURSOR cursor, BOOL) { ::SetCursor(cursor); }

BOOL CTxtWinHost::TxScreenToClient(LPPOINT point) {
  HWND window = OwnerWindow();
  return window && point ? ::ScreenToClient(window, point) : FALSE;
}

BOOL CTxtWinHost::TxClientToScreen(LPPOINT point) {
  HWND window = OwnerWindow();
  return window && point ? ::ClientToScreen(window, point) : FALSE;
}

HRESULT CTxtWinHost::TxGetClientRect(LPRECT client) {
  if (!client) return E_INVALIDARG;
  *client = m_rcClient;
  return S_OK;
}

HRESULT CTxtWinHost::TxGetViewInset(LPRECT inset) {
  if (inset) *inset = RECT{0, 0, 0, 0};
  return S_OK;
}

// Hands out the host's own structure, not a copy, so it must stay in place while the services use
// it. It is the longer CHARFORMAT2W; the cbSize set in Init tells them so.
HRESULT CTxtWinHost::TxGetCharFormat(const CHARFORMATW** format) {
  if (!format) return E_INVALIDARG;
  *format = &m_charFormat;
  return S_OK;
}

HRESULT CTxtWinHost::TxGetParaFormat(const PARAFORMAT** format) {
  if (!format) return E_INVALIDARG;
  *format = &m_paraFormat;
  return S_OK;
}

COLORREF CTxtWinHost::TxGetSysColor(int index) { return ::GetSysColor(index); }

HRESULT CTxtWinHost::TxGetBackStyle(TXTBACKSTYLE* style) {
  if (style) *style = (m_dwFlags & kTransparent) ? TXTBACK_TRANSPARENT : TXTBACK_OPAQUE;
  return S_OK;
}

HRESULT CTxtWinHost::TxGetMaxLength(DWORD* length) {
  if (length) *length = m_dwMaxLength;
  return S_OK;
}

HRESULT CTxtWinHost::TxGetScrollBars(DWORD* scrollBars) {
  if (scrollBars)
    *scrollBars = m_dwStyle & (WS_VSCROLL | WS_HSCROLL | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_DISABLENOSCROLL);
  return S_OK;
}

HRESULT CTxtWinHost::TxGetPasswordChar(WCHAR* ch) {
  if (ch) *ch = m_chPassword;
  return S_OK;
}

// The starting value of -1 means no accelerator character.
HRESULT CTxtWinHost::TxGetAcceleratorPos(LONG* pos) {
  if (pos) *pos = m_nAcceleratorPos;
  return S_OK;
}

// In HIMETRIC, as computed by SetClientRect, not in pixels.
HRESULT CTxtWinHost::TxGetExtent(LPSIZEL extent) {
  if (extent) *extent = m_sizeExtent;
  return S_OK;
}

// Built anew from the style and flags on each call, then cut down to the bits asked about.
// Selection hiding is inverted: it is on unless the style has ES_NOHIDESEL.
HRESULT CTxtWinHost::TxGetPropertyBits(DWORD mask, DWORD* bits) {
  if (!bits) return E_INVALIDARG;
  DWORD out = 0;
  if (m_dwFlags & kRichText) out |= TXTBIT_RICHTEXT;
  if (m_dwStyle & ES_MULTILINE) out |= TXTBIT_MULTILINE;
  if (m_dwStyle & ES_READONLY) out |= TXTBIT_READONLY;
  if (m_dwStyle & ES_PASSWORD) out |= TXTBIT_USEPASSWORD;
  if (!(m_dwStyle & ES_NOHIDESEL)) out |= TXTBIT_HIDESELECTION;
  if (m_dwFlags & kAutoWordSelect) out |= TXTBIT_AUTOWORDSEL;
  if (m_dwFlags & kWordWrap) out |= TXTBIT_WORDWRAP;
  if (m_dwFlags & kAllowBeep) out |= TXTBIT_ALLOWBEEP;
  if (m_dwFlags & kSaveSelection) out |= TXTBIT_SAVESELECTION;
  *bits = out & mask;
  return S_OK;
}

HRESULT CTxtWinHost::TxNotify(DWORD code, void* data) {
  if (code == EN_REQUESTRESIZE && data) {
    // The requested size at the current top-left corner.
    const RECT& asked = static_cast<const REQRESIZE*>(data)->rc;
    // Only the size is taken over: with the client corner at 10,20, a request of 0,0,200,50 gives
    // right 210 and bottom 70. This happens before the owner is told, so it can already read the
    // new rectangle.
    m_rcClient.right = m_rcClient.left + (asked.right - asked.left);
    m_rcClient.bottom = m_rcClient.top + (asked.bottom - asked.top);
  }
  if (m_pOwner) m_pOwner->OnTxNotify(code, data);
  return S_OK;
}

HIMC CTxtWinHost::TxImmGetContext() {
  HWND window = OwnerWindow();
  return window ? ::ImmGetContext(window) : nullptr;
}

// Must name the same window that TxImmGetContext used, which is the owner's dialog.
void CTxtWinHost::TxImmReleaseContext(HIMC context) {
  if (HWND window = OwnerWindow()) ::ImmReleaseContext(window, context);
}

HRESULT CTxtWinHost::TxGetSelectionBarWidth(LONG* width) {
  if (width) *width = m_nSelectionBarWidth;
  return S_OK;
}
