// "webbrowser" without the web engine (its module is not in the program
// folder, or there is no display): the "file://" navigation rules, Navigate
// without a browser, the browser events with and without "invoke" through
// the site's event sink, and FileDownload always cancelled.
#include "dui/advanced/web_browser_ctrl.h"

#include <cstdlib>

#include "dui/advanced/html_view_ctrl.h"
#include "dui/advanced/web_controls.h"
#include "platform/com/web_browser.h"
#include "tests/dui/advanced/advanced_support.h"
#include "tests/dui/advanced/web_support.h"

namespace {

using namespace advtest;

// Fixture for the control with no browser behind it. Some tests look at the control alone; the
// event tests act as the browser themselves, calling Invoke on the sink obtained from the
// control's site. The fixture has no TearDown, so a test that opened the sink gives back both raw
// references itself, the sink before the site.
class WebBrowserControl : public ::testing::Test {
 protected:
  // Pumps the queue before looking the control up, so pending layout work, which creates the
  // control, is done when a test sees it. Returns null when the dialog or the control is not
  // there; callers assert on that.
  CDuiWebBrowserCtrl* Open(const std::string& attributes = "") {
    dialog_ = MakeBodyDialog("<webbrowser name=\"wb\" pos=\"10,10,210,160\"" + attributes + "/>", 300, 200);
    t::PumpUntilIdle();
    return dialog_ ? ControlAs<CDuiWebBrowserCtrl>(*dialog_, u"wb") : nullptr;
  }
  // Opens the control and makes its site (owned by the control) and the
  // site's event sink as the browser reaches it; no messages so far.
  void OpenWithSink(const std::string& attributes = "") {
    // The assertions here only leave this helper, not the calling test, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to avoid going on with a null sink.
    CDuiWebBrowserCtrl* browser = Open(attributes);
    ASSERT_NE(browser, nullptr);
    site_ = browser->CreateSite();
    site_->SetOwner(browser);
    ASSERT_EQ(site_->QueryInterface(DIID_DWebBrowserEvents2, reinterpret_cast<void**>(&sink_)), S_OK);
    ASSERT_NE(sink_, nullptr);
    // Drops what opening the dialog recorded, so that Messages()[0] is the first event a test
    // fires.
    Messages().clear();
  }

  // Declared before the dialog, so it is destroyed after it: the dialog still has its environment
  // while it closes.
  AdvancedEnvironment env_;
  std::unique_ptr<CDlgBase> dialog_;
  CActiveXCtrl* site_ = nullptr;
  IDispatch* sink_ = nullptr;
};

TEST_F(WebBrowserControl, FileUrlsNavigateBelowTheProgramFolderOrToTheirDrive) {
  const std::u16string folder = env_.Folder().WindowsPath();
  struct Case {
    const char16_t* url;
    std::u16string expected;
  };
  const Case cases[] = {
      {u"file://xml\\page.htm", folder + u"xml\\page.htm"},
      {u"file://C:\\x.htm", u"C:\\x.htm"},
      {u"file://", folder},
      {u"http://example.com/page.htm", u"http://example.com/page.htm"},
      {u"http://example.com/file://x.htm", u"http://example.com/file://x.htm"},
      {u"FILE://xml\\page.htm", u"FILE://xml\\page.htm"},
      {u"xml\\page.htm", u"xml\\page.htm"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(std::u16string(WebBrowserNavigationUrl(c.url).GetString()), c.expected) << platform::Utf16ToUtf8(c.url);
}

// Being created and having a browser are separate states: the first layout marks the control
// created even though no object could be made, and Navigate then reports -1 instead of failing in
// some other way.
TEST_F(WebBrowserControl, WithoutABrowserNavigateReturnsMinusOneAndTheControlStaysEmpty) {
  CDuiWebBrowserCtrl* browser = Open(" url=\"file://xml\\page.htm\"");
  ASSERT_NE(browser, nullptr);
  EXPECT_TRUE(browser->IsCreated()) << "created at its first layout";
  EXPECT_EQ(browser->GetOleObject(), nullptr);
  EXPECT_EQ(browser->GetHostWnd(), nullptr);
  EXPECT_EQ(browser->Navigate(u"http://example.com/"), -1);
  CLSID expected{};
  ASSERT_EQ(CLSIDFromString(u"{8856F961-340A-11D0-A96B-00C04FD705A2}", &expected), S_OK);
  EXPECT_TRUE(IsEqualCLSID(browser->GetClsid(), expected));
}

TEST_F(WebBrowserControl, NamesWordsAndAttributes) {
  CDuiWebBrowserCtrl* browser = Open(" duimsg=\"invoke|mousemove\"");
  ASSERT_NE(browser, nullptr);
  EXPECT_TRUE(browser->IsInvoke());
  EXPECT_EQ(CString(browser->GetClassName()), u"webbrowser");
  // A control answers to its own name and to those of its bases; the match is case-sensitive, as
  // "WebBrowser" below shows.
  for (const char16_t* name : {u"webbrowser", u"activex", u"control"}) EXPECT_TRUE(browser->MatchClassName(name));
  for (const char16_t* name : {u"mediaplayer", u"flash", u"WebBrowser"}) EXPECT_FALSE(browser->MatchClassName(name));
  // Event words must match whole: "invoked" is refused although it begins with "invoke".
  EXPECT_FALSE(browser->AddDuiMsgEvent(u"invoked"));
  EXPECT_EQ(browser->SetAttribute(u"no-such-attribute", u"1", FALSE), E_FAIL);
  EXPECT_EQ(browser->SetAttribute(u"clsid", u"", FALSE), E_FAIL);
  EXPECT_EQ(browser->SetAttribute(u"show-scroll", u"false", FALSE), 1);
  EXPECT_FALSE(browser->IsShowScroll());
  // Whatever "clsid" says, the browser's class is used.
  EXPECT_EQ(browser->SetAttribute(u"clsid", u"WMPlayer.OCX", FALSE), 0);
  // Creating again after "clsid" was changed is what shows that the attribute has no say in the
  // class.
  browser->CreateControl();
  EXPECT_EQ(browser->GetClsid().Data1, 0x8856F961u);
}

// DISPPARAMS of an event whose last argument is a cancel flag.
struct CancelEvent {
  // The flag lives in the struct and args[0] points at it, as params points at args. A copy would
  // still point into the original, so use the object in place.
  VARIANT_BOOL cancel = VARIANT_FALSE;
  VARIANT args[2]{};
  DISPPARAMS params{args, nullptr, 2, 0};
  CancelEvent() {
    // DISPPARAMS holds arguments in reverse order, so the event's last argument, the cancel flag,
    // is at index 0.
    args[0].vt = VT_BOOL | VT_BYREF;
    args[0].byref = &cancel;
    args[1].vt = VT_BOOL;
    args[1].boolVal = VARIANT_FALSE;
  }
};

HRESULT Fire(IDispatch* sink, DISPID id, DISPPARAMS* params) {
  return sink->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, params, nullptr, nullptr, nullptr);
}

TEST_F(WebBrowserControl, WithoutInvokeEventsStayInTheControlAndDownloadsAreCancelled) {
  ASSERT_NO_FATAL_FAILURE(OpenWithSink());

  struct Case {
    DISPID id;
    HRESULT expected;
  };
  // All are fired with no arguments, so the sink must cope with an empty argument list even for
  // events that normally carry some. Events it does not handle itself give E_NOTIMPL while
  // "invoke" is off.
  const Case cases[] = {{DISPID_BEFORENAVIGATE2, S_OK},  {DISPID_NAVIGATECOMPLETE2, S_OK},
                        {DISPID_DOCUMENTCOMPLETE, S_OK}, {DISPID_TITLECHANGE, S_OK},
                        {DISPID_DOWNLOADBEGIN, S_OK},    {DISPID_DOWNLOADCOMPLETE, S_OK},
                        {DISPID_NEWWINDOW3, S_OK},       {DISPID_WINDOWCLOSING, E_NOTIMPL},
                        {DISPID_NAVIGATEERROR, E_NOTIMPL}, {1, E_NOTIMPL}};
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  for (const Case& c : cases) EXPECT_EQ(Fire(sink_, c.id, &none), c.expected) << c.id;

  CancelEvent download;
  EXPECT_EQ(Fire(sink_, DISPID_FILEDOWNLOAD, &download.params), S_OK);
  EXPECT_EQ(download.cancel, VARIANT_TRUE);
  EXPECT_TRUE(MessagesOf(u"wb").empty()) << "nothing reaches the parent";

  // No type information and no names; out-pointers are cleared.
  UINT count = 7;
  // The count starts at 7, and the pointer below at a non-null value, so that clearing them can be
  // seen.
  EXPECT_EQ(sink_->GetTypeInfoCount(&count), E_NOTIMPL);
  EXPECT_EQ(count, 0u);
  ITypeInfo* info = reinterpret_cast<ITypeInfo*>(1);
  EXPECT_EQ(sink_->GetTypeInfo(0, 0, &info), E_NOTIMPL);
  EXPECT_EQ(info, nullptr);

  // Once the control let go, events change nothing, and a download is
  // still refused.
  site_->SetOwner(nullptr);
  CancelEvent late;
  EXPECT_EQ(Fire(sink_, DISPID_FILEDOWNLOAD, &late.params), S_OK);
  EXPECT_EQ(late.cancel, VARIANT_TRUE);
  EXPECT_EQ(Fire(sink_, DISPID_BEFORENAVIGATE2, &none), S_OK);
  // QueryInterface gave the sink its own reference, so it goes first; the site's Release then
  // returns 0 only if nobody else still holds it.
  sink_->Release();
  EXPECT_EQ(site_->Release(), 0u);
}

TEST_F(WebBrowserControl, WithInvokeEveryEventReachesTheParentAsItsDispatchId) {
  ASSERT_NO_FATAL_FAILURE(OpenWithSink(" duimsg=\"invoke\""));

  DISPPARAMS none{nullptr, nullptr, 0, 0};
  VARIANT result{};
  // Calls Invoke directly because Fire passes no result pointer, and the address of the result is
  // checked below.
  EXPECT_EQ(sink_->Invoke(DISPID_BEFORENAVIGATE2, IID_NULL, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr),
            S_OK);
  // The same event gives E_NOTIMPL without "invoke"; forwarding it to the parent turns the answer
  // into S_OK.
  EXPECT_EQ(Fire(sink_, DISPID_WINDOWCLOSING, &none), S_OK);
  CancelEvent download;
  EXPECT_EQ(Fire(sink_, DISPID_FILEDOWNLOAD, &download.params), S_OK);
  EXPECT_EQ(download.cancel, VARIANT_TRUE) << "the host never runs downloads";

  const std::vector<UINT> expected = {DISPID_BEFORENAVIGATE2, DISPID_WINDOWCLOSING, DISPID_FILEDOWNLOAD};
  EXPECT_EQ(MessagesOf(u"wb"), expected);
  ASSERT_FALSE(Messages().empty());
  // The parent gets the caller's own DISPPARAMS and result by address, not copies, so a handler
  // can write an answer such as a cancel flag straight back to the browser.
  EXPECT_EQ(Messages()[0].wParam, reinterpret_cast<WPARAM>(&none));
  EXPECT_EQ(Messages()[0].lParam, reinterpret_cast<LPARAM>(&result));
  sink_->Release();
  site_->SetOwner(nullptr);
  EXPECT_EQ(site_->Release(), 0u);
}

TEST_F(WebBrowserControl, WithoutADisplayTheWebControlsStayEmpty) {
  // Must come before the dialog is made, as the controls try to start their browser while being
  // laid out. The engine's module is installed next, so its absence cannot be why they stay empty.
  unsetenv("DISPLAY");
  webtest::InstallWebEngine(env_.Folder());
  env_.Dui().AddControlFactory(NewHtmlViewCtrlFactoryEntry());
  dialog_ = MakeBodyDialog(
      "<webbrowser name=\"wb\" pos=\"10,10,150,100\" url=\"file://web\\page.htm\"/>"
      "<htmlviewctrl name=\"html\" pos=\"150,10,290,100\"/>",
      300, 200);
  ASSERT_NE(dialog_, nullptr);
  t::PumpUntilIdle();
  auto* browser = ControlAs<CDuiWebBrowserCtrl>(*dialog_, u"wb");
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(browser->GetOleObject(), nullptr);
  EXPECT_EQ(browser->Navigate(u"http://example.com/"), -1);
  auto* html = ControlAs<CDuiHtmlViewCtrl>(*dialog_, u"html");
  ASSERT_NE(html, nullptr);
  CHtmlWebView* view = html->GetHtmlView();
  ASSERT_NE(view, nullptr) << "the view's window exists";
  // Unlike the browser control, this one has a view object even without the engine; only the
  // browser window inside it is missing, and its calls must still give empty answers.
  EXPECT_EQ(view->GetBrowserWnd(), nullptr);
  view->Navigate2(u"http://example.com/");
  EXPECT_EQ(view->GetLocationURL(), u"");
  EXPECT_FALSE(view->GetBusy());
}

}  // namespace
