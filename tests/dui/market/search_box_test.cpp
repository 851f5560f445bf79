// The search boxes in real dialogs: the placeholder cycle with real clicks,
// typing and Enter, automatic search, the cancel button, the colours the
// edit gets, restyling from the skin, the alert box's cancel rule, and
// what the handler hears.
#include <gtest/gtest.h>

#include "dui/controls/dui_button.h"
#include "dui/controls/dui_edit.h"
#include "dui/core/control_message.h"
#include "dui/market/search_box.h"
#include "tests/dui/market/market_support.h"

using namespace mkttest;

namespace {

// Keeps the text of every search message while it is valid.
struct Heard {
  // The name the handler was called with: the box's own for a search, the child's for the messages
  // of its parts.
  CString name;
  UINT msg;
  // Filled only for a search message that carries a text; otherwise it stays empty.
  CString text;
};
// The log lives outside the recorder, which is handed over to the environment, and it outlasts a
// single test. Make empties it, and tests empty it again before the step they measure.
std::vector<Heard>& HeardMessages() {
  static std::vector<Heard> heard;
  return heard;
}

class CSearchRecorder : public CDuiHandler {
 public:
  LRESULT OnDuiMessage(UINT, const CString& name, UINT msg, WPARAM, LPARAM lParam) override {
    // lParam is read as a string for CTRL_MSG_SEARCH alone, and only if it is not null; other
    // messages may carry something else there.
    HeardMessages().push_back(
        {name, msg, msg == CTRL_MSG_SEARCH && lParam ? CString(reinterpret_cast<LPCWSTR>(lParam)) : CString()});
    return 0;
  }
};

std::vector<CString> Searches() {
  std::vector<CString> texts;
  for (const Heard& h : HeardMessages())
    if (h.msg == CTRL_MSG_SEARCH) texts.push_back(h.text);
  return texts;
}

class SearchBoxTest : public ::testing::Test {
 protected:
  // env_ is a member and so is ready before this body runs. The recorder and both images are in
  // place before a test builds its first dialog.
  SearchBoxTest() {
    env_.Dui().AddDuiHandler(new CSearchRecorder);
    // The cancel button's close look and another one.
    WriteStrip(env_.Folder(), "skin/close.png", 12, 12, {RGB(200, 200, 200), RGB(255, 255, 255), RGB(150, 150, 150)});
    WriteStrip(env_.Folder(), "skin/alert.png", 12, 12, {RGB(255, 0, 0), RGB(255, 80, 80), RGB(200, 0, 0)});
  }
  ~SearchBoxTest() override {
    dialog_.reset();
    t::PumpUntilIdle();
  }
  template <typename T = CDuiSearchBox>
  T* Make(const std::string& attributes, const std::string& children = "", const std::string& tag = "search_box") {
    // The tag decides which class the factory creates, so T must fit it: the alert box needs both
    // its type and its tag. Each box gets the same placeholder text.
    dialog_ = MakeBodyDialog("<" + tag + " name=\"box\" pos=\"20,20,260,52\" default_txt=\"代號/名稱\" " +
                             attributes + ">" + children + "</" + tag + ">");
    auto* box = ControlAs<T>(*dialog_, u"box");
    EXPECT_NE(box, nullptr);
    // Messages sent while the dialog was being built are dropped, so a test sees only what it
    // causes itself.
    HeardMessages().clear();
    return box;
  }
  void ClickEdit(CDuiSearchBox* box) {
    const CRect rc = box->GetEdit()->GetRect();
    ClickAt(dialog_->m_hWnd, CPoint(rc.left + 5, rc.top + 5));
  }
  // No window is passed, so the keys depend on the focus: call ClickEdit first.
  void Type(const std::u16string& text) {
    t::TypeText(text);
    t::PumpUntilIdle();
  }
  void Key(UINT key) {
    t::KeyPress(key);
    t::PumpUntilIdle();
  }

  MarketEnvironment env_{"<res type=\"img\" name=\"IDB_ICON_CLOSE\" file=\"skin\\close.png\"/>"
                         "<res type=\"img\" name=\"IDB_ALERT\" file=\"skin\\alert.png\"/>"};
  std::unique_ptr<CDlgBase> dialog_;
};

TEST_F(SearchBoxTest, ThePlaceholderGoesOnClickAndComesBackOnEnterAndFocusLoss) {
  CDuiSearchBox* box = Make("");
  CDuiEdit* edit = box->GetEdit();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->GetTitle(), u"代號/名稱");
  ClickEdit(box);
  EXPECT_EQ(edit->GetTitle(), u"");
  // Enter in the empty box: the placeholder again, and an empty search.
  Key(VK_RETURN);
  EXPECT_EQ(edit->GetTitle(), u"代號/名稱");
  // The placeholder is back in the edit as its title, yet the search carries an empty text, so the
  // placeholder never reaches the handler as a search term.
  EXPECT_EQ(Searches(), (std::vector<CString>{u""}));
  // The placeholder counts as no text for the search button too.
  HeardMessages().clear();
  ClickAt(dialog_->m_hWnd, CenterOf(box->GetSearchButton()));
  EXPECT_EQ(Searches(), (std::vector<CString>{u""}));
  // Typed text is searched; leaving an emptied box restores the placeholder.
  ClickEdit(box);
  Type(u"2330");
  HeardMessages().clear();
  Key(VK_RETURN);
  EXPECT_EQ(Searches(), (std::vector<CString>{u"2330"}));
  // Four presses remove the four characters of "2330". The box stays empty while it has the focus;
  // the placeholder returns only after the click outside.
  for (int i = 0; i < 4; ++i) Key(VK_BACK);
  EXPECT_EQ(edit->GetTitle(), u"");
  ClickAt(dialog_->m_hWnd, CPoint(300, 200));
  EXPECT_EQ(edit->GetTitle(), u"代號/名稱");
}

TEST_F(SearchBoxTest, AutoSearchWaitsForTheLength) {
  CDuiSearchBox* box = Make("auto_search=\"2\"");
  ClickEdit(box);
  Type(u"2");
  // With a limit of 2, the single character "2" is too short; the second one makes "23" and starts
  // the search without Enter.
  EXPECT_TRUE(Searches().empty());
  Type(u"3");
  EXPECT_EQ(Searches(), (std::vector<CString>{u"23"}));
  // Off with -1.
  box = Make("auto_search=\"-1\"");
  ClickEdit(box);
  Type(u"233");
  EXPECT_TRUE(Searches().empty());
}

TEST_F(SearchBoxTest, TheCancelButtonShowsWhileThereIsTextAndClearsIt) {
  CDuiSearchBox* box = Make("");
  CDuiButton* cancel = box->GetCancelButton();
  ASSERT_NE(cancel, nullptr);
  // The placeholder does not count as text here either, so the button starts hidden.
  EXPECT_FALSE(cancel->GetVisible());
  ClickEdit(box);
  Type(u"2");
  EXPECT_TRUE(cancel->GetVisible());
  Key(VK_BACK);
  EXPECT_FALSE(cancel->GetVisible());
  Type(u"23");
  ASSERT_TRUE(cancel->GetVisible());
  ClickAt(dialog_->m_hWnd, CenterOf(cancel));
  EXPECT_EQ(box->GetEdit()->GetTitle(), u"");
  // The click that empties the edit must also leave the button in its resting state, not hovered
  // or pressed.
  EXPECT_EQ(cancel->GetState(), CDuiButton::Normal);
}

TEST_F(SearchBoxTest, TheHandlerHearsEachMessageOnceUnderItsSendersName) {
  CDuiSearchBox* box = Make("");
  struct Case {
    CControlBase* sender;
    UINT msg;
    std::vector<std::pair<CString, UINT>> heard;
  };
  // Releasing the search button yields two messages in a fixed order: first the search under the
  // box's name, then the button's own message. The other cases yield one each. The key sent is 'A'
  // because Enter would add a search.
  const Case cases[] = {
      {box->GetEdit(), CTRL_MSG_EDIT_TEXT_CHANGE, {{u"search_box.edit", CTRL_MSG_EDIT_TEXT_CHANGE}}},
      {box->GetEdit(), MSG_KEY_DOWN, {{u"search_box.edit", MSG_KEY_DOWN}}},
      {box->GetSearchButton(), CTRL_MSG_BUTTON_DOWN, {{u"search_box.search_btn", CTRL_MSG_BUTTON_DOWN}}},
      {box->GetSearchButton(), CTRL_MSG_BUTTON_UP,
       {{u"box", CTRL_MSG_SEARCH}, {u"search_box.search_btn", CTRL_MSG_BUTTON_UP}}},
      {box->GetCancelButton(), CTRL_MSG_BUTTON_UP, {{u"search_box.cancel_btn", CTRL_MSG_BUTTON_UP}}},
  };
  for (const Case& c : cases) {
    HeardMessages().clear();
    // As the child reports it: to its parent, the box.
    box->OnBaseMessage(c.sender->GetID(), c.msg, c.msg == MSG_KEY_DOWN ? 'A' : 0, 0);
    std::vector<std::pair<CString, UINT>> heard;
    for (const Heard& h : HeardMessages()) heard.emplace_back(h.name, h.msg);
    // Comparing the whole vectors checks names, order and number, so a message delivered twice
    // fails as well.
    EXPECT_EQ(heard, c.heard) << Narrow(c.sender->GetName()) << " " << c.msg;
  }
}

TEST_F(SearchBoxTest, TheColoursReachTheEditAndTheFrame) {
  CDuiSearchBox* box = Make("crback=\"0D90D6\" crtext=\"FFFFFF\" crframe=\"FF0000\"");
  EXPECT_EQ(box->GetBackColor(), 0xFF0D90D6u);
  EXPECT_EQ(box->GetEdit()->GetTextColor(), 0xFFFFFFFFu);
  RepaintAll(*dialog_);
  const t::PixelImage shot = Capture(dialog_->m_hWnd);
  ASSERT_TRUE(t::WritePng(shot, PngPath("search_box.png")));
  const CRect edit = box->GetEdit()->GetRect();
  // Near the lower right corner of the edit, away from the placeholder's text, only the background
  // colour shows.
  EXPECT_EQ(shot.ColorAt(edit.right - 2, edit.bottom - 3), RGB(0x0D, 0x90, 0xD6));
  // The frame along the left edge, the divider in the frame colour.
  int red = 0;
  // The frame may be blended with its surroundings, so four columns around the left edge at x 20
  // are tried and one clearly red pixel is enough. Row 36 is the middle of the box.
  for (int x = 19; x <= 22; ++x) red += GetRValue(shot.ColorAt(x, 36)) > 150 && GetBValue(shot.ColorAt(x, 36)) < 120;
  EXPECT_GT(red, 0);
  // The divider stands 49 pixels before the box's right edge, at column 211, and is compared
  // exactly.
  EXPECT_EQ(shot.ColorAt(260 - 49, 36), RGB(0xFF, 0, 0));
  // Outside loading the colours go to the edit at once.
  EXPECT_EQ(box->SetAttribute(u"crtext", u"00FF00", FALSE), 0);
  EXPECT_EQ(box->GetEdit()->GetTextColor(), 0xFF00FF00u);
  // An empty colour and an unknown attribute name are both refused with E_FAIL.
  EXPECT_EQ(box->SetAttribute(u"crback", u"", FALSE), E_FAIL);
  EXPECT_EQ(box->SetAttribute(u"no_such", u"1", FALSE), E_FAIL);
}

TEST_F(SearchBoxTest, ASkinChildRestylesTheEditInsteadOfAddingOne) {
  CDuiSearchBox* box = Make("", "<edit name=\"search_box.edit\" pos=\"2,2,-90,-2\"/><text name=\"box.hint\"/>");
  int edits = 0;
  // The child is matched by its name: "search_box.edit" moves the built-in edit to the new
  // position, while "box.hint" matches nothing and is appended at the end.
  for (CControlBase* child : box->GetControls()) edits += child->MatchClassName(u"edit") ? 1 : 0;
  EXPECT_EQ(edits, 1);
  EXPECT_EQ(box->GetEdit()->GetPosText(), u"2,2,-90,-2");
  EXPECT_EQ(box->GetControls().back()->GetName(), u"box.hint");
}

TEST_F(SearchBoxTest, TheAlertBoxClearsOnlyWithItsCloseImageAndKeepsEnterPlain) {
  auto* box = Make<CDuiAlertSearchBox>("cralertframe=\"FF0000\" alertskin=\"IDB_ALERT\"", "", "alert_searchbox");
  EXPECT_EQ(box->GetAlertFrameColor(), 0xFFFF0000u);
  EXPECT_EQ(box->GetAlertSkin(), u"IDB_ALERT");
  CDuiButton* cancel = box->GetCancelButton();
  ASSERT_NE(cancel, nullptr);
  EXPECT_FALSE(box->GetCloseImage().IsEmpty());
  // The box remembers the image its cancel button got at loading. A later click clears the text
  // only while the button still shows that image, which the two clicks below check in turn.
  EXPECT_EQ(box->GetCloseImage(), cancel->GetImageName());
  ClickEdit(box);
  Type(u"88");
  ASSERT_TRUE(cancel->GetVisible());
  // Another look on the button: the click only reaches the handler.
  cancel->SetAttribute(u"skin", u"IDB_ALERT", FALSE);
  ClickAt(dialog_->m_hWnd, CenterOf(cancel));
  EXPECT_EQ(box->GetEdit()->GetTitle(), u"88");
  cancel->SetAttribute(u"skin", box->GetCloseImage(), FALSE);
  ClickAt(dialog_->m_hWnd, CenterOf(cancel));
  EXPECT_EQ(box->GetEdit()->GetTitle(), u"");
  // Enter in the empty alert box searches without the placeholder.
  ClickEdit(box);
  HeardMessages().clear();
  Key(VK_RETURN);
  // The plain box would show its placeholder again at this point; the alert box leaves the edit
  // empty but still sends the empty search.
  EXPECT_EQ(box->GetEdit()->GetTitle(), u"");
  EXPECT_EQ(Searches(), (std::vector<CString>{u""}));
}

}  // namespace
