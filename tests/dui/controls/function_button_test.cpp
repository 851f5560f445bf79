// The toolbar's function button: the "new" badge and the instructions
// file, the window content from "win:" or a configured XML file (from the
// skin archive or below the program folder), the placeholders replaced once
// and escaped, and the control drag with its four texts while the button
// itself stays put.
#include "dui/controls/function_button.h"

#include "platform/base/ini.h"
#include "tests/dui/controls/controls_support.h"

namespace {

using namespace ctltest;

constexpr COLORREF kBadge = RGB(0xFF, 0x00, 0x00);
const char kWindowXml[] = "<dlg name=\"win_news\" title=\"${TITLE}\" tag=\"${DIV}\"/>";

struct DragTexts {
  CString content, div, type, pageCode;
  bool operator==(const DragTexts&) const = default;
};

// Records the drag's texts when the dialog ends it.
class CDragDialog : public CDlgBase {
 public:
  CDragDialog() : CDlgBase(kTemplateId, nullptr, TRUE) {}
  void EndDragControl() override {
    drags.push_back({m_controlDrag.GetDialog(), m_controlDrag.GetText1(), m_controlDrag.GetText2(),
                     m_controlDrag.GetText3()});
    CDlgBase::EndDragControl();
  }
  std::vector<DragTexts> drags;
};

const std::string kEntries =
    "<res type=\"cfg\" name=\"news_window\" value=\"funcwin.xml\"/>"
    "<res type=\"cfg\" name=\"lost_window\" value=\"nowhere.xml\"/>";

class FunctionButtons : public ::testing::Test {
 protected:
  void Build(ControlsEnvironment& env, const std::string& body) {
    env.Dui().AddControlFactory(
        new ControlFactoryEntry{&CFunctionButton::GetClassNameStatic, &CFunctionButton::CheckAndNew, nullptr});
    dialog_ = std::make_unique<CDragDialog>();
    dialog_->SetXmlContent(CString(platform::Utf8ToUtf16(
        "<dlg name=\"dlg_toolbar\" width=\"400\" height=\"200\" crbk=\"202020\"><body>" + body + "</body></dlg>")));
    dialog_->Create(kTemplateId, nullptr);
    t::PumpUntilIdle();
    hwnd_ = dialog_->m_hWnd;
  }
  CFunctionButton* Button(const char16_t* name) { return ControlAs<CFunctionButton>(*dialog_, name); }
  void Press(CPoint point) {
    t::AdvanceTime(1000);
    t::MouseMove(hwnd_, point);
    t::PumpUntilIdle();
    t::MouseDown(hwnd_, point);
    t::PumpUntilIdle();
  }
  void Release(CPoint point) {
    t::MouseUp(hwnd_, point);
    t::PumpUntilIdle();
  }
  void Click(CFunctionButton* button) {
    Press(CenterOf(button));
    Release(CenterOf(button));
  }
  std::string Instruction(const duitest::ProgramFolder& folder, const char16_t* div) {
    WCHAR value[64] = {};
    ::GetPrivateProfileStringW(u"Toolbar", div, u"(none)", value, 64, CFunctionButton::InstructionsFile());
    (void)folder;
    return Narrow(CString(value));
  }

  std::unique_ptr<CDragDialog> dialog_;
  HWND hwnd_ = nullptr;
};

TEST_F(FunctionButtons, BadgeFollowsTheInstructionsFile) {
  ControlsEnvironment env(kEntries);
  env.Folder().Write("USER/UPDATE/User_Instructions.Ini", "[Toolbar]\r\nquotes=1\r\nnews=0\r\n");
  Build(env,
        "<funcbtn name=\"used\" pos=\"10,10,110,40\" title=\"Quotes\" div=\"quotes\" crtext=\"FFFFFF\"/>"
        "<funcbtn name=\"fresh\" pos=\"10,50,110,80\" title=\"News\" div=\"news\" crtext=\"FFFFFF\"/>"
        "<funcbtn name=\"forced\" pos=\"10,90,110,120\" title=\"Forced\" div=\"quotes\" isnew=\"1\"/>"
        "<funcbtn name=\"off\" pos=\"10,130,110,160\" title=\"Off\" isnew=\"0\" div=\"other\"/>");
  EXPECT_FALSE(Button(u"used")->IsNew());
  EXPECT_TRUE(Button(u"fresh")->IsNew());
  EXPECT_TRUE(Button(u"forced")->IsNew());  // "isnew" after "div" wins
  EXPECT_FALSE(Button(u"off")->IsNew());

  // The badge: only the new one, only in the normal frame.
  t::PixelImage image = Capture(hwnd_);
  EXPECT_FALSE(BoundsOf(image, kBadge, Button(u"fresh")->GetRect()).IsRectEmpty());
  EXPECT_TRUE(BoundsOf(image, kBadge, Button(u"used")->GetRect()).IsRectEmpty());
  t::MouseMove(hwnd_, CenterOf(Button(u"fresh")));
  t::PumpUntilIdle();
  EXPECT_TRUE(BoundsOf(Capture(hwnd_), kBadge, Button(u"fresh")->GetRect()).IsRectEmpty());

  // A press records the function as used and drops the badge.
  Click(Button(u"fresh"));
  EXPECT_FALSE(Button(u"fresh")->IsNew());
  EXPECT_EQ(Instruction(env.Folder(), u"news"), "1");
  t::MouseMove(hwnd_, CPoint(300, 190));
  t::PumpUntilIdle();
  EXPECT_TRUE(BoundsOf(Capture(hwnd_), kBadge, Button(u"fresh")->GetRect()).IsRectEmpty());

  // It writes even when the function was already known as used.
  std::remove((env.Folder().LinuxPath() + "/USER/UPDATE/User_Instructions.Ini").c_str());
  Click(Button(u"used"));
  EXPECT_EQ(Instruction(env.Folder(), u"quotes"), "1");
}

TEST_F(FunctionButtons, DragCarriesTheFourTextsAndTheButtonStaysPut) {
  ControlsEnvironment env(kEntries);
  env.Folder().Write("funcwin.xml", kWindowXml);
  Build(env,
        "<funcbtn name=\"quotes\" pos=\"10,10,110,40\" title=\"Quotes\" xml=\"win:win_quotes\" div=\"quotes\""
        " type=\"window\" drag=\"1\" duimsg=\"controldrag\"/>"
        "<funcbtn name=\"news\" pos=\"10,50,110,80\" title=\"A&amp;B&lt;&quot;'\" xml=\"news_window\""
        " div=\"n&amp;1\" type=\"panel\"/>");
  CFunctionButton* quotes = Button(u"quotes");
  EXPECT_EQ(quotes->GetWindowContent(), CString(u"win_quotes"));

  Messages().clear();
  const CRect before = quotes->GetRect();
  const CPoint start = CenterOf(quotes);
  Press(start);
  t::MouseMove(hwnd_, CPoint(start.x + 30, start.y + 20));
  t::PumpUntilIdle();
  EXPECT_EQ(quotes->GetRect(), before);
  EXPECT_EQ(quotes->GetPressPoint(), CPoint(start.x + 30, start.y + 20));
  for (const Message& m : Messages()) EXPECT_NE(m.msg, static_cast<UINT>(MSG_CONTROL_DRAG));
  Release(CPoint(start.x + 30, start.y + 20));
  ASSERT_EQ(dialog_->drags.size(), 1u);
  EXPECT_EQ(dialog_->drags[0], (DragTexts{u"win_quotes", u"quotes", u"window", u"1pc_v1201_c01"}));

  // The placeholders: replaced on the first press, escaped in XML text.
  CFunctionButton* news = Button(u"news");
  EXPECT_EQ(news->GetWindowContent(), CString(platform::Utf8ToUtf16(kWindowXml)));
  Click(news);
  const CString expected(u"<dlg name=\"win_news\" title=\"A&amp;B&lt;&quot;&apos;\" tag=\"n&amp;1\"/>");
  EXPECT_EQ(news->GetWindowContent(), expected);
  news->SetTitle(u"Other");
  Click(news);
  EXPECT_EQ(news->GetWindowContent(), expected);
  ASSERT_EQ(dialog_->drags.size(), 3u);
  EXPECT_EQ(dialog_->drags[2], (DragTexts{expected, u"n&1", u"panel", u""}));
  // The escaped content is still one well-formed element.
  DuiXmlDocument document;
  ASSERT_TRUE(document.LoadString(news->GetWindowContent()));
  EXPECT_EQ(document.Child(u"dlg").Attribute(u"title").GetValue(), CString(u"A&B<\"'"));
}

TEST_F(FunctionButtons, WindowContentSources) {
  {
    // From the skin archive.
    ControlsEnvironment env(kEntries, true, {{"funcwin.xml", kWindowXml}});
    Build(env, "<funcbtn name=\"f\" pos=\"10,10,110,40\" xml=\"news_window\"/>");
    EXPECT_EQ(Button(u"f")->GetWindowContent(), CString(platform::Utf8ToUtf16(kWindowXml)));
    dialog_.reset();
  }
  {
    // Below the program folder; a file that is not there, or no such
    // entry, leaves the content as it was.
    ControlsEnvironment env(kEntries);
    env.Folder().Write("funcwin.xml", "<dlg title=\"\xE5\xA0\xB1\xE5\x83\xB9\"/>");  // UTF-8
    Build(env,
          "<funcbtn name=\"disk\" pos=\"10,10,110,40\" xml=\"news_window\"/>"
          "<funcbtn name=\"lost\" pos=\"10,50,110,80\" xml=\"win:win_aapv\"/>"
          "<funcbtn name=\"none\" pos=\"10,90,110,120\"/>");
    EXPECT_EQ(Button(u"disk")->GetWindowContent(), CString(u"<dlg title=\"報價\"/>"));
    CFunctionButton* lost = Button(u"lost");
    lost->OnAttributeXml(u"lost_window");
    lost->OnAttributeXml(u"no_such_entry");
    EXPECT_EQ(lost->GetWindowContent(), CString(u"win_aapv"));
    // An empty content still starts a drag, with an empty window.
    Click(Button(u"none"));
    ASSERT_EQ(dialog_->drags.size(), 1u);
    EXPECT_EQ(dialog_->drags[0], (DragTexts{u"", u"", u"", u""}));
    EXPECT_EQ(Button(u"none")->SetAttribute(u"no-such", u"1", FALSE), E_FAIL);
    dialog_.reset();
  }
}

}  // namespace
