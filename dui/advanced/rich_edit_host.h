// CTxtWinHost: the host side (ITextHost) of a rich edit's windowless text
// services. It answers the services' questions about the window (the rich
// edit's dialog window), the text rectangle, the formats, the style and the
// caret from the control's attributes, and passes repaints, focus and
// notices back to the control.
//
// Lifetime: reference counted, starting at 1; the control holds that
// reference and releases it when it goes; the text services hold one more
// while they live. The host never outlives being told its owner went
// (DetachOwner), so a late call from the services reaches no freed control.
//
// The library with CreateTextServices is the skin's "msftedit" path, else
// its "riched20" path, loaded once per process at the first creation and
// freed by FreeTextServicesLibrary when the framework shuts down.
#pragma once

#include "platform/mfc/cstring.h"
#include "platform/richedit/text_services.h"

class CDuiRichEdit;

class CTxtWinHost final : public ITextHost {
 public:
  explicit CTxtWinHost(CDuiRichEdit* owner);
  CTxtWinHost(const CTxtWinHost&) = delete;
  CTxtWinHost& operator=(const CTxtWinHost&) = delete;

  // The formats and flags from the control and `style` (ES_ and WS_ bits),
  // then the text services; false (the services are not there) when the
  // library, its entry point or the creation fails.
  bool Init(DWORD style, BOOL rich, int maxChar);
  ITextServices* GetTextServices() const { return m_pServices; }
  // The owner is going: no call reaches it any more, and the services go.
  void DetachOwner();

  void SetClientRect(const RECT& rect);
  const RECT& GetClientRect() const { return m_rcClient; }
  void SetTransparent(bool transparent);
  void SetWordWrap(bool wrap);
  void SetRichText(bool rich);
  void SetColor(COLORREF color);
  void SetMaxLength(DWORD length);
  void SetFont(const CString& face, int size, int style);
  void SetDisabled(bool disabled);
  void SetInPlaceActive(bool active) { SetFlag(kInPlaceActive, active); }
  bool IsInPlaceActive() const { return (m_dwFlags & kInPlaceActive) != 0; }
  bool IsCaptured() const { return (m_dwFlags & kCaptured) != 0; }
  const CHARFORMAT2W& GetCharFormat() const { return m_charFormat; }
  const PARAFORMAT2& GetParaFormat() const { return m_paraFormat; }
  DWORD GetStyle() const { return m_dwStyle; }

  // IUnknown
  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override { return ++m_nRefs; }
  ULONG Release() override;

  // ITextHost
  HDC TxGetDC() override;
  INT TxReleaseDC(HDC dc) override;
  BOOL TxShowScrollBar(INT, BOOL) override { return TRUE; }
  BOOL TxEnableScrollBar(INT, INT) override { return TRUE; }
  BOOL TxSetScrollRange(INT, LONG, INT, BOOL) override { return TRUE; }
  BOOL TxSetScrollPos(INT, INT, BOOL) override { return TRUE; }
  void TxInvalidateRect(LPCRECT rect, BOOL mode) override;
  void TxViewChange(BOOL update) override;
  BOOL TxCreateCaret(HBITMAP bitmap, INT width, INT height) override;
  BOOL TxShowCaret(BOOL show) override;
  BOOL TxSetCaretPos(INT x, INT y) override;
  BOOL TxSetTimer(UINT id, UINT timeout) override;
  void TxKillTimer(UINT id) override;
  void TxScrollWindowEx(INT, INT, LPCRECT, LPCRECT, HRGN, LPRECT, UINT) override {}
  void TxSetCapture(BOOL capture) override;
  void TxSetFocus() override;
  void TxSetCursor(HCURSOR cursor, BOOL text) override;
  BOOL TxScreenToClient(LPPOINT point) override;
  BOOL TxClientToScreen(LPPOINT point) override;
  HRESULT TxActivate(LONG*) override { return S_OK; }
  HRESULT TxDeactivate(LONG) override { return S_OK; }
  HRESULT TxGetClientRect(LPRECT client) override;
  HRESULT TxGetViewInset(LPRECT inset) override;
  HRESULT TxGetCharFormat(const CHARFORMATW** format) override;
  HRESULT TxGetParaFormat(const PARAFORMAT** format) override;
  COLORREF TxGetSysColor(int index) override;
  HRESULT TxGetBackStyle(TXTBACKSTYLE* style) override;
  HRESULT TxGetMaxLength(DWORD* length) override;
  HRESULT TxGetScrollBars(DWORD* scrollBars) override;
  HRESULT TxGetPasswordChar(WCHAR* ch) override;
  HRESULT TxGetAcceleratorPos(LONG* pos) override;
  HRESULT TxGetExtent(LPSIZEL extent) override;
  HRESULT OnTxCharFormatChange(const CHARFORMATW*) override { return S_OK; }
  HRESULT OnTxParaFormatChange(const PARAFORMAT*) override { return S_OK; }
  HRESULT TxGetPropertyBits(DWORD mask, DWORD* bits) override;
  HRESULT TxNotify(DWORD code, void* data) override;
  HIMC TxImmGetContext() override;
  void TxImmReleaseContext(HIMC context) override;
  HRESULT TxGetSelectionBarWidth(LONG* width) override;

 private:
  // One bit each, in this order.
  enum Flag : DWORD {
    kAutoWordSelect = 1u << 0,
    kWordWrap = 1u << 1,
    kAllowBeep = 1u << 2,
    kRichText = 1u << 3,
    kSaveSelection = 1u << 4,
    kInPlaceActive = 1u << 5,
    kTransparent = 1u << 6,
    kTimer = 1u << 7,
    kCaptured = 1u << 8,
  };

  ~CTxtWinHost();
  void SetFlag(DWORD flag, bool on) { m_dwFlags = on ? (m_dwFlags | flag) : (m_dwFlags & ~flag); }
  HWND OwnerWindow() const;
  void Tell(DWORD bit, DWORD value);

  ULONG m_nRefs = 1;
  CDuiRichEdit* m_pOwner = nullptr;  // cleared by DetachOwner
  ITextServices* m_pServices = nullptr;  // one reference held
  DWORD m_dwStyle = ES_MULTILINE;
  DWORD m_dwFlags = 0;
  LONG m_nSelectionBarWidth = 0;
  DWORD m_dwMaxLength = 32767;
  RECT m_rcClient{};
  SIZEL m_sizeExtent{};
  CHARFORMAT2W m_charFormat{};
  PARAFORMAT2 m_paraFormat{};
  LONG m_nAcceleratorPos = -1;
  WCHAR m_chPassword = 0;
};

// Frees the text services library and forgets its entry point; the
// framework calls it when it shuts down.
void FreeTextServicesLibrary();
