// Windowless rich-edit text services: the ITextServices object a host
// window's control creates with CreateTextServices and drives with
// messages, and the ITextHost interface through which the object asks its
// host about the window, the rectangle, the formats and the caret. The
// numbers, structures and method orders are the ones Windows uses.
//
// CreateTextServices is exported by the platform's system modules
// "msftedit.dll" and "riched20.dll" (LoadLibraryW and GetProcAddress on
// those names find it); there is no other way in.
//
// What the object is: a text model over the platform's edit text (one
// default character format and one paragraph alignment for the whole text,
// no embedded objects): typing, selection, caret, one undo level, the
// clipboard, password masking, read-only, a maximum length, multi-line text
// with word wrap, drawing into the host's DC, and the EN_SELCHANGE and
// EN_REQUESTRESIZE notices when the event mask asks for them. Paragraph
// ends are "\r" inside; WM_GETTEXT gives "\r\n".
//
// Threads: the object and its host live on one UI thread.
#pragma once

#include "platform/base/wintypes.h"
#include "platform/com/ole_types.h"
#include "platform/com/unknown.h"
#include "platform/user/edit.h"
#include "platform/user/messages.h"


// ---- edit styles the text services add to the edit control's ----------------
#define ES_NOOLEDRAGDROP 0x00000008L
#define ES_DISABLENOSCROLL 0x00002000L
#define ES_SUNKEN 0x00004000L
#define ES_SAVESEL 0x00008000L
#define ES_SELECTIONBAR 0x01000000L

// ---- messages -----------------------------------------------------------------
#define EM_EXGETSEL 0x0434
#define EM_EXSETSEL 0x0437
#define EM_GETEVENTMASK 0x043B
#define EM_SETEVENTMASK 0x0445
#define EM_SETLANGOPTIONS 0x0478
#define EM_GETLANGOPTIONS 0x0479

// EM_SETLANGOPTIONS
#define IMF_AUTOKEYBOARD 0x0001
#define IMF_AUTOFONT 0x0002
#define IMF_DUALFONT 0x0080

// ---- notifications (ITextHost::TxNotify) and the event mask -----------------
#define EN_REQUESTRESIZE 0x0701
#define EN_SELCHANGE 0x0702
#define ENM_NONE 0x00000000
#define ENM_REQUESTRESIZE 0x00040000
#define ENM_SELCHANGE 0x00080000

#define SEL_EMPTY 0x0000
#define SEL_TEXT 0x0001
#define SEL_MULTICHAR 0x0004

struct CHARRANGE {
  LONG cpMin;
  LONG cpMax;  // -1: the end of the text
};

struct SELCHANGE {
  NMHDR nmhdr;
  CHARRANGE chrg;
  WORD seltyp;
};

struct REQRESIZE {
  NMHDR nmhdr;
  RECT rc;
};

// ---- character and paragraph formats -----------------------------------------
#define CFM_BOLD 0x00000001
#define CFM_ITALIC 0x00000002
#define CFM_UNDERLINE 0x00000004
#define CFM_STRIKEOUT 0x00000008
#define CFM_PROTECTED 0x00000010
#define CFM_LINK 0x00000020
#define CFM_DISABLED 0x00002000
#define CFM_WEIGHT 0x00400000
#define CFM_CHARSET 0x08000000
#define CFM_OFFSET 0x10000000
#define CFM_FACE 0x20000000
#define CFM_COLOR 0x40000000
#define CFM_SIZE 0x80000000

#define CFE_BOLD 0x00000001
#define CFE_ITALIC 0x00000002
#define CFE_UNDERLINE 0x00000004
#define CFE_STRIKEOUT 0x00000008
#define CFE_PROTECTED 0x00000010
#define CFE_LINK 0x00000020
#define CFE_DISABLED CFM_DISABLED
#define CFE_AUTOCOLOR 0x40000000

struct CHARFORMATW {
  UINT cbSize;
  DWORD dwMask;
  DWORD dwEffects;
  LONG yHeight;  // twips
  LONG yOffset;
  COLORREF crTextColor;
  BYTE bCharSet;
  BYTE bPitchAndFamily;
  WCHAR szFaceName[LF_FACESIZE];
};

struct CHARFORMAT2W : CHARFORMATW {
  WORD wWeight;
  SHORT sSpacing;
  COLORREF crBackColor;
  LCID lcid;
  DWORD dwReserved;
  SHORT sStyle;
  WORD wKerning;
  BYTE bUnderlineType;
  BYTE bAnimation;
  BYTE bRevAuthor;
  BYTE bUnderlineColor;
};

#define MAX_TAB_STOPS 32

#define PFM_STARTINDENT 0x00000001
#define PFM_RIGHTINDENT 0x00000002
#define PFM_OFFSET 0x00000004
#define PFM_ALIGNMENT 0x00000008
#define PFM_TABSTOPS 0x00000010
#define PFM_NUMBERING 0x00000020

#define PFA_LEFT 1
#define PFA_RIGHT 2
#define PFA_CENTER 3

struct PARAFORMAT {
  UINT cbSize;
  DWORD dwMask;
  WORD wNumbering;
  WORD wEffects;
  LONG dxStartIndent;
  LONG dxRightIndent;
  LONG dxOffset;
  WORD wAlignment;
  SHORT cTabCount;
  LONG rgxTabs[MAX_TAB_STOPS];
};

struct PARAFORMAT2 : PARAFORMAT {
  LONG dySpaceBefore;
  LONG dySpaceAfter;
  LONG dyLineSpacing;
  SHORT sStyle;
  BYTE bLineSpacingRule;
  BYTE bOutlineLevel;
  WORD wShadingWeight;
  WORD wShadingStyle;
  WORD wNumberingStart;
  WORD wNumberingStyle;
  WORD wNumberingTab;
  WORD wBorderSpace;
  WORD wBorderWidth;
  WORD wBorders;
};

// ---- host property bits (TxGetPropertyBits, OnTxPropertyBitsChange) -----------
#define TXTBIT_RICHTEXT 0x00000001
#define TXTBIT_MULTILINE 0x00000002
#define TXTBIT_READONLY 0x00000004
#define TXTBIT_SHOWACCELERATOR 0x00000008
#define TXTBIT_USEPASSWORD 0x00000010
#define TXTBIT_HIDESELECTION 0x00000020
#define TXTBIT_SAVESELECTION 0x00000040
#define TXTBIT_AUTOWORDSEL 0x00000080
#define TXTBIT_VERTICAL 0x00000100
#define TXTBIT_SELBARCHANGE 0x00000200
#define TXTBIT_WORDWRAP 0x00000400
#define TXTBIT_ALLOWBEEP 0x00000800
#define TXTBIT_DISABLEDRAG 0x00001000
#define TXTBIT_VIEWINSETCHANGE 0x00002000
#define TXTBIT_BACKSTYLECHANGE 0x00004000
#define TXTBIT_MAXLENGTHCHANGE 0x00008000
#define TXTBIT_SCROLLBARCHANGE 0x00010000
#define TXTBIT_CHARFORMATCHANGE 0x00020000
#define TXTBIT_PARAFORMATCHANGE 0x00040000
#define TXTBIT_EXTENTCHANGE 0x00080000
#define TXTBIT_CLIENTRECTCHANGE 0x00100000

enum TXTBACKSTYLE { TXTBACK_TRANSPARENT = 0, TXTBACK_OPAQUE = 1 };
enum TXTVIEW { TXTVIEW_ACTIVE = 0, TXTVIEW_INACTIVE = -1 };
struct IDropTarget;

extern const IID IID_ITextServices;  // {8D33F740-CF58-11CE-A89D-00AA006CADC5}
extern const IID IID_ITextHost;      // {C5BDD8D0-D26E-11CE-A89E-00AA006CADC5}

// The host side, implemented by the control that owns the text services.
class ITextHost : public IUnknown {
 public:
  virtual HDC TxGetDC() = 0;
  virtual INT TxReleaseDC(HDC dc) = 0;
  virtual BOOL TxShowScrollBar(INT bar, BOOL show) = 0;
  virtual BOOL TxEnableScrollBar(INT bars, INT arrows) = 0;
  virtual BOOL TxSetScrollRange(INT bar, LONG minPos, INT maxPos, BOOL redraw) = 0;
  virtual BOOL TxSetScrollPos(INT bar, INT pos, BOOL redraw) = 0;
  virtual void TxInvalidateRect(LPCRECT rect, BOOL mode) = 0;
  virtual void TxViewChange(BOOL update) = 0;
  virtual BOOL TxCreateCaret(HBITMAP bitmap, INT width, INT height) = 0;
  virtual BOOL TxShowCaret(BOOL show) = 0;
  virtual BOOL TxSetCaretPos(INT x, INT y) = 0;
  virtual BOOL TxSetTimer(UINT id, UINT timeout) = 0;
  virtual void TxKillTimer(UINT id) = 0;
  virtual void TxScrollWindowEx(INT dx, INT dy, LPCRECT scroll, LPCRECT clip, HRGN update, LPRECT updated,
                                UINT flags) = 0;
  virtual void TxSetCapture(BOOL capture) = 0;
  virtual void TxSetFocus() = 0;
  virtual void TxSetCursor(HCURSOR cursor, BOOL text) = 0;
  virtual BOOL TxScreenToClient(LPPOINT point) = 0;
  virtual BOOL TxClientToScreen(LPPOINT point) = 0;
  virtual HRESULT TxActivate(LONG* oldState) = 0;
  virtual HRESULT TxDeactivate(LONG newState) = 0;
  virtual HRESULT TxGetClientRect(LPRECT client) = 0;
  virtual HRESULT TxGetViewInset(LPRECT inset) = 0;
  virtual HRESULT TxGetCharFormat(const CHARFORMATW** format) = 0;
  virtual HRESULT TxGetParaFormat(const PARAFORMAT** format) = 0;
  virtual COLORREF TxGetSysColor(int index) = 0;
  virtual HRESULT TxGetBackStyle(TXTBACKSTYLE* style) = 0;
  virtual HRESULT TxGetMaxLength(DWORD* length) = 0;
  virtual HRESULT TxGetScrollBars(DWORD* scrollBars) = 0;
  virtual HRESULT TxGetPasswordChar(WCHAR* ch) = 0;
  virtual HRESULT TxGetAcceleratorPos(LONG* pos) = 0;
  virtual HRESULT TxGetExtent(LPSIZEL extent) = 0;
  virtual HRESULT OnTxCharFormatChange(const CHARFORMATW* format) = 0;
  virtual HRESULT OnTxParaFormatChange(const PARAFORMAT* format) = 0;
  virtual HRESULT TxGetPropertyBits(DWORD mask, DWORD* bits) = 0;
  virtual HRESULT TxNotify(DWORD code, void* data) = 0;
  virtual HIMC TxImmGetContext() = 0;
  virtual void TxImmReleaseContext(HIMC context) = 0;
  virtual HRESULT TxGetSelectionBarWidth(LONG* width) = 0;

 protected:
  ~ITextHost() = default;
};

// The text services object.
class ITextServices : public IUnknown {
 public:
  virtual HRESULT TxSendMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) = 0;
  virtual HRESULT TxDraw(DWORD drawAspect, LONG index, void* aspect, DVTARGETDEVICE* device, HDC draw,
                         HDC targetDevice, LPCRECTL bounds, LPCRECTL metafileBounds, LPRECT update,
                         BOOL(CALLBACK* keepDrawing)(DWORD), DWORD continueValue, LONG viewId) = 0;
  virtual HRESULT TxGetHScroll(LONG* minPos, LONG* maxPos, LONG* pos, LONG* page, BOOL* enabled) = 0;
  virtual HRESULT TxGetVScroll(LONG* minPos, LONG* maxPos, LONG* pos, LONG* page, BOOL* enabled) = 0;
  virtual HRESULT OnTxSetCursor(DWORD drawAspect, LONG index, void* aspect, DVTARGETDEVICE* device, HDC draw,
                                HDC targetDevice, LPCRECT client, INT x, INT y) = 0;
  virtual HRESULT TxQueryHitPoint(DWORD drawAspect, LONG index, void* aspect, DVTARGETDEVICE* device, HDC draw,
                                  HDC targetDevice, LPCRECT client, INT x, INT y, DWORD* hit) = 0;
  virtual HRESULT OnTxInPlaceActivate(LPCRECT client) = 0;
  virtual HRESULT OnTxInPlaceDeactivate() = 0;
  virtual HRESULT OnTxUIActivate() = 0;
  virtual HRESULT OnTxUIDeactivate() = 0;
  virtual HRESULT TxGetText(BSTR* text) = 0;
  virtual HRESULT TxSetText(LPCWSTR text) = 0;
  virtual HRESULT TxGetCurTargetX(LONG* x) = 0;
  virtual HRESULT TxGetBaseLinePos(LONG* pos) = 0;
  virtual HRESULT TxGetNaturalSize(DWORD aspect, HDC draw, HDC targetDevice, DVTARGETDEVICE* device, DWORD mode,
                                   const SIZEL* extent, LONG* width, LONG* height) = 0;
  virtual HRESULT TxGetDropTarget(IDropTarget** target) = 0;
  virtual HRESULT OnTxPropertyBitsChange(DWORD mask, DWORD bits) = 0;
  virtual HRESULT TxGetCachedSize(DWORD* width, DWORD* height) = 0;

 protected:
  ~ITextServices() = default;
};

// Creates text services for `host` (aggregation is not supported: `outer`
// must be null). On success *object holds one reference to the new object,
// which holds one on the host until it goes.
extern "C" HRESULT CreateTextServices(IUnknown* outer, ITextHost* host, IUnknown** object);
using PCreateTextServices = HRESULT (*)(IUnknown* outer, ITextHost* host, IUnknown** object);
