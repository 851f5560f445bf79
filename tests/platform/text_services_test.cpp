// The windowless text services through a host of the test's own: found in
// "msftedit.dll" and "riched20.dll", typing and keys, selection, the
// maximum length, read-only and multi-line rules, undo and the clipboard,
// the caret through the host, notices under the event mask, and the text
// drawn into a memory DC (colour, disabled grey, password mask, wrapping).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/globalmem.h"
#include "platform/base/module.h"
#include "platform/gdi/gdi.h"
#include "platform/richedit/text_services.h"
#include "platform/testing/ui_test_support.h"
#include "platform/user/clipboard.h"
#include "platform/user/user.h"

namespace {

// The colours are compared pixel by pixel, so background and ink must be distinct and exact. The
// two sizes are those of the bitmap; the client area lies inside it with a margin of 10 at the
// sides and 5 at top and bottom.
constexpr COLORREF kBack = RGB(255, 255, 255);
constexpr COLORREF kInk = RGB(200, 0, 0);
constexpr int kWidth = 200;
constexpr int kHeight = 60;

// A host that answers from its fields and records what it is asked to do.
class TestHost final : public ITextHost {
 public:
  explicit TestHost(DWORD bits) : bits_(bits) {
    format_.cbSize = sizeof(CHARFORMAT2W);
    // The mask names the members that count: size, face and colour.
    format_.dwMask = CFM_SIZE | CFM_FACE | CFM_COLOR;
    // At 96 dpi a pixel is 15 twips, so the height is 210.
    format_.yHeight = 14 * 15;  // 14 pixels in twips
    format_.crTextColor = kInk;
    // The size of the literal includes its terminating null: 12 units, or 24 bytes, which fit the
    // 32 units of szFaceName.
    std::memcpy(format_.szFaceName, u"DejaVu Sans", sizeof(u"DejaVu Sans"));
    para_.cbSize = sizeof(PARAFORMAT2);
    para_.dwMask = PFM_ALIGNMENT;
    para_.wAlignment = PFA_LEFT;
  }

  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return ++refs; }
  // Only counts and never deletes, because the host belongs to a unique_ptr or lives on the stack.
  // The tests read the count to see whether the services hold a reference.
  ULONG Release() override { return --refs; }
  // There is no window, so the screen DC is lent. TxReleaseDC gives it back with the same null
  // window.
  HDC TxGetDC() override { return GetDC(nullptr); }
  INT TxReleaseDC(HDC dc) override { return ReleaseDC(nullptr, dc); }
  BOOL TxShowScrollBar(INT, BOOL) override { return TRUE; }
  BOOL TxEnableScrollBar(INT, INT) override { return TRUE; }
  BOOL TxSetScrollRange(INT, LONG, INT, BOOL) override { return TRUE; }
  BOOL TxSetScrollPos(INT, INT, BOOL) override { return TRUE; }
  void TxInvalidateRect(LPCRECT, BOOL) override { ++invalidations; }
  void TxViewChange(BOOL) override {}
  BOOL TxCreateCaret(HBITMAP, INT, INT height) override {
    caretHeight = height;
    return TRUE;
  }
  BOOL TxShowCaret(BOOL show) override {
    caretShown = show != FALSE;
    return TRUE;
  }
  // Kept in the same coordinates as the client rectangle, so the start of the text is at (10, 5)
  // and not at (0, 0).
  BOOL TxSetCaretPos(INT x, INT y) override {
    caret = POINT{x, y};
    return TRUE;
  }
  BOOL TxSetTimer(UINT, UINT) override { return FALSE; }
  void TxKillTimer(UINT) override {}
  void TxScrollWindowEx(INT, INT, LPCRECT, LPCRECT, HRGN, LPRECT, UINT) override {}
  void TxSetCapture(BOOL) override {}
  void TxSetFocus() override {}
  void TxSetCursor(HCURSOR, BOOL) override {}
  // Leaves the point as it is, so screen and client coordinates coincide for this host.
  BOOL TxScreenToClient(LPPOINT) override { return TRUE; }
  BOOL TxClientToScreen(LPPOINT) override { return TRUE; }
  HRESULT TxActivate(LONG*) override { return S_OK; }
  HRESULT TxDeactivate(LONG) override { return S_OK; }
  // With 200 by 60 this is left 10, top 5, right 190, bottom 55. Draw passes the same rectangle as
  // its bounds, and the two must stay equal.
  HRESULT TxGetClientRect(LPRECT client) override {
    *client = RECT{10, 5, 10 + kWidth - 20, 5 + kHeight - 10};
    return S_OK;
  }
  HRESULT TxGetViewInset(LPRECT inset) override {
    *inset = RECT{};
    return S_OK;
  }
  // Lends a pointer to the host's own member, so the caller must not free it and it is good only
  // while the host lives. cbSize tells the reader that the larger CHARFORMAT2W stands behind it.
  HRESULT TxGetCharFormat(const CHARFORMATW** format) override {
    *format = &format_;
    return S_OK;
  }
  HRESULT TxGetParaFormat(const PARAFORMAT** format) override {
    *format = &para_;
    return S_OK;
  }
  COLORREF TxGetSysColor(int index) override { return GetSysColor(index); }
  // A transparent control leaves the background to its owner, which is why Draw fills the bitmap
  // with white first.
  HRESULT TxGetBackStyle(TXTBACKSTYLE* style) override {
    *style = TXTBACK_TRANSPARENT;
    return S_OK;
  }
  HRESULT TxGetMaxLength(DWORD* length) override {
    *length = maxLength;
    return S_OK;
  }
  HRESULT TxGetScrollBars(DWORD* bars) override {
    *bars = 0;
    return S_OK;
  }
  HRESULT TxGetPasswordChar(WCHAR* ch) override {
    *ch = password;
    return S_OK;
  }
  HRESULT TxGetAcceleratorPos(LONG* pos) override {
    *pos = -1;
    return S_OK;
  }
  HRESULT TxGetExtent(LPSIZEL) override { return E_NOTIMPL; }
  HRESULT OnTxCharFormatChange(const CHARFORMATW*) override { return S_OK; }
  HRESULT OnTxParaFormatChange(const PARAFORMAT*) override { return S_OK; }
  // Answers only for the bits in the mask. bits_ keeps the constructor's value; the tests hand
  // later changes straight to the services.
  HRESULT TxGetPropertyBits(DWORD mask, DWORD* bits) override {
    *bits = bits_ & mask;
    return S_OK;
  }
  // The type behind data depends on the code, so it is cast only after the code is checked. The
  // range and the rectangle are copied out, as the structure belongs to the caller.
  HRESULT TxNotify(DWORD code, void* data) override {
    notices.push_back(code);
    if (code == EN_SELCHANGE) lastSelection = static_cast<SELCHANGE*>(data)->chrg;
    if (code == EN_REQUESTRESIZE) lastResize = static_cast<REQRESIZE*>(data)->rc;
    return S_OK;
  }
  HIMC TxImmGetContext() override { return nullptr; }
  void TxImmReleaseContext(HIMC) override {}
  HRESULT TxGetSelectionBarWidth(LONG* width) override {
    *width = 0;
    return S_OK;
  }

  // Starts at 1 for the test's own hold on the host; the services add theirs on top.
  ULONG refs = 1;
  DWORD maxLength = 32767;
  WCHAR password = 0;
  int invalidations = 0;
  int caretHeight = 0;
  bool caretShown = false;
  // Starts at (-1, -1), outside the client area, so a caret that was never placed is not taken for
  // a placed one.
  POINT caret{-1, -1};
  std::vector<DWORD> notices;
  CHARRANGE lastSelection{-1, -1};
  RECT lastResize{};
  CHARFORMAT2W format_{};
  PARAFORMAT2 para_{};
  DWORD bits_ = 0;
};

class TextServicesTest : public ::testing::Test {
 protected:
  // Has to run before Send, Type or Draw, which use services_ without a check. The host is made
  // first because the entry function takes it.
  void Make(DWORD bits) {
    host_ = std::make_unique<TestHost>(bits);
    HMODULE module = LoadLibraryW(u"msftedit.dll");
    ASSERT_NE(module, nullptr);
    auto create = reinterpret_cast<PCreateTextServices>(GetProcAddress(module, "CreateTextServices"));
    ASSERT_NE(create, nullptr);
    IUnknown* object = nullptr;
    ASSERT_EQ(create(nullptr, host_.get(), &object), S_OK);
    void* services = nullptr;
    ASSERT_EQ(object->QueryInterface(IID_ITextServices, &services), S_OK);
    // Drops the reference that came from creation. The one from QueryInterface remains in
    // services_ and is released in TearDown.
    object->Release();
    services_ = static_cast<ITextServices*>(services);
    // One reference is the test's and one is held by the services.
    EXPECT_EQ(host_->refs, 2u);
  }
  // The services go first, while the host still exists, and must give back their reference, taking
  // the count from 2 to 1. services_ is null if Make stopped early or was never called.
  void TearDown() override {
    if (services_) services_->Release();
    if (host_) {
      EXPECT_EQ(host_->refs, 1u);
    }
  }
  // The message's answer comes back through the last argument; it is 0 if the services write
  // nothing there.
  LRESULT Send(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
    LRESULT result = 0;
    services_->TxSendMessage(msg, wParam, lParam, &result);
    return result;
  }
  // Sends one WM_CHAR per UTF-16 unit, so a surrogate pair arrives as two messages.
  void Type(const std::u16string& text) {
    for (char16_t c : text) Send(WM_CHAR, c);
  }
  // Holds up to 511 units and the terminating null. The string ends at the first null, and
  // paragraph ends read back as "\r\n".
  std::u16string Text() {
    char16_t buffer[512] = {};
    Send(WM_GETTEXT, 512, reinterpret_cast<LPARAM>(buffer));
    return buffer;
  }
  CHARRANGE Selection() {
    CHARRANGE range{};
    Send(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
    return range;
  }
  // A range of (0, -1) selects the whole text, which the tests use to replace everything.
  void Select(LONG from, LONG to) {
    CHARRANGE range{from, to};
    Send(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
  }
  // The text drawn on white; the pixels of the client area.
  std::vector<COLORREF> Draw() {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made to match the screen DC, not the memory DC: a new memory DC holds a monochrome bitmap,
    // and a bitmap made to match it would lose the colours.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, kWidth, kHeight);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all{0, 0, kWidth, kHeight};
    HBRUSH white = CreateSolidBrush(kBack);
    FillRect(dc, &all, white);
    DeleteObject(white);
    RECTL bounds{10, 5, kWidth - 10, kHeight - 5};
    EXPECT_EQ(services_->TxDraw(DVASPECT_CONTENT, 0, nullptr, nullptr, dc, nullptr, &bounds, nullptr, nullptr, nullptr,
                                0, TXTVIEW_ACTIVE),
              S_OK);
    std::vector<COLORREF> pixels;
    // Row by row, so pixel (x, y) is at y * kWidth + x, and two drawings can be compared as
    // vectors.
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) pixels.push_back(GetPixel(dc, x, y));
    // The old bitmap goes back in first, since a bitmap must not be deleted while it is selected
    // into a DC.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return pixels;
  }
  // Counts exact matches only; a glyph edge blended with the background is not counted.
  static int Count(const std::vector<COLORREF>& pixels, COLORREF color) {
    return static_cast<int>(std::count(pixels.begin(), pixels.end(), color));
  }

  std::unique_ptr<TestHost> host_;
  ITextServices* services_ = nullptr;
};

TEST(TextServicesModules, BothLibrariesExportTheEntryAndAggregationIsRefused) {
  // The names differ in case and in whether they carry the extension, and each must load a module
  // with the same entry.
  for (const char16_t* name : {u"msftedit.dll", u"RICHED20.DLL", u"riched20"}) {
    HMODULE module = LoadLibraryW(name);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(reinterpret_cast<FARPROC>(&CreateTextServices), GetProcAddress(module, "CreateTextServices"));
    EXPECT_EQ(GetProcAddress(module, "CreateTextServicesX"), nullptr);
  }
  TestHost host(0);
  // A value that is not null, so the check below can tell that the failed call cleared it.
  IUnknown* object = reinterpret_cast<IUnknown*>(1);
  // A non-null first argument asks for aggregation. The host serves as the outer object only
  // because it is an IUnknown at hand.
  EXPECT_EQ(CreateTextServices(static_cast<IUnknown*>(&host), &host, &object), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(CreateTextServices(nullptr, nullptr, &object), E_INVALIDARG);
  // Neither refused call may keep a reference to the host.
  EXPECT_EQ(host.refs, 1u);
}

TEST_F(TextServicesTest, TypingKeysAndTheSelection) {
  Make(TXTBIT_MULTILINE);
  Type(u"hello world");
  EXPECT_EQ(Text(), u"hello world");
  // Control characters are keys, not text; a pair typed as two units is one
  // character.
  Type(u"\x01\x08\x1B\t");
  // The two halves come as separate WM_CHAR messages, yet the single Backspace below must remove
  // both.
  Type(u"\xD83D\xDE00");
  EXPECT_EQ(Text(), u"hello world\xD83D\xDE00");
  Send(WM_KEYDOWN, VK_BACK);
  EXPECT_EQ(Text(), u"hello world");
  Send(WM_KEYDOWN, VK_HOME);
  Send(WM_KEYDOWN, VK_DELETE);
  EXPECT_EQ(Text(), u"ello world");
  Send(WM_KEYDOWN, VK_END);
  // From the end the caret steps back over 'd', so the X lands between 'l' and 'd'.
  Send(WM_KEYDOWN, VK_LEFT);
  Type(u"X");
  EXPECT_EQ(Text(), u"ello worlXd");
  // Enter is a paragraph end on several lines; WM_GETTEXT gives "\r\n".
  Type(u"\r");
  Type(u"2");
  EXPECT_EQ(Text(), u"ello worlX\r\n2d");
  // "ello worlX" is 10 units, the break counts as 2 and "2d" as 2, which makes 14.
  EXPECT_EQ(Send(WM_GETTEXTLENGTH), 14);
  Select(0, 4);
  EXPECT_EQ(Selection().cpMin, 0);
  EXPECT_EQ(Selection().cpMax, 4);
  Type(u"E");
  EXPECT_EQ(Text(), u"E worlX\r\n2d");
  // An end of -1 means the end of the text. Inside, "E worlX" is 7 units, "\r" is 1 and "2d" is 2,
  // hence 10.
  Select(2, -1);
  EXPECT_EQ(Selection().cpMax, 10);  // the end: 10 units inside ("\r" is one)
  // Replaces everything after "E ". Both "\r\n" and the lone "\n" become paragraph ends, so both
  // read back as "\r\n". TRUE makes the replacement undoable, and one undo below restores all of
  // it.
  Send(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"a\r\nb\nc"));
  EXPECT_EQ(Text(), u"E a\r\nb\r\nc");
  Send(EM_UNDO);
  EXPECT_EQ(Text(), u"E worlX\r\n2d");
}

TEST_F(TextServicesTest, OneLineReadOnlyAndTheMaximumLength) {
  Make(0);
  host_->maxLength = 5;
  // The host's new limit is announced so that the services take it up before the typing starts.
  services_->OnTxPropertyBitsChange(TXTBIT_MAXLENGTHCHANGE, TXTBIT_MAXLENGTHCHANGE);
  // On a single line the "\r" adds nothing, 'd' and 'e' fill the text to 5 units, and 'f' and 'g'
  // are refused.
  Type(u"abc\rdefg");
  EXPECT_EQ(Text(), u"abcde");
  // The caret stands after five units, so there is no room for even one more.
  Send(EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(u"zz\r\nyy"));
  EXPECT_EQ(Text(), u"abcde");
  Select(0, -1);
  Send(EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(u"one\r\ntwo"));
  EXPECT_EQ(Text(), u"one");  // a single line ends at the first break

  // Read-only stops what the user does: typing, Backspace and paste all leave "one" as it was.
  services_->OnTxPropertyBitsChange(TXTBIT_READONLY, TXTBIT_READONLY);
  Type(u"x");
  Send(WM_KEYDOWN, VK_BACK);
  Send(WM_PASTE);
  EXPECT_EQ(Text(), u"one");
  // The program's own replacement still goes in.
  Select(0, -1);
  Send(EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(u"set"));
  EXPECT_EQ(Text(), u"set");
}

TEST_F(TextServicesTest, ClipboardAndPassword) {
  Make(TXTBIT_MULTILINE);
  Type(u"ab\rcd");
  // Inside, the text is a, b, "\r", c, d at positions 0 to 4, so 1 to 4 takes "b\rc". Pasted at 5,
  // the end, it gives "ab\rcdb\rc".
  Select(1, 4);
  Send(WM_COPY);
  Select(5, 5);
  Send(WM_PASTE);
  EXPECT_EQ(Text(), u"ab\r\ncdb\r\nc");
  // A password is never copied.
  services_->OnTxPropertyBitsChange(TXTBIT_USEPASSWORD, TXTBIT_USEPASSWORD);
  Select(0, 2);
  // With the password bit on, the cut must not remove the selected "ab" either, so the text stays
  // whole.
  Send(WM_CUT);
  EXPECT_EQ(Text(), u"ab\r\ncdb\r\nc");
}

TEST_F(TextServicesTest, CaretFocusAndNotices) {
  Make(TXTBIT_MULTILINE);
  Send(WM_SETFOCUS);
  EXPECT_TRUE(host_->caretShown);
  EXPECT_GT(host_->caretHeight, 0);
  // With no text yet, the caret is at the client area's left and top edges.
  EXPECT_EQ(host_->caret.x, 10);
  EXPECT_EQ(host_->caret.y, 5);
  Type(u"ab");
  EXPECT_GT(host_->caret.x, 10);
  Type(u"\r");
  EXPECT_EQ(host_->caret.x, 10);
  // The new paragraph starts one line lower, and the caret is as tall as a line of text.
  EXPECT_EQ(host_->caret.y, 5 + host_->caretHeight);
  Send(WM_KILLFOCUS);
  EXPECT_FALSE(host_->caretShown);
  EXPECT_GT(host_->invalidations, 0);

  // Notices only under the event mask.
  EXPECT_TRUE(host_->notices.empty());
  // Returns the mask that was set before, which is 0 at first. That is why the typing and focus
  // changes above gave no notices.
  EXPECT_EQ(Send(EM_SETEVENTMASK, 0, ENM_SELCHANGE | ENM_REQUESTRESIZE), 0);
  EXPECT_EQ(Send(EM_GETEVENTMASK), ENM_SELCHANGE | ENM_REQUESTRESIZE);
  Select(0, 1);
  ASSERT_FALSE(host_->notices.empty());
  EXPECT_EQ(host_->notices.back(), static_cast<DWORD>(EN_SELCHANGE));
  EXPECT_EQ(host_->lastSelection.cpMax, 1);
  // Cleared so that the search below can find only notices caused by the typing that follows.
  host_->notices.clear();
  Select(3, 3);
  Type(u"x\ry");
  ASSERT_NE(std::find(host_->notices.begin(), host_->notices.end(), static_cast<DWORD>(EN_REQUESTRESIZE)),
            host_->notices.end());
  // The text is now "ab", "x" and "y" in three paragraphs, so the requested height is three lines.
  EXPECT_EQ(host_->lastResize.bottom - host_->lastResize.top, 3 * host_->caretHeight);
  // Language options are kept as given.
  Send(EM_SETLANGOPTIONS, 0, IMF_AUTOKEYBOARD | IMF_DUALFONT);
  EXPECT_EQ(Send(EM_GETLANGOPTIONS), IMF_AUTOKEYBOARD | IMF_DUALFONT);
}

TEST_F(TextServicesTest, DrawingColourDisabledPasswordAndWrap) {
  Make(TXTBIT_MULTILINE);
  Type(u"HHH");
  const std::vector<COLORREF> plain = Draw();
  EXPECT_GT(Count(plain, kInk), 0);
  // Outside the client rectangle nothing is drawn.
  for (int x = 0; x < 10; ++x) EXPECT_EQ(plain[static_cast<size_t>(20 * kWidth + x)], kBack);

  // The services hold the format through the host's pointer, so changing the field must be
  // followed by the notice on the next line. The same pair of steps takes the effect off again
  // further down.
  host_->format_.dwEffects |= CFE_DISABLED;
  services_->OnTxPropertyBitsChange(TXTBIT_CHARFORMATCHANGE, TXTBIT_CHARFORMATCHANGE);
  const std::vector<COLORREF> grey = Draw();
  EXPECT_EQ(Count(grey, kInk), 0);
  EXPECT_GT(Count(grey, GetSysColor(COLOR_GRAYTEXT)), 0);
  host_->format_.dwEffects &= ~CFE_DISABLED;
  services_->OnTxPropertyBitsChange(TXTBIT_CHARFORMATCHANGE, TXTBIT_CHARFORMATCHANGE);

  // A password shows one mask character per character: "HHH" as "***",
  // then as the host's own character.
  services_->OnTxPropertyBitsChange(TXTBIT_USEPASSWORD, TXTBIT_USEPASSWORD);
  const std::vector<COLORREF> masked = Draw();
  // The mask is switched off before the stars are typed, so they are drawn as ordinary text. The
  // two drawings must then match in each pixel.
  services_->OnTxPropertyBitsChange(TXTBIT_USEPASSWORD, 0);
  Select(0, -1);
  Type(u"***");
  EXPECT_EQ(masked, Draw());
  // Set before the password bit goes on again, so the services find '#' when they ask. While it
  // was 0 they used '*'.
  host_->password = u'#';
  services_->OnTxPropertyBitsChange(TXTBIT_USEPASSWORD, TXTBIT_USEPASSWORD);
  const std::vector<COLORREF> hashes = Draw();
  services_->OnTxPropertyBitsChange(TXTBIT_USEPASSWORD, 0);
  Select(0, -1);
  Type(u"###");
  EXPECT_EQ(hashes, Draw());

  // Word wrap breaks a long line at a blank within the client's width.
  Select(0, -1);
  Type(u"wrap these words across the narrow field now");
  LONG width = 0, height = 0;
  services_->TxGetNaturalSize(DVASPECT_CONTENT, nullptr, nullptr, nullptr, 0, nullptr, &width, &height);
  // The height without wrapping, kept as the measure of one line before the word wrap bit is
  // turned on.
  const LONG oneLine = height;
  services_->OnTxPropertyBitsChange(TXTBIT_WORDWRAP, TXTBIT_WORDWRAP);
  services_->TxGetNaturalSize(DVASPECT_CONTENT, nullptr, nullptr, nullptr, 0, nullptr, &width, &height);
  // The sentence needs at least two lines once wrapped, and the widest may not pass the client
  // width of 200 - 20 = 180.
  EXPECT_GE(height, 2 * oneLine);
  EXPECT_LE(width, kWidth - 20);
}

}  // namespace
