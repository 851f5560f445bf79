// The "activex" host on real dialogs with the tests' own COM control module:
// when creation runs, the windowed path (its child windows follow the
// layout), the windowless path (drawn through the control), the site's
// answers, refused modules and class ids, and "flash" making no control.
#include "dui/advanced/activex_control.h"

#include <filesystem>

#include "dui/advanced/activex_site.h"
#include "dui/advanced/activex_window.h"
#include "dui/advanced/player_controls.h"
#include "platform/base/module.h"
#include "platform/com/com_testing.h"
#include "tests/dui/advanced/advanced_support.h"
#include "tests/dui/advanced/plugins/com_test_control.h"
#include "tests/dui/core/support/skin_support.h"

namespace {

using namespace advtest;
namespace fs = std::filesystem;

// The `/proc/self/exe` link names the running test binary, so the built modules are found beside
// it whatever the current directory is.
fs::path BinFolder() { return fs::read_symlink("/proc/self/exe").parent_path(); }

// The result starts with a space so that pieces can be joined straight after an element name or
// another attribute. The value is not escaped: a quote or ampersand in it would break the markup.
std::string Attr(const char* name, const std::u16string& value) {
  return std::string(" ") + name + "=\"" + platform::Utf16ToUtf8(value) + "\"";
}

// Every test starts with a new program folder, the control module loaded and its record zeroed.
// The hosted objects report into that record, so tests check both sides: what the host says and
// what the control saw.
class ActiveXHost : public ::testing::Test {
 protected:
  void SetUp() override {
    // The markup names modules without a path, so they must lie in the program folder before
    // anything loads them. `copy_file` without options fails on an existing target, which is why
    // the folder has to be new for each test.
    for (const char* module : {"libcom_test_control.so", "libsample_module.so"})
      fs::copy_file(BinFolder() / module, fs::path(env_.Folder().LinuxPath()) / module);
    HMODULE module = LoadLibraryW(u"com_test_control.dll");
    ASSERT_NE(module, nullptr);
    // The module exports a function that returns its record, and the test writes to and reads from
    // the control through this pointer. Resetting it here means that counts such as `created`
    // start at zero in each test.
    record_ = reinterpret_cast<comtest::RecordFunc>(GetProcAddress(module, comtest::kRecordExport))();
    *record_ = comtest::Record{};
    module_ = module;
  }
  void TearDown() override {
    // The order matters. Destroying the dialog releases its controls, and only then can the live
    // count be zero. The module is unloaded last, because the objects' code and the record read
    // here come from it.
    dialog_.reset();
    EXPECT_EQ(record_->live, 0) << "every hosted object is freed with its control";
    platform::testing::ClearComClassesForTests();
    FreeLibrary(module_);
  }

  // The new dialog is built before the assignment destroys the old one, so a test that reopens
  // with clean counts resets `dialog_` first. A failed assertion leaves only this helper, not the
  // calling test. Pumping lets the first layout run before the caller looks.
  void Open(const std::string& body) {
    dialog_ = MakeBodyDialog(body, 400, 300);
    ASSERT_NE(dialog_, nullptr);
    t::PumpUntilIdle();
  }
  // The dialog owns the control, so the pointer must not be used after the next `Open` or a reset
  // of `dialog_`.
  CDuiActiveX* Host(const char16_t* name = u"ax") { return ControlAs<CDuiActiveX>(*dialog_, name); }

  // Declared first and therefore destroyed last: the dialog must not outlive the environment it
  // was made in.
  AdvancedEnvironment env_;
  std::unique_ptr<CDlgBase> dialog_;
  comtest::Record* record_ = nullptr;
  HMODULE module_ = nullptr;
};

constexpr const char* kModule = " modulename=\"com_test_control.dll\"";

TEST_F(ActiveXHost, CreationRunsOnClsidOnDelayCreateOrAtTheFirstLayout) {
  // "clsid" without "delaycreate" creates while loading: before any layout,
  // so the verb carries an empty rectangle; with "delaycreate" the first
  // layout creates it, with the control rectangle.
  Open(std::string("<activex name=\"ax\" pos=\"10,20,110,80\"") + kModule + Attr("clsid", comtest::kWindowedText) +
       "/><activex name=\"late\" pos=\"120,20,220,80\" delaycreate=\"true\"" + kModule +
       Attr("clsid", comtest::kWindowedText) + "/>");
  // One object comes from loading and one from the layout that `Open` pumps.
  EXPECT_EQ(record_->created, 2);
  EXPECT_TRUE(Host(u"late")->IsCreated());
  // The record keeps one rectangle, that of the latest verb. The delayed control is created last,
  // so this is its rectangle and not the empty one of the first control.
  const CRect verbRect(record_->doVerbRect);
  EXPECT_EQ(verbRect, CRect(120, 20, 220, 80)) << verbRect.left << "," << verbRect.top << "," << verbRect.right
                                               << "," << verbRect.bottom;
  EXPECT_NE(Host()->GetOleObject(), nullptr);
  EXPECT_STREQ(record_->hostApp, L"UIActiveX");

  // Made in code: "delaycreate" turning false creates it at once.
  auto owned = std::make_unique<CDuiActiveX>(dialog_->m_hWnd, dialog_.get());
  // `owned` keeps the control and frees it when the test body ends, before `TearDown` counts the
  // live objects.
  CDuiActiveX* byCode = owned.get();
  byCode->SetAttribute(u"modulename", u"com_test_control.dll", FALSE);
  byCode->SetAttribute(u"delaycreate", u"true", FALSE);
  // With the delay already switched on, setting the class id creates nothing. Set before
  // `delaycreate`, it would create the control at once, and the next check would fail.
  byCode->SetAttribute(u"clsid", comtest::kWindowedText, FALSE);
  EXPECT_FALSE(byCode->IsCreated());
  EXPECT_EQ(byCode->SetAttribute(u"delaycreate", u"false", FALSE), 0);
  EXPECT_TRUE(byCode->IsCreated());
  EXPECT_EQ(record_->created, 3);
  EXPECT_EQ(byCode->SetAttribute(u"delaycreate", u"", FALSE), E_FAIL);
}

TEST_F(ActiveXHost, AFailedCreationIsLoggedOnceAndNotRetriedByLaterLayouts) {
  duitest::CapturedLog log(env_.Folder());
  Open("<activex name=\"ax\" pos=\"10,20,110,80\" clsid=\"{11111111-2222-3333-4444-555555555555}\"/>");
  CDuiActiveX* host = Host();
  // `IsCreated` tells that creation was attempted, not that it succeeded. This state is what keeps
  // later layouts from trying again, so an object must be checked for through `GetOleObject`.
  EXPECT_TRUE(host->IsCreated());
  EXPECT_EQ(host->GetOleObject(), nullptr);
  // Two different rectangles, so that each call is a real change of layout and a chance for a
  // second attempt.
  host->SetRect(CRect(0, 0, 50, 50));
  host->SetRect(CRect(0, 0, 60, 60));
  const std::string text = log.Text();
  const std::string line = "CoCreateInstance {11111111-2222-3333-4444-555555555555} failed";
  ASSERT_NE(text.find(line), std::string::npos) << text;
  // The search resumes one character after the first hit, so finding nothing means the line was
  // logged exactly once.
  EXPECT_EQ(text.find(line, text.find(line) + 1), std::string::npos) << "tried once";
}

TEST_F(ActiveXHost, ClassIdsFromProgIdsAndRegistryTextAndRefusedModules) {
  // The registration ties the ProgID to both the class id and the module, which is why the
  // "progid" case can do without `modulename`. It stays in force for all the cases until
  // `TearDown` clears it.
  platform::testing::AddComClassForTests(comtest::kWindowlessClass, u"DuiTest.Windowless", u"com_test_control.dll");
  // A full path to a folder beside the binary's own, and so not below the program folder that the
  // environment set up.
  const std::u16string outside = platform::ToWindowsPath(
      (BinFolder().parent_path() / "outside_program_folder" / "libcom_sample_module.so").string());
  struct Case {
    const char* name;
    std::string attributes;
    bool object;          // an object is hosted
    const char* logged;   // part of a log line, or null
  };
  const Case cases[] = {
      {"progid", " clsid=\"DuiTest.Windowless\"", true, nullptr},
      {"braced", Attr("clsid", comtest::kWindowlessText) + kModule, true, nullptr},
      {"unknownprogid", " clsid=\"No.Such.Control\"", false, nullptr},
      {"malformed", " clsid=\"{7C0E5A10-2B4D\"", false, nullptr},
      {"noentry", " modulename=\"sample_module.dll\" clsid=\"{11111111-2222-3333-4444-555555555556}\"", false,
       "has no DllGetClassObject"},
      {"outside", Attr("modulename", outside) + " clsid=\"{11111111-2222-3333-4444-555555555557}\"", false,
       "cannot be loaded"},
  };
  for (const Case& c : cases) {
    // Each case logs to a file of its own name, so a message from an earlier case cannot satisfy a
    // later one.
    duitest::CapturedLog log(env_.Folder(), std::string(c.name) + ".log");
    Open(std::string("<activex name=\"ax\" pos=\"10,20,110,80\"") + c.attributes + "/>");
    EXPECT_EQ(Host()->GetOleObject() != nullptr, c.object) << c.name;
    if (c.logged) {
      EXPECT_NE(log.Text().find(c.logged), std::string::npos) << c.name << ": " << log.Text();
    }
    // The dialog goes while this case's log still exists, and no control of this case is left when
    // the next one opens.
    dialog_.reset();
  }
  // An unknown ProgID leaves the class id unchanged: nothing to create.
  Open("<activex name=\"ax\" pos=\"10,20,110,80\" clsid=\"No.Such.Control\"/>");
  EXPECT_TRUE(IsEqualCLSID(Host()->GetClsid(), CLSID_NULL));
}

TEST_F(ActiveXHost, AWindowedControlLivesInAnActiveXWndThatFollowsTheLayout) {
  Open(std::string("<activex name=\"ax\" pos=\"10,20,110,80\"") + kModule + Attr("clsid", comtest::kWindowedText) +
       "/>");
  CDuiActiveX* host = Host();
  CActiveXCtrl* site = host->GetSite();
  ASSERT_NE(site, nullptr);
  EXPECT_FALSE(site->IsWindowless());
  EXPECT_TRUE(site->IsInPlaceActive());
  HWND child = FindWindowExW(dialog_->m_hWnd, nullptr, u"ActiveXWnd", nullptr);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(host->GetHostWnd(), child);
  // Masking and comparing with the same value demands that all of these style bits are set and
  // ignores the others.
  EXPECT_EQ(GetWindowLongW(child, GWL_STYLE) & 0x56000000, 0x56000000);
  auto placed = [&](HWND hwnd) {
    t::WindowState state;
    t::GetWindowState(hwnd, state);
    return CRect(state.window);
  };
  const CRect dialogOrigin = placed(dialog_->m_hWnd);
  // Window positions come in screen coordinates, while layouts are in the dialog's client area.
  // Subtracting the screen position of the client origin makes them comparable: with the origin at
  // 50,60, a window at 60,80 is at 10,20.
  auto clientRect = [&](HWND hwnd) {
    CRect r = placed(hwnd);
    POINT origin{0, 0};
    ::ClientToScreen(dialog_->m_hWnd, &origin);
    r.OffsetRect(-origin.x, -origin.y);
    return r;
  };
  (void)dialogOrigin;
  EXPECT_EQ(clientRect(child), CRect(10, 20, 110, 80));
  ASSERT_NE(record_->window, nullptr);
  EXPECT_EQ(GetParent(record_->window), child);
  EXPECT_EQ(clientRect(record_->window), CRect(10, 20, 110, 80));
  EXPECT_EQ(CRect(record_->objectRect), CRect(0, 0, 100, 60));  // moved to 0,0 inside its window

  host->SetRect(CRect(30, 40, 230, 140));
  t::PumpUntilIdle();
  EXPECT_EQ(clientRect(child), CRect(30, 40, 230, 140));
  EXPECT_EQ(clientRect(record_->window), CRect(30, 40, 230, 140));
  // The new rectangle is 200 by 100, so this is its centre. Column 100 lies just outside the old
  // width of 100, so the colour shows that the control painted at its new size.
  EXPECT_EQ(t::SurfacePixel(record_->window, 100, 50), 0xFF00C800u);

  // Focus on the child window UI-activates the control once.
  SendMessageW(child, WM_KILLFOCUS, 0, 0);
  // Focus is taken away first, so that the `WM_SETFOCUS` below is a real change and not a state
  // left over from activation.
  EXPECT_FALSE(site->IsFocused());
  SendMessageW(child, WM_SETFOCUS, 0, 0);
  EXPECT_TRUE(site->IsFocused());
  EXPECT_TRUE(site->IsUIActivated());

  host->SetControlWndVisible(FALSE);
  EXPECT_FALSE(IsWindowVisible(child));
  host->SetControlWndVisible(TRUE);
  EXPECT_TRUE(IsWindowVisible(child));
}

TEST_F(ActiveXHost, AWindowlessControlDrawsOnlyThroughTheControl) {
  Open(std::string("<activex name=\"ax\" pos=\"10,20,110,80\"") + kModule +
       Attr("clsid", comtest::kWindowlessText) + "/>");
  CDuiActiveX* host = Host();
  CActiveXCtrl* site = host->GetSite();
  ASSERT_NE(site, nullptr);
  EXPECT_TRUE(site->IsWindowless());
  EXPECT_EQ(FindWindowExW(dialog_->m_hWnd, nullptr, u"ActiveXWnd", nullptr), nullptr);
  // With no window of its own, the control is hosted directly by the dialog window.
  EXPECT_EQ(host->GetHostWnd(), dialog_->m_hWnd);
  RepaintAll(*dialog_);
  EXPECT_GT(record_->draws, 0);
  // Point 60,50 is the centre of the control's rectangle and carries the control's colour. Point
  // 5,5 lies outside it and must keep the dialog's background, so the drawing stayed inside its
  // area.
  EXPECT_EQ(t::SurfacePixel(dialog_->m_hWnd, 60, 50), 0xFF0000C8u);
  EXPECT_EQ(t::SurfacePixel(dialog_->m_hWnd, 5, 5), Argb(kDialogBack));
  // Hiding a windowless control never hides the dialog it paints into.
  host->SetControlWndVisible(FALSE);
  EXPECT_TRUE(IsWindowVisible(dialog_->m_hWnd));
}

TEST_F(ActiveXHost, TheSiteAnswersForItsOwner) {
  Open(std::string("<activex name=\"ax\" pos=\"10,20,110,80\" show-contextmenu=\"false\" show-scroll=\"0\"") +
       kModule + Attr("clsid", comtest::kWindowlessText) + "/>");
  CDuiActiveX* host = Host();
  CActiveXCtrl* site = host->GetSite();
  ASSERT_NE(site, nullptr);
  // The site inherits several interfaces, each with its own address inside the object. The casts
  // pick the exact one expected; a direct cast to `IUnknown` would be ambiguous, hence the way
  // through `IOleClientSite` below.
  EXPECT_EQ(record_->clientSite, static_cast<IOleClientSite*>(site));
  EXPECT_EQ(record_->objectSite, static_cast<IUnknown*>(static_cast<IOleClientSite*>(site)));

  // QueryInterface: which table answers each interface.
  struct Answer {
    const IID* iid;
    void* expected;
  };
  const Answer answers[] = {
      {&IID_IUnknown, static_cast<IOleInPlaceSiteWindowless*>(site)},
      {&IID_IOleWindow, static_cast<IOleInPlaceSiteWindowless*>(site)},
      {&IID_IOleInPlaceSite, static_cast<IOleInPlaceSiteWindowless*>(site)},
      {&IID_IOleInPlaceSiteEx, static_cast<IOleInPlaceSiteWindowless*>(site)},
      {&IID_IOleInPlaceSiteWindowless, static_cast<IOleInPlaceSiteWindowless*>(site)},
      {&IID_IOleClientSite, static_cast<IOleClientSite*>(site)},
      {&IID_IOleControlSite, static_cast<IOleControlSite*>(site)},
      {&IID_IObjectWithSite, static_cast<IObjectWithSite*>(site)},
      {&IID_IOleContainer, static_cast<IOleContainer*>(site)},
      {&IID_IDocHostUIHandler, static_cast<IDocHostUIHandler*>(site)},
      {&IID_IDispatch, nullptr},
      {&IID_IOleObject, nullptr},
  };
  for (const Answer& a : answers) {
    // Starting from a non-null value proves that a refused interface sets the out-pointer to null
    // instead of leaving it alone.
    void* got = reinterpret_cast<void*>(1);
    EXPECT_EQ(site->QueryInterface(*a.iid, &got), a.expected ? S_OK : E_NOINTERFACE);
    EXPECT_EQ(got, a.expected);
    // A successful query adds a reference. Without this release the site would outlive its control
    // and the live count at the end would not reach zero.
    if (got) static_cast<IUnknown*>(got)->Release();
  }

  // Host flags and the context menu follow the control's attributes.
  DOCHOSTUIINFO info{sizeof(DOCHOSTUIINFO), 0, 7, nullptr, nullptr};
  EXPECT_EQ(site->GetHostInfo(&info), S_OK);
  // `SCROLL_NO` comes from `show-scroll="0"` in the markup.
  EXPECT_EQ(info.dwFlags, DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO);
  // The field was filled with 7 beforehand, so the default found here was written by the site.
  EXPECT_EQ(info.dwDoubleClick, DOCHOSTUIDBLCLK_DEFAULT);
  // `S_OK` tells the browser that the host dealt with the menu, so none appears; `S_FALSE` lets it
  // show its own. The attribute is changed on the live control and takes effect without creating
  // it again.
  EXPECT_EQ(site->ShowContextMenu(CONTEXT_MENU_DEFAULT, nullptr, nullptr, nullptr), S_OK);  // none shown
  host->SetAttribute(u"show-contextmenu", u"true", FALSE);
  EXPECT_EQ(site->ShowContextMenu(CONTEXT_MENU_DEFAULT, nullptr, nullptr, nullptr), S_FALSE);

  // Window context: every out-pointer is checked, the frame is the dialog.
  IOleInPlaceFrame* frame = nullptr;
  IOleInPlaceUIWindow* document = reinterpret_cast<IOleInPlaceUIWindow*>(1);
  RECT pos{}, clip{};
  OLEINPLACEFRAMEINFO frameInfo{};
  // One missing out-pointer fails the whole call, yet the others are still cleared, as the check
  // of `document` shows.
  EXPECT_EQ(site->GetWindowContext(&frame, &document, &pos, &clip, nullptr), E_POINTER);
  EXPECT_EQ(document, nullptr);
  ASSERT_EQ(site->GetWindowContext(&frame, &document, &pos, &clip, &frameInfo), S_OK);
  EXPECT_EQ(CRect(pos), CRect(10, 20, 110, 80));
  EXPECT_EQ(frameInfo.hwndFrame, dialog_->m_hWnd);
  EXPECT_EQ(frameInfo.cAccelEntries, 1u);
  // With a null buffer this function copies nothing and returns the number of entries, which must
  // agree with `cAccelEntries`.
  EXPECT_EQ(CopyAcceleratorTableW(frameInfo.haccel, nullptr, 0), 1);
  HWND frameWindow = nullptr;
  EXPECT_EQ(frame->GetWindow(&frameWindow), S_OK);
  EXPECT_EQ(frameWindow, dialog_->m_hWnd);
  EXPECT_EQ(frame->RequestBorderSpace(nullptr), INPLACE_E_NOTOOLSPACE);
  frame->Release();

  // The container enumerates its one object once.
  IEnumUnknown* objects = nullptr;
  ASSERT_EQ(site->EnumObjects(OLECONTF_EMBEDDINGS, &objects), S_OK);
  IUnknown* first = nullptr;
  ULONG fetched = 0;
  EXPECT_EQ(objects->Next(1, &first, &fetched), S_OK);
  EXPECT_EQ(fetched, 1u);
  EXPECT_EQ(first, static_cast<IUnknown*>(host->GetOleObject()));
  first->Release();
  // At the end of the list the out-pointer is cleared too. Otherwise `first` would still hold the
  // address released just above.
  EXPECT_EQ(objects->Next(1, &first, &fetched), S_FALSE);
  EXPECT_EQ(first, nullptr);
  objects->Release();

  // The page's external object: any name, any call, no type information.
  IDispatch* external = nullptr;
  ASSERT_EQ(site->GetExternal(&external), S_OK);
  UINT typeCount = 9;
  EXPECT_EQ(external->GetTypeInfoCount(&typeCount), S_OK);
  EXPECT_EQ(typeCount, 0u);
  ITypeInfo* typeInfo = reinterpret_cast<ITypeInfo*>(1);
  EXPECT_EQ(external->GetTypeInfo(0, 0, &typeInfo), E_NOTIMPL);
  EXPECT_EQ(typeInfo, nullptr);
  OLECHAR name[] = u"openTrade";
  LPOLESTR names[] = {name};
  DISPID id = 0;
  EXPECT_EQ(external->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
  EXPECT_EQ(id, 1);
  EXPECT_EQ(external->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr), S_OK);
  external->Release();

  IMoniker* moniker = reinterpret_cast<IMoniker*>(1);
  EXPECT_EQ(site->GetMoniker(0, 0, &moniker), E_NOTIMPL);
  EXPECT_EQ(moniker, nullptr);

  // While the control is hidden the visible-only methods do nothing.
  HWND window = nullptr;
  EXPECT_EQ(site->GetWindow(&window), S_OK);
  EXPECT_EQ(window, dialog_->m_hWnd);
  host->SetVisible(FALSE);
  EXPECT_EQ(site->GetWindow(&window), S_FALSE);
  EXPECT_EQ(site->SetFocus(TRUE), S_FALSE);
  EXPECT_FALSE(site->IsFocused());
  host->SetVisible(TRUE);
  EXPECT_EQ(site->SetFocus(TRUE), S_OK);
  EXPECT_EQ(site->GetFocus(), S_OK);

  // Without an owner: the site keeps answering, but takes no action.
  site->AddRef();
  // The extra reference taken just before lets the site outlive its control, so that its answers
  // without an owner can be tested. It has to be given back below, or the object would stay alive.
  host->ReleaseControl();
  EXPECT_EQ(site->GetWindow(&window), E_UNEXPECTED);
  EXPECT_EQ(site->OnInPlaceActivateEx(nullptr, ACTIVATE_WINDOWLESS), E_UNEXPECTED);
  EXPECT_EQ(site->ShowContextMenu(0, nullptr, nullptr, nullptr), E_NOTIMPL);
  EXPECT_EQ(site->EnumObjects(0, &objects), E_UNEXPECTED);
  EXPECT_EQ(objects, nullptr);
  site->Release();  // the last reference: the view object goes with it
  EXPECT_EQ(record_->live, 0);
}

TEST_F(ActiveXHost, AFailedInitNewLeavesTheControlEmpty) {
  // Creation runs inside `Open`, so the control's behaviour has to be set before it.
  record_->failInitNew = true;
  Open(std::string("<activex name=\"ax\" pos=\"10,20,110,80\"") + kModule + Attr("clsid", comtest::kWindowedText) +
       "/>");
  EXPECT_EQ(record_->initNew, 1);
  EXPECT_EQ(record_->window, nullptr);
  EXPECT_EQ(FindWindowExW(dialog_->m_hWnd, nullptr, u"ActiveXWnd", nullptr), nullptr);
}

TEST_F(ActiveXHost, AControlInvisibleAtRunTimeIsNotActivated) {
  record_->extraMiscStatus = OLEMISC_INVISIBLEATRUNTIME;
  Open(std::string("<activex name=\"ax\" pos=\"10,20,110,80\"") + kModule + Attr("clsid", comtest::kWindowedText) +
       "/>");
  ASSERT_NE(Host()->GetOleObject(), nullptr);
  EXPECT_FALSE(Host()->GetSite()->IsInPlaceActive());
  EXPECT_EQ(record_->window, nullptr);
  // The control is still given its site, although it is never activated and makes no window.
  EXPECT_EQ(record_->objectSite, static_cast<IUnknown*>(static_cast<IOleClientSite*>(Host()->GetSite())));
}

TEST_F(ActiveXHost, FlashYieldsNoControl) {
  EXPECT_FALSE(IsFlashPlayerInstalled());
  Open("<flash name=\"movie\" pos=\"10,10,100,100\" url=\"intro.swf\"/>");
  EXPECT_EQ(dialog_->GetControl(u"movie"), nullptr);
  // Asking the factory directly gives null as well, so the missing control is not a matter of how
  // the dialog reads its markup.
  EXPECT_EQ(env_.Dui().CreateControlByName(u"flash", dialog_->m_hWnd, dialog_.get()), nullptr);
}

// A plain test with its own environment: it needs a resource entry for the `skin:` name and no
// control module.
TEST(ActiveXMediaPath, SkinNamesAndRelativeFilesResolveBelowTheProgramFolder) {
  AdvancedEnvironment env("<res type=\"img\" name=\"intro\" file=\"media\\intro.wav\"/>");
  auto dialog = MakeBodyDialog("<activex name=\"ax\" pos=\"0,0,10,10\"/>");
  CDuiActiveX* host = ControlAs<CDuiActiveX>(*dialog, u"ax");
  ASSERT_NE(host, nullptr);
  const std::u16string folder = env.Folder().WindowsPath();
  struct Case {
    const char16_t* url;
    std::u16string expected;
  };
  // An unknown `skin:` name gives an empty path. A bare file name gets the program folder in
  // front, while full paths, web addresses and a word without an extension come back unchanged.
  const Case cases[] = {
      {u"skin:intro", folder + u"media\\intro.wav"},
      {u"skin:nothing", u""},
      {u"clip.wav", folder + u"clip.wav"},
      {u"C:\\media\\clip.wav", u"C:\\media\\clip.wav"},
      {u"http://example.com/clip.wav", u"http://example.com/clip.wav"},
      {u"stream", u"stream"},
      {u"", u""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(std::u16string(host->ResolveMediaPath(c.url).GetString()), c.expected) << platform::Utf16ToUtf8(c.url);
}

}  // namespace
