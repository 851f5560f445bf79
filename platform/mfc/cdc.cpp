/*
 * Wraps GDI objects and device contexts in C++ objects and finds the object for a given handle.
 * Attach enters a handle in a process-wide map and Detach takes it out; FromHandle looks there
 * first, then falls back on a temporary wrapper kept per thread until DeleteTempMap. Temporaries
 * borrow their handle, while other wrappers free theirs according to kind: GDI objects are
 * deleted, memory DCs are deleted when owned, and window DCs go back through their own
 * destructors.
 */
#include "platform/mfc/cdc.h"

#include <mutex>
#include <unordered_map>

#include "platform/user/window.h"

namespace {

// Handles owned by a C++ object (created or attached through these classes).
// Process-wide, as handles may be used from any thread.
std::mutex& PermanentMutex() {
  static std::mutex m;
  return m;
}
std::unordered_map<const void*, void*>& PermanentGdi() {
  // The map is never destroyed, so a wrapper with static lifetime still finds it when its
  // destructor detaches.
  static auto* map = new std::unordered_map<const void*, void*>;
  return *map;
}
std::unordered_map<const void*, void*>& PermanentDc() {
  static auto* map = new std::unordered_map<const void*, void*>;
  return *map;
}

void AddPermanent(std::unordered_map<const void*, void*>& map, const void* handle, void* object) {
  if (!handle) return;
  std::lock_guard<std::mutex> lock(PermanentMutex());
  // Attaching a handle a second time makes the newer object the one that FromHandle finds.
  map[handle] = object;
}

void RemovePermanent(std::unordered_map<const void*, void*>& map, const void* handle, void* object) {
  if (!handle) return;
  std::lock_guard<std::mutex> lock(PermanentMutex());
  auto it = map.find(handle);
  // If A and then B attached the same handle, the entry is B's, and A's Detach must leave it in
  // place.
  if (it != map.end() && it->second == object) map.erase(it);
}

// The result is untyped: the GDI map holds CGdiObject pointers and the DC map CDC pointers, and
// the casts in FromHandle must match. The lock covers the lookup only, not the object's lifetime.
void* FindPermanent(std::unordered_map<const void*, void*>& map, const void* handle) {
  std::lock_guard<std::mutex> lock(PermanentMutex());
  auto it = map.find(handle);
  return it == map.end() ? nullptr : it->second;
}

// Temporary wrappers for handles nobody owns; they never delete the handle.
struct TempMaps {
  std::unordered_map<const void*, std::unique_ptr<CGdiObject>> gdi;
  std::unordered_map<const void*, std::unique_ptr<CDC>> dcs;
};
TempMaps& Temps() {
  // One set per thread, so no lock is needed, and a temporary must not be used after its thread
  // ends.
  thread_local TempMaps maps;
  return maps;
}

template <class T>
std::unique_ptr<CGdiObject> MakeTemp(HGDIOBJ handle) {
  auto object = std::make_unique<T>();
  object->m_hObject = handle;  // not Attach: temporaries are not permanent
  return object;
}

}  // namespace

// ---------------------------------------------------------------------------
CGdiObject::~CGdiObject() {
  // Temporary wrappers only borrow their handle.
  if (!temporary_) DeleteObject();
}

// A null handle gives FALSE, which is how the Create methods below report a failed GDI call. A
// handle already held is replaced, not deleted, so release it first with Detach or DeleteObject.
BOOL CGdiObject::Attach(HGDIOBJ object) {
  if (!object) return FALSE;
  m_hObject = object;
  AddPermanent(PermanentGdi(), object, this);
  return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ h = m_hObject;
  RemovePermanent(PermanentGdi(), h, this);
  m_hObject = nullptr;
  return h;
}

BOOL CGdiObject::DeleteObject() {
  if (!m_hObject) return FALSE;
  // Detach runs before the handle is freed; GDI may reuse the value, and a leftover entry would
  // tie the new object to this wrapper.
  return ::DeleteObject(Detach());
}

int CGdiObject::GetObject(int size, LPVOID buffer) const { return ::GetObjectW(m_hObject, size, buffer); }

BOOL CGdiObject::CreateStockObject(int index) {
  HGDIOBJ h = ::GetStockObject(index);
  if (!h) return FALSE;
  // Bypassing Attach keeps a handle shared by the whole process from being mapped to one wrapper.
  m_hObject = h;  // stock objects stay unowned
  return TRUE;
}

// Repeated calls on a thread give the same temporary until DeleteTempMap, so the pointer is for
// short use, not for keeping.
CGdiObject* CGdiObject::FromHandle(HGDIOBJ object) {
  if (!object) return nullptr;
  if (void* p = FindPermanent(PermanentGdi(), object)) return static_cast<CGdiObject*>(p);
  auto& temps = Temps().gdi;
  if (auto it = temps.find(object); it != temps.end()) return it->second.get();
  std::unique_ptr<CGdiObject> made;
  // The wrapper gets the class of the handle's real type, so a caller may cast the result to CPen,
  // CFont and so on.
  switch (::GetObjectType(object)) {
    case OBJ_PEN: made = MakeTemp<CPen>(object); break;
    case OBJ_BRUSH: made = MakeTemp<CBrush>(object); break;
    case OBJ_FONT: made = MakeTemp<CFont>(object); break;
    case OBJ_BITMAP: made = MakeTemp<CBitmap>(object); break;
    case OBJ_REGION: made = MakeTemp<CRgn>(object); break;
    default: made = MakeTemp<CGdiObject>(object); break;
  }
  // Without this mark the destructor would delete a handle that belongs to someone else.
  made->temporary_ = true;
  CGdiObject* raw = made.get();
  temps[object] = std::move(made);
  return raw;
}

void CGdiObject::DeleteTempMap() {
  // Moved into locals first, so the thread's maps are already detached from the wrappers when
  // these are destroyed at the end of the function. Pointers this thread got from FromHandle for
  // temporaries are invalid afterwards.
  auto gdi = std::move(Temps().gdi);
  auto dcs = std::move(Temps().dcs);
}

// ---------------------------------------------------------------------------
BOOL CPen::CreatePen(int style, int width, COLORREF color) { return Attach(::CreatePen(style, width, color)); }
BOOL CPen::CreatePenIndirect(const LOGPEN* pen) { return Attach(::CreatePenIndirect(pen)); }

BOOL CBrush::CreateSolidBrush(COLORREF color) { return Attach(::CreateSolidBrush(color)); }
BOOL CBrush::CreateHatchBrush(int hatch, COLORREF color) { return Attach(::CreateHatchBrush(hatch, color)); }
BOOL CBrush::CreateBrushIndirect(const LOGBRUSH* brush) { return Attach(::CreateBrushIndirect(brush)); }
BOOL CBrush::CreatePatternBrush(CBitmap* bitmap) {
  return bitmap ? Attach(::CreatePatternBrush(static_cast<HBITMAP>(*bitmap))) : FALSE;
}

BOOL CFont::CreateFontIndirect(const LOGFONTW* font) { return Attach(::CreateFontIndirectW(font)); }
BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                       BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                       BYTE quality, BYTE pitchAndFamily, LPCWSTR face) {
  return Attach(::CreateFontW(height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet,
                              outPrecision, clipPrecision, quality, pitchAndFamily, face));
}
BOOL CFont::CreatePointFont(int pointSize, LPCWSTR face, CDC* dc) {
  int dpi = dc && dc->m_hDC ? ::GetDeviceCaps(dc->m_hDC, LOGPIXELSY) : 96;
  LOGFONTW lf{};
  // pointSize is in tenths of a point and an inch has 72 points, hence 720. A size of 120 at 96
  // dpi gives 120 * 96 / 720 = 16, stored as -16; the minus sign asks for character height rather
  // than cell height.
  lf.lfHeight = -::MulDiv(pointSize, dpi, 720);
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  // Stops one short of the array, so the zeroed last element remains as terminator; longer names
  // are cut.
  if (face)
    for (int i = 0; i < LF_FACESIZE - 1 && face[i]; ++i) lf.lfFaceName[i] = face[i];
  return CreateFontIndirect(&lf);
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height) {
  return Attach(::CreateCompatibleBitmap(dc ? dc->m_hDC : nullptr, width, height));
}
BOOL CBitmap::CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  return Attach(::CreateBitmap(width, height, planes, bitsPerPixel, bits));
}
BOOL CBitmap::CreateBitmapIndirect(const BITMAP* bm) { return Attach(::CreateBitmapIndirect(bm)); }
// The size set by SetBitmapDimensionEx, 0 by 0 if none was set; not the size in pixels.
CSize CBitmap::GetBitmapDimension() const {
  SIZE s{0, 0};
  ::GetBitmapDimensionEx(static_cast<HBITMAP>(m_hObject), &s);
  return CSize(s);
}

BOOL CRgn::CreateRectRgn(int l, int t, int r, int b) { return Attach(::CreateRectRgn(l, t, r, b)); }
BOOL CRgn::CreateRectRgnIndirect(LPCRECT rect) { return Attach(::CreateRectRgnIndirect(rect)); }
BOOL CRgn::CreateEllipticRgn(int l, int t, int r, int b) { return Attach(::CreateEllipticRgn(l, t, r, b)); }
BOOL CRgn::CreateEllipticRgnIndirect(LPCRECT rect) { return Attach(::CreateEllipticRgnIndirect(rect)); }
BOOL CRgn::CreateRoundRectRgn(int l, int t, int r, int b, int w, int h) {
  return Attach(::CreateRoundRectRgn(l, t, r, b, w, h));
}
BOOL CRgn::CreatePolygonRgn(const POINT* points, int count, int mode) {
  return Attach(::CreatePolygonRgn(points, count, mode));
}
// This object must already hold a region, since GDI writes the result into it. Returns the kind of
// region, or ERROR.
int CRgn::CombineRgn(const CRgn* a, const CRgn* b, int mode) {
  return ::CombineRgn(static_cast<HRGN>(m_hObject), a ? static_cast<HRGN>(a->m_hObject) : nullptr,
                      b ? static_cast<HRGN>(b->m_hObject) : nullptr, mode);
}
// RGN_COPY reads only the first source, so the second may be null; the target must exist here too.
int CRgn::CopyRgn(const CRgn* src) { return CombineRgn(src, nullptr, RGN_COPY); }
BOOL CRgn::EqualRgn(const CRgn* other) const {
  return ::EqualRgn(static_cast<HRGN>(m_hObject), other ? static_cast<HRGN>(other->m_hObject) : nullptr);
}

// ---------------------------------------------------------------------------
CDC::~CDC() {
  if (temporary_) return;
  // Null for the window and paint DCs below, whose destructors have already detached. A DC that
  // was merely attached is dropped without being deleted.
  HDC h = Detach();
  if (owned_ && h) ::DeleteDC(h);
}

BOOL CDC::Attach(HDC hdc) {
  if (!hdc) return FALSE;
  m_hDC = hdc;
  m_hAttribDC = hdc;
  AddPermanent(PermanentDc(), hdc, this);
  return TRUE;
}

HDC CDC::Detach() {
  HDC h = m_hDC;
  RemovePermanent(PermanentDc(), h, this);
  m_hDC = nullptr;
  m_hAttribDC = nullptr;
  return h;
}

BOOL CDC::CreateCompatibleDC(CDC* dc) {
  HDC h = ::CreateCompatibleDC(dc ? dc->m_hDC : nullptr);
  if (!h) return FALSE;
  Attach(h);
  // Tells the destructor to call DeleteDC; Attach alone doesn't claim the DC.
  owned_ = true;
  return TRUE;
}

BOOL CDC::DeleteDC() {
  if (!m_hDC) return FALSE;
  // Cleared so that a DC attached to this object later isn't taken for an owned one.
  owned_ = false;
  return ::DeleteDC(Detach());
}

CDC* CDC::FromHandle(HDC hdc) {
  if (!hdc) return nullptr;
  if (void* p = FindPermanent(PermanentDc(), hdc)) return static_cast<CDC*>(p);
  auto& temps = Temps().dcs;
  if (auto it = temps.find(hdc); it != temps.end()) return it->second.get();
  auto dc = std::make_unique<CDC>();
  // Keeps the destructor from touching the borrowed DC when the temporary goes.
  dc->temporary_ = true;
  dc->m_hDC = hdc;
  dc->m_hAttribDC = hdc;
  CDC* raw = dc.get();
  temps[hdc] = std::move(dc);
  return raw;
}

CGdiObject* CDC::SelectObject(CGdiObject* object) {
  if (!object) return nullptr;
  // Returns the object selected before, for the caller to select back. It may be a temporary, so
  // restore it before DeleteTempMap runs. A failed selection gives null.
  return CGdiObject::FromHandle(::SelectObject(m_hDC, object->m_hObject));
}

// Sets the clip region. GDI works with a copy, so `rgn` may be changed or deleted afterwards.
int CDC::SelectObject(CRgn* rgn) {
  return rgn ? ::SelectClipRgn(m_hDC, static_cast<HRGN>(rgn->m_hObject)) : ERROR;
}

CGdiObject* CDC::SelectStockObject(int index) {
  HGDIOBJ stock = ::GetStockObject(index);
  return stock ? CGdiObject::FromHandle(::SelectObject(m_hDC, stock)) : nullptr;
}

// As in the origin methods that follow, the setter returns the former value, and the zeroed local
// gives (0, 0) if GDI writes none.
CPoint CDC::SetBrushOrg(int x, int y) {
  POINT old{0, 0};
  ::SetBrushOrgEx(m_hDC, x, y, &old);
  return CPoint(old);
}
CPoint CDC::SetViewportOrg(int x, int y) {
  POINT old{0, 0};
  ::SetViewportOrgEx(m_hDC, x, y, &old);
  return CPoint(old);
}
CPoint CDC::OffsetViewportOrg(int dx, int dy) {
  POINT old{0, 0};
  ::OffsetViewportOrgEx(m_hDC, dx, dy, &old);
  return CPoint(old);
}
CPoint CDC::GetViewportOrg() const {
  POINT p{0, 0};
  ::GetViewportOrgEx(m_hDC, &p);
  return CPoint(p);
}
CPoint CDC::SetWindowOrg(int x, int y) {
  POINT old{0, 0};
  ::SetWindowOrgEx(m_hDC, x, y, &old);
  return CPoint(old);
}
CPoint CDC::OffsetWindowOrg(int dx, int dy) {
  POINT old{0, 0};
  ::OffsetWindowOrgEx(m_hDC, dx, dy, &old);
  return CPoint(old);
}
CPoint CDC::GetWindowOrg() const {
  POINT p{0, 0};
  ::GetWindowOrgEx(m_hDC, &p);
  return CPoint(p);
}
CPoint CDC::MoveTo(int x, int y) {
  POINT old{0, 0};
  ::MoveToEx(m_hDC, x, y, &old);
  return CPoint(old);
}

// An opaque text call with no text fills the rectangle without needing a brush. It leaves `color`
// as the DC's background colour, so callers that draw opaque text afterwards must set their own.
void CDC::FillSolidRect(LPCRECT rect, COLORREF color) {
  if (!rect) return;
  ::SetBkColor(m_hDC, color);
  ::ExtTextOutW(m_hDC, 0, 0, ETO_OPAQUE, rect, nullptr, 0, nullptr);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color) {
  RECT r{x, y, x + cx, y + cy};
  FillSolidRect(&r, color);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight) {
  FillSolidRect(x, y, cx - 1, 1, topLeft);
  FillSolidRect(x, y, 1, cy - 1, topLeft);
  // The negative size gives a reversed rectangle just inside the edge. With x = 10 and cx = 100 it
  // runs from 110 back to 109 and covers column 109. The top line is cx - 1 long, so the top right
  // corner belongs to this edge.
  FillSolidRect(x + cx, y, -1, cy, bottomRight);
  FillSolidRect(x, y + cy, cx, -1, bottomRight);
}

void CDC::Draw3dRect(LPCRECT r, COLORREF topLeft, COLORREF bottomRight) {
  Draw3dRect(r->left, r->top, r->right - r->left, r->bottom - r->top, topLeft, bottomRight);
}

CSize CDC::GetTextExtent(LPCWSTR text, int count) const {
  SIZE s{0, 0};
  ::GetTextExtentPoint32W(m_hAttribDC ? m_hAttribDC : m_hDC, text, count, &s);
  return CSize(s);
}

// ---------------------------------------------------------------------------
CClientDC::CClientDC(HWND hwnd) : m_hWnd(hwnd) { Attach(::GetDC(hwnd)); }
CClientDC::~CClientDC() {
  // Detaching here leaves ~CDC with nothing to do; a DC from GetDC goes back through ReleaseDC,
  // not DeleteDC.
  HDC h = Detach();
  if (h) ::ReleaseDC(m_hWnd, h);
}

CWindowDC::CWindowDC(HWND hwnd) : m_hWnd(hwnd) { Attach(::GetWindowDC(hwnd)); }
CWindowDC::~CWindowDC() {
  HDC h = Detach();
  if (h) ::ReleaseDC(m_hWnd, h);
}

// Meant for WM_PAINT handling: BeginPaint fills m_ps and validates the update region, and the
// destructor needs the same m_ps for EndPaint.
CPaintDC::CPaintDC(HWND hwnd) : m_hWnd(hwnd) { Attach(::BeginPaint(hwnd, &m_ps)); }
CPaintDC::~CPaintDC() {
  // EndPaint gives the DC back, so ReleaseDC isn't called; it is skipped when BeginPaint gave no
  // DC.
  if (Detach()) ::EndPaint(m_hWnd, &m_ps);
}
