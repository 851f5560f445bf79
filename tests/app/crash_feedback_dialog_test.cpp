// The crash-feedback dialog on the headless window system: its texts, the
// live counter under real typing, the form with every typed value
// URL-encoded, a real send to the project's HTTPS peer (and none to a plain
// http one), and the ways it ends (send with or without a description,
// cancel, the keys a user leaves by, no server).
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "api/local_environment.h"
#include "app/crash_feedback/dui_handler_crash_feedback.h"
#include "dui/controls/dui_edit.h"
#include "dui/controls/dui_text.h"
#include "tests/dui/controls/controls_support.h"
#include "tests/app/crash_scene.h"
#include "tests/foundation/support/fixed_date_log.h"
#include "tools/test_peers/http_peer.h"

namespace {

using namespace ctltest;

// Every field the tests don't care about stays zero. The opening test sees this time as
// "2024/03/05 14:07:09", so changing a value here means changing that text too.
SYSTEMTIME FixedClock() {
  SYSTEMTIME time{};
  time.wYear = 2024;
  time.wMonth = 3;
  time.wDay = 5;
  time.wHour = 14;
  time.wMinute = 7;
  time.wSecond = 9;
  return time;
}

// Goes into the report as the dump's digest and comes out as the form's MD5 field. The same digits
// stand in the pm field of kCommon, so a search for them in a body finds two places.
constexpr const char16_t* kDigest = u"0123456789abcdef0123456789abcdef";
// Already joined as key=value pairs. The form takes it over as it is, after the e-mail field and
// without encoding it again, which is why the send test can expect it letter for letter at the end
// of the body.
constexpr const char16_t* kCommon =
    u"id=VRK&pl=PC&pn=TradeShell&vc=48&vn=4.8&pm=0123456789abcdef0123456789abcdef&os=Linux&st=x&im=y&dev=PC";

// The tests open the dialog with Create and not with DoModal, so no return value tells how it
// ended. This class lets them read the stored modal result instead.
class CProbeDialog : public CDlgBase {
 public:
  using CDlgBase::CDlgBase;
  // Reads -1 as long as nothing has ended the dialog, as the Enter test expects; afterwards IDOK
  // (1) or IDCANCEL (2).
  INT_PTR Result() const { return m_nModalResult; }
};

// A small skin with the control names the handler looks for, or with an empty body when
// `withControls` is false. The description edit needs duimsg="keyup", because the counter is
// rewritten on key releases. Its tabstop="1" is there on purpose: the opening test expects the
// handler to have switched it off.
std::string FeedbackXml(bool withControls = true) {
  std::string body;
  if (withControls)
    body =
        "<text name=\"crash.feedback.edit.tex1\" pos=\"20,6,-20,78\" crtext=\"FFFFFF\"/>"
        "<text name=\"crash.feedback.edit.tex2\" pos=\"20,82,-20,124\" crtext=\"FFFFFF\"/>"
        "<edit name=\"crash.feedback.edit.feedback\" pos=\"20,130,-20,170\" duimsg=\"keyup\" tabstop=\"1\" "
        "multiline=\"1\" autovscroll=\"1\"/>"
        "<text name=\"crash.feedback.edit.wordcount\" pos=\"-100,175,-20,195\" crtext=\"FFFFFF\" title=\"(0/300)\"/>"
        "<edit name=\"crash.feedback.edit.name\" pos=\"20,200,200,230\"/>"
        "<edit name=\"crash.feedback.edit.phone\" pos=\"20,240,200,270\"/>"
        "<edit name=\"crash.feedback.edit.mail\" pos=\"20,280,200,310\"/>"
        "<button name=\"crash.feedback.button.send\" pos=\"240,280,320,310\" title=\"傳送\"/>"
        "<button name=\"crash.feedback.button.cancel\" pos=\"340,280,420,310\" title=\"取消\"/>";
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><dlg name=\"win_crash_feedback\" width=\"460\" height=\"330\" "
         "crbk=\"303030\"><body>" + body + "</body></dlg>";
}

class CrashFeedback : public ::testing::Test {
 protected:
  // Clock and settings have to be in place before Open: the opening text carries the time, and the
  // send needs the test CA to accept the peer's certificate.
  CrashFeedback() {
    api::SetLocalTimeSourceForTests(&FixedClock);
    // The report server's certificate comes from the test CA.
    env_.Folder().Write("SYS/SET/SystemSetting.ini",
                        "[TLS]\r\nEXTRA_CA_FILE=" + crashtest::SceneCerts().CaFile() + "\r\n");
    // Only POST on /feedback gets this answer. The reply text is what the send test later looks
    // for in the trace.
    peers::HttpRoute route;
    route.body = "feedback noted";
    route.contentType = "text/plain";
    peer_.SetRoute("POST", "/feedback", route);
  }
  // The time source is set for the whole process and would outlast the fixture, so it is taken off
  // again before the members are destroyed.
  ~CrashFeedback() override { api::SetLocalTimeSourceForTests(nullptr); }

  // Builds the dialog in the order the framework needs: content first, then the dialog's entry in
  // the framework, then its handler, and the window last, so that the handler is in place when the
  // window opens and can fill in the texts. A failed Create returns from this helper only, not
  // from the test that called it.
  void Open(const std::string& xml, const CString& server) {
    dialog_ = new CProbeDialog(kTemplateId, nullptr, TRUE);
    dialog_->SetXmlContent(CString(platform::Utf8ToUtf16(xml)));
    env_.Dui().AddDuiDialog(dialog_);
    CrashFeedbackReport report;
    report.dumpDigest = kDigest;
    report.commonFields = kCommon;
    // Only the base address; the path /feedback is added on the sending side.
    report.serverAddress = server;
    handler_ = new CDuiHandlerCrashFeedback(dialog_, report);
    env_.Dui().RegisterHandler(dialog_, handler_, CString(), FALSE);
    ASSERT_TRUE(dialog_->Create(kTemplateId, nullptr));
    // Works off what opening has queued, so that tests find the finished texts and focus.
    t::PumpUntilIdle();
    hwnd_ = dialog_->m_hWnd;
  }
  // The peer was made with certificate files, so its base address is an https one.
  void Open() { Open(FeedbackXml(), CString(platform::Utf8ToUtf16(peer_.BaseUrl()))); }
  // The project's own "win_crash_feedback", as the program shows it.
  void OpenProjectSkin() {
    std::ifstream in(std::string(APP_SKIN_STAGE) + "/tq/xml/win_crash_feedback.xml", std::ios::binary);
    const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A missing file doesn't throw, it just reads as empty text; stopping here keeps that from
    // showing up later as a puzzling missing control.
    ASSERT_FALSE(xml.empty());
    Open(xml, CString(platform::Utf8ToUtf16(peer_.BaseUrl())));
  }

  // Null when the skin has no control of that name, so callers check before they use it.
  CControlBase* Control(const char16_t* name) { return dialog_->GetControl(name); }
  CString TitleOf(const char16_t* name) {
    auto* font = dynamic_cast<CControlBaseFont*>(Control(name));
    return font ? font->GetTitle() : CString(u"<none>");
  }
  void Focus(const char16_t* name) {
    CControlBase* edit = Control(name);
    ASSERT_NE(edit, nullptr);
    const CRect rc = edit->GetRect();
    // A second on the window system's clock separates this click from the one before, so that two
    // clicks in a row aren't taken for a double click.
    t::AdvanceTime(1000);
    ClickAt(hwnd_, CPoint(rc.left + 4, rc.top + 4));
  }
  // Letters typed with real key presses: each release reaches the edit.
  void TypeKeys(int count) {
    // Goes through A to Z and starts over after 26; a count of 12 types A to L. Pumping after each
    // key lets its release be handled before the next one arrives.
    for (int i = 0; i < count; ++i) {
      t::KeyPress('A' + i % 26);
      t::PumpUntilIdle();
    }
  }
  // Clicks into the field and then enters the text as characters. Tests that check the counter
  // afterwards press a real key first, since it is a key release that rewrites it.
  void Type(const char16_t* name, const std::u16string& text) {
    Focus(name);
    t::TypeText(text);
    t::PumpUntilIdle();
  }
  // Clicks the middle of the button. Tests read the result and the captured output straight after
  // this call, so they rely on the send being over when the click returns.
  void Press(const char16_t* name) {
    CControlBase* button = Control(name);
    ASSERT_NE(button, nullptr);
    t::AdvanceTime(1000);
    ClickAt(hwnd_, CenterOf(button));
  }

  // Declared before env_, so it is destroyed after it: the server is still there while the
  // framework and its dialogs go away.
  peers::HttpPeer peer_{crashtest::SceneServerFiles()};
  ControlsEnvironment env_;
  // Not deleted by the fixture: dialog and handler are handed to the framework in Open. The
  // pointers are good until the framework's objects are removed or Open replaces them.
  CProbeDialog* dialog_ = nullptr;
  CDuiHandlerCrashFeedback* handler_ = nullptr;
  HWND hwnd_ = nullptr;
};

// Works on the two static form builders alone, without a window. "D" and "C" take the places of
// digest and common fields. In the third row the description "a&email=x@y" must become
// a%26email%3Dx%40y, or it would add a second email field; "+886 2" becomes %2B886%202, with the
// blank as %20 and not as a plus. The masked form shows *** for a filled field and leaves an empty
// one empty, so a log still tells which were filled in.
TEST(CrashFeedbackForm, EveryTypedValueIsEncodedAndTheKeysStay) {
  struct Row {
    const char16_t* feedback;
    const char16_t* name;
    const char16_t* phone;
    const char16_t* mail;
    const char* form;
    const char* masked;
  };
  const Row rows[] = {
      {u"crash", u"Amy", u"0912345678", u"amy@example.tw",
       "MD5=D&feedback=crash&username=Amy&phoneNo=0912345678&email=amy%40example.tw&C",
       "MD5=D&feedback=***&username=***&phoneNo=***&email=***&C"},
      {u"crash", u"", u"", u"", "MD5=D&feedback=crash&username=&phoneNo=&email=&C",
       "MD5=D&feedback=***&username=&phoneNo=&email=&C"},
      {u"a&email=x@y", u"n=1", u"+886 2", u"", "MD5=D&feedback=a%26email%3Dx%40y&username=n%3D1&phoneNo=%2B886%202&email=&C",
       "MD5=D&feedback=***&username=***&phoneNo=***&email=&C"},
      {u"當機", u"", u"", u"", "MD5=D&feedback=%E7%95%B6%E6%A9%9F&username=&phoneNo=&email=&C",
       "MD5=D&feedback=***&username=&phoneNo=&email=&C"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.form);
    EXPECT_EQ(Narrow(CDuiHandlerCrashFeedback::BuildFeedbackForm(u"D", row.feedback, row.name, row.phone, row.mail,
                                                                 u"C")),
              row.form);
    EXPECT_EQ(Narrow(CDuiHandlerCrashFeedback::MaskFeedbackForm(u"D", row.feedback, row.name, row.phone, row.mail,
                                                                u"C")),
              row.masked);
  }
}

TEST_F(CrashFeedback, TextsOnOpening) {
  Open();
  EXPECT_EQ(TitleOf(u"crash.feedback.edit.tex1"),
            CString(u"親愛的用戶您好，雲杉股市執行時發生錯誤，對此造成您的不便深感抱歉\n。我們已經產生此問題的錯誤報告，"
                    u"希望您傳送錯誤回報，協助我們解決\n此問題並改善。"));
  EXPECT_EQ(TitleOf(u"crash.feedback.edit.tex2"), CString(u"問題發生時間：2024/03/05 14:07:09\n問題發生描述："));
  // The skin asked for tabstop="1", so false here proves that the handler changed it.
  EXPECT_FALSE(Control(u"crash.feedback.edit.feedback")->GetTabStop());
}

TEST_F(CrashFeedback, CounterFollowsEveryKeyReleaseAlsoPastTheLimit) {
  Open();
  Focus(u"crash.feedback.edit.feedback");
  TypeKeys(12);
  EXPECT_EQ(TitleOf(u"crash.feedback.edit.feedback").GetLength(), 12);
  EXPECT_EQ(TitleOf(u"crash.feedback.edit.wordcount"), CString(u"(12/300)"));
  // Text past the limit is neither cut nor refused: 12 letters, 300 more and the one key below
  // make 313. That last key is needed because its release brings the counter up to date.
  t::TypeText(std::u16string(300, u'x'));
  t::PumpUntilIdle();
  TypeKeys(1);
  EXPECT_EQ(Narrow(TitleOf(u"crash.feedback.edit.wordcount")), "(313/300)");
}

// The project's own skin: its description edit reports key releases, so
// the counter follows typing there too.
TEST_F(CrashFeedback, TheProjectSkinsCounterFollowsTyping) {
  // A failed ASSERT inside a helper leaves only the helper. Without this wrapper the test would go
  // on with a null dialog_.
  ASSERT_NO_FATAL_FAILURE(OpenProjectSkin());
  Focus(u"crash.feedback.edit.feedback");
  TypeKeys(5);
  EXPECT_EQ(Narrow(TitleOf(u"crash.feedback.edit.wordcount")), "(5/300)");
}

// On the project's skin the dialog opens in the first field of its tab
// order (the description takes Tab as text, so the handler leaves it out):
// Tab goes through name, phone and e-mail, then "傳送" and "取消".
TEST_F(CrashFeedback, TheProjectSkinOpensInTheNameAndTabGoesOnToSend) {
  ASSERT_NO_FATAL_FAILURE(OpenProjectSkin());
  t::PumpUntilIdleAsMessageLoop();
  // "-" stands for no focus at all; no control has that name, so the comparison fails readably.
  auto focusName = [&] {
    CControlBase* focus = dialog_->GetFocusControl();
    return focus ? focus->GetName() : CString(u"-");
  };
  EXPECT_EQ(focusName(), CString(u"crash.feedback.edit.name"));
  // Five presses for four other stops: the last one goes round from "取消" back to the name, which
  // also shows that the description is never visited.
  for (const char16_t* next : {u"crash.feedback.edit.phone", u"crash.feedback.edit.mail",
                               u"crash.feedback.button.send", u"crash.feedback.button.cancel",
                               u"crash.feedback.edit.name"}) {
    t::KeyPress(VK_TAB);
    t::PumpUntilIdleAsMessageLoop();
    EXPECT_EQ(focusName(), CString(next));
  }
}

// The project's own skin has room for the whole apology and the time: each
// text's laid-out height fits its label, so no line is cut off.
TEST_F(CrashFeedback, TheProjectSkinShowsTheWholeApologyAndTime) {
  ASSERT_NO_FATAL_FAILURE(OpenProjectSkin());
  for (const char16_t* name : {u"crash.feedback.edit.tex1", u"crash.feedback.edit.tex2"}) {
    SCOPED_TRACE(Narrow(CString(name)));
    auto* text = dynamic_cast<CDuiText*>(Control(name));
    ASSERT_NE(text, nullptr);
    EXPECT_LE(text->UpdateScrollRange(), text->GetRect().Height());
  }
}

TEST_F(CrashFeedback, SendPostsTheExactFormToTheServer) {
  Open();
  Type(u"crash.feedback.edit.feedback", u"開啟報價時當機 & 關閉");
  // End changes no text, but its release updates the counter. The description has 12 characters,
  // the Chinese ones counting one each and not by their UTF-8 bytes.
  t::KeyPress(VK_END);
  t::PumpUntilIdle();
  EXPECT_EQ(TitleOf(u"crash.feedback.edit.wordcount"), CString(u"(12/300)"));
  Type(u"crash.feedback.edit.name", u"王小明");
  Type(u"crash.feedback.edit.phone", u"0912-345-678");
  Type(u"crash.feedback.edit.mail", u"ming@example.tw");
  // Taken before the send, while the dialog is still open with all its fields filled.
  EXPECT_TRUE(t::WriteWindowPng(hwnd_, std::string(APP_PNG_DIR) + "/crash_feedback_dialog.png"));

  // Capturing starts only now, so the output holds the trace of the send and nothing from opening
  // or typing.
  testing::internal::CaptureStdout();
  Press(u"crash.feedback.button.send");
  const std::string out = testing::internal::GetCapturedStdout();

  EXPECT_EQ(dialog_->Result(), IDOK);
  const std::vector<peers::HttpRecord> records = peer_.RecordsFor("/feedback");
  // Fatal on purpose, as records[0] is read next; it also shows that one click posts only once.
  ASSERT_EQ(records.size(), 1u);
  const peers::HttpRecord& sent = records[0];
  EXPECT_EQ(sent.method, "POST");
  // Compares the whole body, so order, encoding and the untouched common fields are all fixed
  // here. The phone number is checked only in this text, not among the decoded fields below.
  EXPECT_EQ(sent.body,
            "MD5=0123456789abcdef0123456789abcdef"
            "&feedback=%E9%96%8B%E5%95%9F%E5%A0%B1%E5%83%B9%E6%99%82%E7%95%B6%E6%A9%9F%20%26%20%E9%97%9C%E9%96%89"
            "&username=%E7%8E%8B%E5%B0%8F%E6%98%8E&phoneNo=0912-345-678&email=ming%40example.tw"
            "&id=VRK&pl=PC&pn=TradeShell&vc=48&vn=4.8&pm=0123456789abcdef0123456789abcdef&os=Linux&st=x&im=y&dev=PC");
  // Decoded, the fields are what the user typed, in the order of the form.
  ASSERT_GE(sent.form.size(), 5u);
  EXPECT_EQ(sent.form[0], std::make_pair(std::string("MD5"), std::string("0123456789abcdef0123456789abcdef")));
  EXPECT_EQ(sent.form[1], std::make_pair(std::string("feedback"), std::string("開啟報價時當機 & 關閉")));
  EXPECT_EQ(sent.form[2], std::make_pair(std::string("username"), std::string("王小明")));
  EXPECT_EQ(sent.form[4], std::make_pair(std::string("email"), std::string("ming@example.tw")));
  EXPECT_NE(sent.Header("Content-Type").find("application/x-www-form-urlencoded"), std::string::npos);

  // The trace masks what the user typed and shows the reply.
  EXPECT_NE(out.find("crash report post feedback: MD5=0123456789abcdef0123456789abcdef&feedback=***&username=***"
                     "&phoneNo=***&email=***&id=VRK"),
            std::string::npos)
      << out;
  // "ming" is the start of the typed e-mail address and occurs nowhere else in the expected trace,
  // so finding it would mean that typed text got past the mask.
  EXPECT_EQ(out.find("ming"), std::string::npos);
  EXPECT_NE(out.find("\ncrash report feedback response: feedback noted\n"), std::string::npos) << out;
}

// The name, phone, mail and words never go over plain http, whatever the
// platform record names: the dialog still ends as after a send.
TEST_F(CrashFeedback, APlainHttpServerGetsNothing) {
  // Made without certificate files, so its address is plain http. It has a working route all the
  // same: a form sent by mistake would be answered and recorded, not lost in an error.
  peers::HttpPeer plain;
  peers::HttpRoute route;
  route.body = "feedback noted";
  plain.SetRoute("POST", "/feedback", route);
  testsupport::FixedDateLog& log = testsupport::FixedDateLog::Get();
  // The log is shared with other tests in the process; only what is written after this point
  // counts.
  const std::size_t before = log.Text().size();
  Open(FeedbackXml(), CString(platform::Utf8ToUtf16(plain.BaseUrl())));
  Type(u"crash.feedback.edit.feedback", u"crash");
  Type(u"crash.feedback.edit.name", u"王小明");
  Press(u"crash.feedback.button.send");
  EXPECT_EQ(dialog_->Result(), IDOK);
  // Stricter than an empty record list: the address has to be refused before a connection is even
  // opened.
  EXPECT_EQ(plain.Connections(), 0);
  EXPECT_TRUE(plain.Records().empty());
  EXPECT_NE(log.Text().substr(before).find(
                "[Crash]crash report feedback error: the report address is not https; refused"),
            std::string::npos);
}

// The description alone decides whether anything is posted; a name without it isn't enough. The
// dialog still ends with IDOK, which is 1.
TEST_F(CrashFeedback, AnEmptyDescriptionSendsNothingAndStillEndsWithOne) {
  Open();
  Type(u"crash.feedback.edit.name", u"Amy");
  Press(u"crash.feedback.button.send");
  EXPECT_EQ(dialog_->Result(), IDOK);
  EXPECT_TRUE(peer_.RecordsFor("/feedback").empty());
}

TEST_F(CrashFeedback, CancelEndsWithTwoAndSendsNothing) {
  Open();
  Type(u"crash.feedback.edit.feedback", u"something");
  Press(u"crash.feedback.button.cancel");
  EXPECT_EQ(dialog_->Result(), IDCANCEL);
  EXPECT_TRUE(peer_.RecordsFor("/feedback").empty());
}

// The keys a user leaves by, on the project's skin, with words typed:
// Escape, Alt+F4 and the desktop's close end the dialog as "取消" does
// (2, nothing sent).
TEST_F(CrashFeedback, OnTheProjectSkinEscapeAndACloseRequestLeaveAsCancelDoes) {
  struct Case {
    const char* name;
    void (*leave)(HWND dialog);
  };
  const Case cases[] = {
      {"Escape", [](HWND) { t::KeyPress(VK_ESCAPE); }},
      {"Alt+F4",
       [](HWND) {
         // Alt has to be held down around F4 and released afterwards, or it would still count as
         // pressed in the next case.
         t::KeyDown(VK_MENU);
         t::KeyPress(VK_F4);
         t::KeyUp(VK_MENU);
       }},
      {"the desktop's close", [](HWND dialog) { ::SendMessageW(dialog, WM_CLOSE, 0, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(OpenProjectSkin());
    Type(u"crash.feedback.edit.feedback", u"quotes froze");
    Type(u"crash.feedback.edit.name", u"Amy");
    c.leave(hwnd_);
    t::PumpUntilIdleAsMessageLoop();
    EXPECT_EQ(dialog_->Result(), IDCANCEL);
    // The peer keeps its records over all three passes, so this check also covers the cases before
    // it.
    EXPECT_TRUE(peer_.RecordsFor("/feedback").empty());
    // Clears away dialog and handler so that the next pass opens fresh ones. The result has to be
    // read before this, and dialog_ isn't to be used again until Open has set it.
    env_.Dui().RemoveAllDuiObjects();
    t::PumpUntilIdle();
  }
}

// Enter in a field ends nothing: the words stay, and "傳送" still sends
// them.
TEST_F(CrashFeedback, OnTheProjectSkinEnterInAFieldKeepsTheDialogAndItsWords) {
  ASSERT_NO_FATAL_FAILURE(OpenProjectSkin());
  Type(u"crash.feedback.edit.feedback", u"quotes froze");
  Type(u"crash.feedback.edit.name", u"Amy");
  t::KeyPress(VK_RETURN);
  t::PumpUntilIdleAsMessageLoop();
  // -1 means that no end was asked for; the visible window below confirms it.
  EXPECT_EQ(dialog_->Result(), -1);
  EXPECT_TRUE(::IsWindowVisible(hwnd_));
  EXPECT_EQ(TitleOf(u"crash.feedback.edit.feedback"), CString(u"quotes froze"));
  EXPECT_TRUE(peer_.RecordsFor("/feedback").empty());
  Press(u"crash.feedback.button.send");
  EXPECT_EQ(dialog_->Result(), IDOK);
  const std::vector<peers::HttpRecord> records = peer_.RecordsFor("/feedback");
  ASSERT_EQ(records.size(), 1u);
  ASSERT_GE(records[0].form.size(), 3u);
  EXPECT_EQ(records[0].form[1].second, "quotes froze");
  EXPECT_EQ(records[0].form[2].second, "Amy");
}

TEST_F(CrashFeedback, AnUnreachableServerOnlyShowsAnEmptyReply) {
  // A port nobody listens on: the peer is stopped.
  const CString server(platform::Utf8ToUtf16(peer_.BaseUrl()));
  // The address was read while the peer was still running; stopping it leaves a well-formed https
  // address whose connection fails.
  peer_.Stop();
  Open(FeedbackXml(), server);
  Type(u"crash.feedback.edit.feedback", u"crash");
  testing::internal::CaptureStdout();
  Press(u"crash.feedback.button.send");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(dialog_->Result(), IDOK);
  // The line break right after the colon and blank shows that the reply was empty. A failed send
  // still ends the dialog with IDOK, so the user isn't held up by it.
  EXPECT_NE(out.find("\ncrash report feedback response: \n"), std::string::npos) << out;
}

TEST_F(CrashFeedback, ASkinWithoutTheNamedControls) {
  Open(FeedbackXml(false), CString(platform::Utf8ToUtf16(peer_.BaseUrl())));
  // There are no controls to type into or click, so the messages go straight to the handler: a key
  // release with no counter to write, then a full press of the send button, down and up. A missing
  // description edit counts as an empty description, so the dialog ends with IDOK and posts
  // nothing.
  EXPECT_EQ(handler_->OnDuiMessage(1, u"crash.feedback.edit.feedback", MSG_KEY_UP, 'A', 0), 1);
  EXPECT_EQ(handler_->OnDuiMessage(1, u"crash.feedback.button.send", CTRL_MSG_BUTTON_DOWN, 0, 0), 1);
  EXPECT_EQ(handler_->OnDuiMessage(1, u"crash.feedback.button.send", CTRL_MSG_BUTTON_UP, 0, 0), 0);
  t::PumpUntilIdle();
  EXPECT_EQ(dialog_->Result(), IDOK);
  EXPECT_TRUE(peer_.RecordsFor("/feedback").empty());
}

}  // namespace
