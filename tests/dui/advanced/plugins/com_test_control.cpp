/*
 * Provides a small COM control in a plug-in library that notes how its host treats it.
 * DllGetClassObject serves two class ids from one table, and the id decides whether the control
 * has its own window. The control passes most calls on to OleControlBase and writes what it saw
 * into one record shared by all controls of the library. A test reads that record through
 * ComTestControl_Record, and can also set fields in it that change the control's answers.
 */
#include "tests/dui/advanced/plugins/com_test_control.h"

#include "platform/com/class_factory.h"
#include "platform/com/ole_control.h"
#include "platform/user/user.h"

namespace {

// The counters add up over all controls, while the other noted values show the latest call from
// whichever control made it. Nothing here resets them.
comtest::Record g_record;

constexpr const char16_t* kWindowClass = u"ComTestControlWindow";

LRESULT TestWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client{};
    GetClientRect(hwnd, &client);
    // The windowed and windowless controls paint in different colours, so a capture shows which
    // way the content was drawn.
    HBRUSH brush = CreateSolidBrush(comtest::kWindowedColor);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Each added interface brings its own IUnknown, so AddRef and Release are forwarded to the base to
// keep a single count for the object.
class TestControl final : public platform::OleControlBase, public IPersistStreamInit, public IObjectWithSite {
 public:
  TestControl(REFCLSID clsid, bool windowless) : OleControlBase(clsid, windowless) {
    ++g_record.created;
    ++g_record.live;
  }
  ~TestControl() override {
    --g_record.live;
    // Releases a site the host never took back, and sets the record's objectSite to null.
    SetSite(nullptr);
  }

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (IsEqualIID(riid, IID_IPersist) || IsEqualIID(riid, IID_IPersistStreamInit))
      *ppv = static_cast<IPersistStreamInit*>(this);
    else if (IsEqualIID(riid, IID_IObjectWithSite))
      *ppv = static_cast<IObjectWithSite*>(this);
    else
      return OleControlBase::QueryInterface(riid, ppv);
    // Counts the reference for the two cases above only; the base answers for every other
    // interface itself.
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return OleControlBase::AddRef(); }
  ULONG Release() override { return OleControlBase::Release(); }

  HRESULT SetClientSite(IOleClientSite* site) override {
    g_record.clientSite = site;
    return OleControlBase::SetClientSite(site);
  }
  HRESULT SetHostNames(LPCOLESTR app, LPCOLESTR) override {
    size_t i = 0;
    // Stops one element early to leave room for the closing zero, so a longer name is cut. A null
    // name gives an empty text.
    for (; app != nullptr && app[i] != 0 && i + 1 < std::size(g_record.hostApp); ++i)
      g_record.hostApp[i] = static_cast<wchar_t>(app[i]);
    g_record.hostApp[i] = 0;
    return S_OK;
  }
  HRESULT DoVerb(LONG verb, LPMSG msg, IOleClientSite* site, LONG index, HWND parent, LPCRECT pos) override {
    // Noted before the base runs, so the rectangle is kept even if activation fails.
    if (pos != nullptr && verb == OLEIVERB_INPLACEACTIVATE) g_record.doVerbRect = *pos;
    const HRESULT hr = OleControlBase::DoVerb(verb, msg, site, index, parent, pos);
    // Read after the base call, because activation may be what creates the window.
    g_record.window = ControlWindow();
    return hr;
  }
  HRESULT SetObjectRects(LPCRECT pos, LPCRECT clip) override {
    if (pos != nullptr) g_record.objectRect = *pos;
    return OleControlBase::SetObjectRects(pos, clip);
  }

  // IPersistStreamInit
  HRESULT GetClassID(CLSID* clsid) override { return GetUserClassID(clsid); }
  HRESULT IsDirty() override { return S_FALSE; }
  HRESULT Load(LPSTREAM) override { return E_NOTIMPL; }
  HRESULT Save(LPSTREAM, BOOL) override { return E_NOTIMPL; }
  HRESULT GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
  HRESULT InitNew() override {
    // Counted even when the record asks for a failure.
    ++g_record.initNew;
    return g_record.failInitNew ? E_FAIL : S_OK;
  }

  // IObjectWithSite
  HRESULT SetSite(IUnknown* site) override {
    // The new site is referenced before the old one is released, so setting the same site again
    // cannot destroy it in between.
    if (site != nullptr) site->AddRef();
    if (site_ != nullptr) site_->Release();
    site_ = site;
    g_record.objectSite = site;
    return S_OK;
  }
  HRESULT GetSite(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    return site_ != nullptr ? site_->QueryInterface(riid, ppv) : E_FAIL;
  }

 protected:
  HWND CreateControlWindow(HWND parent) override {
    // Registered each time: the tests' window stage may drop classes.
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = TestWindowProc;
    wc.lpszClassName = kWindowClass;
    RegisterClassExW(&wc);
    // The window starts at 0 x 0 and shows nothing until it is given a size.
    return CreateWindowExW(0, kWindowClass, u"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent, nullptr, nullptr,
                           nullptr);
  }
  void DrawContent(HDC dc, const RECT& bounds) override {
    ++g_record.draws;
    HBRUSH brush = CreateSolidBrush(comtest::kWindowlessColor);
    FillRect(dc, &bounds, brush);
    DeleteObject(brush);
  }
  // The extra bits are read at each call, so a test can change them while the control lives.
  DWORD MiscStatus() const override { return OleControlBase::MiscStatus() | g_record.extraMiscStatus; }

 private:
  IUnknown* site_ = nullptr;
};

HRESULT MakeTestControl(REFCLSID clsid, IUnknown** object) {
  // The cast in the next line goes through IOleObject because a direct one to IUnknown would be
  // ambiguous.
  auto* control = new TestControl(clsid, IsEqualCLSID(clsid, comtest::kWindowlessClass));
  *object = static_cast<IOleObject*>(control);
  return S_OK;
}

const platform::ComClassEntry kClasses[] = {
    {comtest::kWindowedClass, &MakeTestControl},
    {comtest::kWindowlessClass, &MakeTestControl},
};

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid,
                                                                             LPVOID* ppv) {
  return platform::GetClassObject(kClasses, rclsid, riid, ppv);
}

// Hands out the live record, not a copy; the pointer is good only while the library stays loaded.
extern "C" __attribute__((visibility("default"))) comtest::Record* ComTestControl_Record() { return &g_record; }
