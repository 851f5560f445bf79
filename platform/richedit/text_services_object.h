// The text services object behind CreateTextServices, shared by its
// message handling (text_services.cpp) and its view (text_services_view.cpp:
// lines, positions, scrolling, the caret and drawing).
#pragma once

#include <string>
#include <vector>

#include "platform/richedit/text_services.h"
#include "platform/user/edit_layout.h"
#include "platform/user/edit_text.h"

namespace platform::richedit {

class TextServices final : public ITextServices {
 public:
  explicit TextServices(ITextHost* host);
  TextServices(const TextServices&) = delete;
  TextServices& operator=(const TextServices&) = delete;

  // IUnknown
  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override;

  // ITextServices
  HRESULT TxSendMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  HRESULT TxDraw(DWORD drawAspect, LONG index, void* aspect, DVTARGETDEVICE* device, HDC draw, HDC targetDevice,
                 LPCRECTL bounds, LPCRECTL metafileBounds, LPRECT update, BOOL(CALLBACK* keepDrawing)(DWORD),
                 DWORD continueValue, LONG viewId) override;
  HRESULT TxGetHScroll(LONG* minPos, LONG* maxPos, LONG* pos, LONG* page, BOOL* enabled) override;
  HRESULT TxGetVScroll(LONG* minPos, LONG* maxPos, LONG* pos, LONG* page, BOOL* enabled) override;
  HRESULT OnTxSetCursor(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, HDC, LPCRECT, INT, INT) override;
  HRESULT TxQueryHitPoint(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, HDC, LPCRECT client, INT x, INT y,
                          DWORD* hit) override;
  HRESULT OnTxInPlaceActivate(LPCRECT client) override;
  HRESULT OnTxInPlaceDeactivate() override;
  HRESULT OnTxUIActivate() override { return S_OK; }
  HRESULT OnTxUIDeactivate() override { return S_OK; }
  HRESULT TxGetText(BSTR* text) override;
  HRESULT TxSetText(LPCWSTR text) override;
  HRESULT TxGetCurTargetX(LONG* x) override;
  HRESULT TxGetBaseLinePos(LONG* pos) override;
  HRESULT TxGetNaturalSize(DWORD, HDC, HDC, DVTARGETDEVICE*, DWORD, const SIZEL* extent, LONG* width,
                           LONG* height) override;
  HRESULT TxGetDropTarget(IDropTarget** target) override;
  HRESULT OnTxPropertyBitsChange(DWORD mask, DWORD bits) override;
  HRESULT TxGetCachedSize(DWORD* width, DWORD* height) override;

 private:
  ~TextServices();

  // ---- text_services.cpp: editing ----
  bool Has(DWORD bit) const { return (bits_ & bit) != 0; }
  bool ReadOnly() const { return Has(TXTBIT_READONLY); }
  bool Multiline() const { return Has(TXTBIT_MULTILINE); }
  bool Password() const { return Has(TXTBIT_USEPASSWORD); }
  // Line breaks as paragraph ends ("\r"), or cut at the first one on a
  // single line; the rest kept as written.
  std::u16string Clean(std::u16string_view text) const;
  // Replaces the selection within the maximum length; false when nothing
  // could go in.
  bool Insert(std::u16string_view text, bool undoable, bool typing);
  void Changed();
  void SelectionMoved(bool keepColumn = false);
  void SetSelection(LONG from, LONG to);
  LRESULT OnKeyDown(UINT key);
  void OnChar(char16_t c);
  bool Copy();
  void Paste();
  void ReadCharFormat();
  void ReadParaFormat();

  // ---- text_services_view.cpp: view ----
  RECT Client() const;
  int WrapWidth() const;
  void Relayout();
  size_t VisibleLines() const;
  // The text a line shows (masked for a password) and, for each text
  // position on the line, its place in that text.
  std::u16string LineDisplay(size_t line, std::vector<size_t>& map) const;
  // x of a line's first character within the client rectangle.
  int LineLeft(size_t line, int width) const;
  POINT PosFromChar(size_t pos) const;
  size_t CharFromPos(POINT point) const;
  void ScrollToCaret();
  void PlaceCaret();
  void Repaint();
  void RequestResize();

  ULONG refs_ = 1;
  ITextHost* host_ = nullptr;  // one reference held
  DWORD bits_ = 0;             // the host's property bits
  DWORD maxLength_ = 32767;
  DWORD eventMask_ = ENM_NONE;
  DWORD langOptions_ = IMF_AUTOFONT | IMF_DUALFONT;
  TXTBACKSTYLE backStyle_ = TXTBACK_OPAQUE;
  bool active_ = false;
  bool focused_ = false;
  user::edit::EditText text_;
  user::edit::Layout layout_;
  user::edit::TextMeasure measure_;
  HFONT font_ = nullptr;  // owned
  DWORD effects_ = CFE_AUTOCOLOR;
  COLORREF color_ = 0;
  WORD alignment_ = PFA_LEFT;
  // Scrolling: the first line shown, pixels scrolled to the left.
  size_t firstLine_ = 0;
  int xOffset_ = 0;
  // Where Up and Down aim (-1: the caret's own x).
  int desiredX_ = -1;
  char16_t pendingHigh_ = 0;
  LONG requestedHeight_ = -1;
};

}  // namespace platform::richedit
