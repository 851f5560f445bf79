// The rich edit in real dialogs over the platform's text services: typing
// through real key presses (Shift, Caps Lock, punctuation, the keypad, the
// editing keys, Enter under each "wantreturn"/"wantctrlreturn" setting),
// Chinese committed by the input method, the length limit, password,
// read-only and disabled looks read from the pixels, text files, the
// picture button's messages, and a skin without a text services library.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dui/advanced/combo_box.h"
#include "dui/advanced/popup_list.h"
#include "dui/advanced/rich_edit.h"
#include "dui/advanced/rich_edit_host.h"
#include "dui/core/control_message.h"
#include "platform/testing/screen.h"
#include "platform/user/input_injection.h"
#include "tests/dui/advanced/advanced_support.h"

namespace {

using namespace advtest;

// RichEditTest puts this resource line in the skin by default, so its edits get text services.
// RichEditWithoutLibrary passes an empty string instead.
const char kTextServices[] = "<res type=\"api\" name=\"msftedit\" file=\"msftedit.dll\"/>";
// The same colour as crtext="F0F040" in the skins below, so text pixels can be counted by exact
// match.
constexpr COLORREF kText = RGB(0xF0, 0xF0, 0x40);

// The bytes of UTF-16LE text, with a byte-order mark when asked.
std::string Utf16Bytes(const std::u16string& text, bool mark) {
  // The mark FF FE is U+FEFF with its low byte first, matching the order the loop writes.
  std::string bytes = mark ? std::string("\xFF\xFE") : std::string();
  for (char16_t c : text) {
    // The low byte goes first: U+53F0 becomes F0 53. A character beyond the basic plane is already
    // two units here and gives four bytes.
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

class RichEditTest : public ::testing::Test {
 protected:
  explicit RichEditTest(const std::string& resources = kTextServices) : env_(resources) {}
  ~RichEditTest() override {
    // The lock keys are set through the platform and not through the dialog, so they are switched
    // off here to keep a Caps Lock case from reaching the next test.
    platform::InjectLockKeys(false, false);
    // The dialog goes while env_ still exists, and the pump then handles whatever its closing has
    // posted.
    dialog_.reset();
    t::PumpUntilIdle();
  }
  // Builds the dialog from a skin body and keeps its window handle for clicks and captures. Files
  // and pictures that the body names must be written before this call.
  void Make(const std::string& body, int width = 400, int height = 300) {
    dialog_ = MakeBodyDialog(body, width, height);
    hwnd_ = dialog_->m_hWnd;
  }
  CDuiRichEdit* Edit(const char16_t* name) { return ControlAs<CDuiRichEdit>(*dialog_, name); }
  // Focuses an edit the way a user does, by a click at its centre. The clock first moves on a
  // second so that this click is not paired with an earlier one. A failed ASSERT leaves only this
  // helper, and the calling test goes on.
  void Focus(CDuiRichEdit* edit) {
    t::AdvanceTime(1000);
    ClickAt(hwnd_, CenterOf(edit));
    ASSERT_TRUE(edit->IsFocused());
  }
  // The modifiers are held around the key and released in reverse order. Pumping until idle lets
  // the key's messages finish, so the caller can read the text straight away.
  void Press(UINT key, bool shift = false, bool control = false) {
    if (control) t::KeyDown(VK_CONTROL);
    if (shift) t::KeyDown(VK_SHIFT);
    t::KeyPress(key);
    if (shift) t::KeyUp(VK_SHIFT);
    if (control) t::KeyUp(VK_CONTROL);
    t::PumpUntilIdle();
  }

  // Declared before dialog_, so it is built first and destroyed last; the dialog depends on what
  // it sets up.
  AdvancedEnvironment env_;
  std::unique_ptr<CDlgBase> dialog_;
  HWND hwnd_ = nullptr;
};

TEST_F(RichEditTest, TypingThroughRealKeys) {
  // One single-line edit and three multi-line ones. The last two each switch off a single Enter
  // setting, so a difference in the result comes from that setting.
  Make("<richedit name=\"line\" pos=\"20,20,380,50\" crtext=\"F0F0F0\"/>"
       "<richedit name=\"multi\" pos=\"20,60,380,120\" multiline=\"1\"/>"
       "<richedit name=\"noreturn\" pos=\"20,130,380,190\" multiline=\"1\" wantreturn=\"0\"/>"
       "<richedit name=\"noctrlreturn\" pos=\"20,200,380,260\" multiline=\"1\" wantctrlreturn=\"false\"/>");
  // The defaults keep the table short: {'A'} is a plain key, {'B', true} adds Shift and {'B',
  // false, true} adds Control.
  struct Key {
    UINT key;
    bool shift = false;
    bool control = false;
  };
  struct Case {
    const char* what;
    const char16_t* edit;
    bool capsLock;
    std::vector<Key> keys;
    const char16_t* text;
  };
  // The expected characters follow the US key layout, such as Shift+2 for "@". The "editing keys"
  // row runs so: "abcd", two steps left to stand after "b", Backspace gives "acd", Home and Delete
  // give "cd", End and X give "cdx". With Caps Lock on, Shift turns a letter back to lower case,
  // hence "Ab".
  const Case cases[] = {
      {"letters", u"line", false, {{'A'}, {'B', true}, {'C'}}, u"aBc"},
      {"caps lock", u"line", true, {{'A'}, {'B', true}}, u"Ab"},
      {"shifted digits", u"line", false, {{'2', true}, {'9', true}, {'0', true}, {'1'}}, u"@()1"},
      {"punctuation", u"line", false,
       {{VK_OEM_1}, {VK_OEM_1, true}, {VK_OEM_COMMA}, {VK_OEM_PERIOD}, {VK_OEM_2, true}, {VK_OEM_7}}, u";:,.?'"},
      {"keypad", u"line", false, {{VK_NUMPAD1}, {VK_NUMPAD0}, {VK_MULTIPLY}, {VK_DECIMAL}}, u"10*."},
      {"editing keys", u"line", false,
       {{'A'}, {'B'}, {'C'}, {'D'}, {VK_LEFT}, {VK_LEFT}, {VK_BACK}, {VK_HOME}, {VK_DELETE}, {VK_END}, {'X'}},
       u"cdx"},
      {"tab, function keys and control letters", u"line", false, {{'A'}, {VK_TAB}, {VK_F5}, {'B', false, true}},
       u"a"},
      {"space", u"line", false, {{'A'}, {VK_SPACE}, {'B'}}, u"a b"},
      {"one line ignores Enter", u"line", false, {{'A'}, {VK_RETURN}, {'B'}}, u"ab"},
      {"Enter", u"multi", false, {{'A'}, {VK_RETURN}, {'B'}}, u"a\r\nb"},
      {"Ctrl+Enter", u"multi", false, {{'A'}, {VK_RETURN, false, true}, {'B'}}, u"a\r\nb"},
      {"wantreturn off", u"noreturn", false, {{'A'}, {VK_RETURN}, {VK_RETURN, false, true}, {'B'}}, u"ab"},
      {"wantctrlreturn off", u"noctrlreturn", false, {{'A'}, {VK_RETURN, false, true}, {VK_RETURN}, {'B'}},
       u"a\r\nb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CDuiRichEdit* edit = Edit(c.edit);
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(edit->HasTextServices());
    // Most rows share the edit "line", so the text of the row before has to be cleared first.
    edit->SetControlTitle(CString());
    Focus(edit);
    // Set anew for each row, because the state would otherwise carry over from the Caps Lock row.
    // The second argument stays true, as the keypad row expects digits and not caret movement.
    platform::InjectLockKeys(c.capsLock, true);
    t::PumpUntilIdle();
    for (const Key& k : c.keys) Press(k.key, k.shift, k.control);
    EXPECT_EQ(edit->GetText(), CString(c.text));
  }
}

TEST_F(RichEditTest, ChineseFromTheInputMethod) {
  Make("<richedit name=\"edit\" pos=\"20,20,380,50\"/><richedit name=\"other\" pos=\"20,60,380,90\"/>");
  CDuiRichEdit* edit = Edit(u"edit");
  Focus(edit);
  Press('A');
  // The commit comes between two real key presses, so the check covers the order of both input
  // paths as well as the characters.
  t::ImeCommit(u"台積電");
  t::PumpUntilIdle();
  Press('B');
  EXPECT_EQ(edit->GetText(), CString(u"a台積電b"));
  // Committed text goes to the focused edit alone; the second edit stays empty.
  EXPECT_EQ(Edit(u"other")->GetText(), CString());
  // Text beyond the basic plane arrives as a pair and stays one.
  t::ImeCommit(u"\xD842\xDFB7");
  t::PumpUntilIdle();
  // D842 DFB7 is the surrogate pair for U+20BB7. Both units must come back, in order, after the
  // text already there.
  EXPECT_EQ(edit->GetText(), CString(u"a台積電b\xD842\xDFB7"));
}

TEST_F(RichEditTest, LengthLimitReadOnlyAndTitle) {
  Make("<richedit name=\"zero\" pos=\"20,20,380,40\" maxchar=\"0\"/>"
       "<richedit name=\"negative\" pos=\"20,50,380,70\" maxchar=\"-5\"/>"
       "<richedit name=\"ten\" pos=\"20,80,380,100\" maxchar=\"10\"/>"
       "<richedit name=\"readonly\" pos=\"20,110,380,130\" readonly=\"1\"/>");
  // Longer than 32767, so that the limit of the edits with "maxchar" 0 and -5 shows as well as the
  // limit of 10.
  const CString longText(std::u16string(40000, u'x').c_str());
  const struct {
    const char16_t* name;
    // Zero and negative limits do not mean "no text": both fall back to 32767 characters.
    int kept;
  } rows[] = {{u"zero", 32767}, {u"negative", 32767}, {u"ten", 10}};
  for (const auto& row : rows) {
    CDuiRichEdit* edit = Edit(row.name);
    // The limit also cuts text set by the program, not only typed text: 40000 characters go in and
    // the row's count remains.
    edit->SetControlTitle(longText);
    EXPECT_EQ(edit->GetText().GetLength(), row.kept) << Narrow(row.name);
  }
  // The title replaces everything; typing into a read-only text does not.
  CDuiRichEdit* readOnly = Edit(u"readonly");
  // Two titles in a row show that the second replaces the first and is not appended. They also
  // show that read-only does not block the program itself.
  readOnly->SetControlTitle(u"first");
  readOnly->SetControlTitle(u"fixed");
  EXPECT_EQ(readOnly->GetText(), CString(u"fixed"));
  // A read-only edit still takes the focus, so the keys below do reach it and are refused there.
  Focus(readOnly);
  Press('A');
  Press(VK_BACK);
  t::ImeCommit(u"字");
  t::PumpUntilIdle();
  EXPECT_EQ(readOnly->GetText(), CString(u"fixed"));
}

TEST_F(RichEditTest, PasswordAndDisabledLooks) {
  // Both edits are 200 by 30 with the same text colour, so their pixels can be compared one to
  // one.
  Make("<richedit name=\"secret\" pos=\"20,20,220,50\" password=\"1\" crtext=\"F0F040\"/>"
       "<richedit name=\"stars\" pos=\"20,60,220,90\" crtext=\"F0F040\"/>");
  CDuiRichEdit* secret = Edit(u"secret");
  CDuiRichEdit* stars = Edit(u"stars");
  secret->SetControlTitle(u"HHHH");
  stars->SetControlTitle(u"****");
  RepaintAll(*dialog_);
  t::PixelImage shot = Capture(hwnd_);
  // The mask is only a matter of drawing; GetText still returns the real characters.
  EXPECT_EQ(secret->GetText(), CString(u"HHHH"));
  // The secret shows exactly what four mask characters show.
  const CRect a = secret->GetRect(), b = stars->GetRect();
  int differences = 0, ink = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) {
      // Compares the pixels at the same offset inside each edit. The comparison adds 1 for a
      // mismatch and 0 otherwise.
      differences += shot.ColorAt(a.left + x, a.top + y) != shot.ColorAt(b.left + x, b.top + y);
      // Guards the comparison: two edits that drew no text at all would also show no differences.
      ink += shot.ColorAt(a.left + x, a.top + y) == kText;
    }
  EXPECT_EQ(differences, 0);
  EXPECT_GT(ink, 0);

  // Disabled: grey text; enabled again: its own colour back.
  stars->SetDisable(TRUE);
  RepaintAll(*dialog_);
  // A capture is a picture of one moment, so it is taken again after the repaint.
  shot = Capture(hwnd_);
  EXPECT_EQ(stars->GetEditState(), CDuiRichEdit::Disabled);
  // Not one pixel may keep the edit's own colour while it is disabled; the system's grey takes its
  // place.
  EXPECT_EQ(shot.CountColor(kText, b), 0);
  EXPECT_GT(shot.CountColor(::GetSysColor(COLOR_GRAYTEXT), b), 0);
  stars->SetDisable(FALSE);
  RepaintAll(*dialog_);
  EXPECT_GT(Capture(hwnd_).CountColor(kText, b), 0);
}

TEST_F(RichEditTest, TextFilesWithAndWithoutAMarkAndOfOddLength) {
  env_.Folder().Write("bom.txt", Utf16Bytes(u"台積電 ok", true));
  env_.Folder().Write("plain.txt", Utf16Bytes(u"plain", false));
  // Three characters make six bytes and "Z" is a seventh. It cannot form a whole unit and is
  // expected to be dropped.
  env_.Folder().Write("odd.txt", Utf16Bytes(u"odd", false) + "Z");
  env_.Folder().Write("mark_only.txt", std::string("\xFF\xFE"));
  // The files must exist by now, since the edits load them while the dialog is created. A missing
  // file and an absolute path outside the skin folder both leave an edit empty without stopping
  // the dialog.
  Make("<richedit name=\"bom\" pos=\"20,20,380,40\" file=\"bom.txt\"/>"
       "<richedit name=\"plain\" pos=\"20,50,380,70\" file=\"plain.txt\"/>"
       "<richedit name=\"odd\" pos=\"20,80,380,100\" file=\"odd.txt\"/>"
       "<richedit name=\"mark\" pos=\"20,110,380,130\" file=\"mark_only.txt\"/>"
       "<richedit name=\"missing\" pos=\"20,140,380,160\" file=\"missing.txt\"/>"
       "<richedit name=\"outside\" pos=\"20,170,380,190\" file=\"/etc/hostname\"/>"
       "<richedit name=\"chosen\" pos=\"20,200,380,220\" file=\"plain.txt\" startchar=\"1\" endchar=\"3\"/>");
  const struct {
    const char16_t* name;
    const char16_t* text;
  } rows[] = {{u"bom", u"台積電 ok"}, {u"plain", u"plain"}, {u"odd", u"odd"},
              {u"mark", u""},        {u"missing", u""},     {u"outside", u""}};
  for (const auto& row : rows) EXPECT_EQ(Edit(row.name)->GetText(), CString(row.text)) << Narrow(row.name);
  // The selection after creation: "startchar" to "endchar".
  CDuiRichEdit* chosen = Edit(u"chosen");
  CHARRANGE range{};
  // The range starts as 0, 0, so a message that filled in nothing would fail the checks. The end
  // is exclusive: 1 to 3 selects "la" in "plain".
  chosen->TxSendMessage(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range), nullptr);
  EXPECT_EQ(range.cpMin, 1);
  EXPECT_EQ(range.cpMax, 3);
}

TEST_F(RichEditTest, ThePictureButtonAndTheTextReportMessageSix) {
  // Four frames in distinct colours, so a single pixel tells which one is drawn. The first, red,
  // is the button at rest.
  WriteStrip(env_.Folder(), "small.png", 12, 12,
             {RGB(200, 0, 0), RGB(0, 200, 0), RGB(0, 0, 200), RGB(200, 200, 0)});
  Make("<richedit name=\"edit\" pos=\"20,20,220,50\" small-image=\"small.png\"/>"
       "<richedit name=\"plain\" pos=\"20,60,220,90\"/>");
  CDuiRichEdit* edit = Edit(u"edit");
  ASSERT_NE(edit->GetSmallImage(), nullptr);
  // The text ends before the button: 12 wide, 3 more pixels of gap.
  EXPECT_EQ(edit->GetTextRect(), CRect(26, 24, 220 - 12 - 3, 46));
  // Two pixels of margin and half of the 12-pixel picture in from the right edge: x = 212, beyond
  // the text's end at 205.
  const CPoint button(220 - 2 - 6, 35);
  EXPECT_EQ(Capture(hwnd_).ColorAt(button.x, button.y), RGB(200, 0, 0));
  // Drops what creating the dialog has reported, so that the list holds only the clicks below.
  Messages().clear();
  t::AdvanceTime(1000);
  ClickAt(hwnd_, button);
  t::AdvanceTime(1000);
  ClickAt(hwnd_, CPoint(60, 35));
  t::AdvanceTime(1000);
  ClickAt(hwnd_, CPoint(200, 75));  // no picture: the right end is text
  // Each click reports twice, with a last value of 1 and then 2. The value before it tells the
  // place: 1 for the picture button, 2 for the text.
  const std::vector<Message> expected{
      {u"edit", CTRL_MSG_EDIT_CLICK, 1, 1},  {u"edit", CTRL_MSG_EDIT_CLICK, 1, 2},
      {u"edit", CTRL_MSG_EDIT_CLICK, 2, 1},  {u"edit", CTRL_MSG_EDIT_CLICK, 2, 2},
      {u"plain", CTRL_MSG_EDIT_CLICK, 2, 1}, {u"plain", CTRL_MSG_EDIT_CLICK, 2, 2},
  };
  std::vector<Message> clicks;
  // The dialog may send other messages for the same clicks; only the edit clicks are compared, in
  // their order.
  for (const Message& m : Messages())
    if (m.msg == CTRL_MSG_EDIT_CLICK) clicks.push_back(m);
  EXPECT_EQ(clicks, expected);
  // A picture that cannot be loaded leaves none.
  EXPECT_EQ(edit->SetAttribute(u"small-image", u"missing.png", TRUE), E_FAIL);
  EXPECT_EQ(edit->GetSmallImage(), nullptr);
}

class RichEditWithoutLibrary : public RichEditTest {
 protected:
  RichEditWithoutLibrary() : RichEditTest("") {}
};

TEST_F(RichEditWithoutLibrary, DrawsItsFrameAndPicturesAndTakesNoTyping) {
  // An earlier test in the same run may have left the library loaded, so an empty resource list is
  // not enough. This has to happen before the edit is created.
  FreeTextServicesLibrary();
  WriteStrip(env_.Folder(), "frame.png", 10, 10,
             {RGB(90, 90, 90), RGB(100, 100, 100), RGB(110, 110, 110), RGB(120, 120, 120)});
  WriteStrip(env_.Folder(), "left.png", 8, 8, {RGB(0, 200, 200), RGB(0, 160, 160), RGB(0, 120, 120), RGB(0, 80, 80)});
  Make("<richedit name=\"edit\" pos=\"20,20,220,50\" image=\"frame.png\" left-image=\"left.png\"/>");
  CDuiRichEdit* edit = Edit(u"edit");
  ASSERT_NE(edit, nullptr);
  EXPECT_FALSE(edit->HasTextServices());
  // 1 is S_FALSE, the answer for a message that was not handled.
  EXPECT_EQ(edit->TxSendMessage(WM_CHAR, 'a', 0, nullptr), 1);
  // The focus does not depend on text services, so the key below does reach the edit and leaves
  // its text empty.
  Focus(edit);
  Press('A');
  EXPECT_EQ(edit->GetText(), CString());
  RepaintAll(*dialog_);
  const t::PixelImage shot = Capture(hwnd_);
  // Focused: the third frame picture and the third left picture.
  EXPECT_EQ(shot.ColorAt(120, 35), RGB(110, 110, 110));
  EXPECT_EQ(shot.ColorAt(26, 35), RGB(0, 120, 120));
}

// Mostly a scene saved as a picture for a person to look at. The checks cover that the list opens,
// the screen can be composed and saved, and the selection is highlighted.
TEST_F(RichEditTest, PictureOfAnOpenComboListAndChineseTextWithASelection) {
  WriteStrip(env_.Folder(), "del.png", 12, 12, {RGB(230, 80, 80), RGB(250, 120, 120), RGB(200, 40, 40), RGB(0, 0, 0)});
  Make("<richedit name=\"edit\" pos=\"20,20,300,50\" crtext=\"F0F0F0\" fontwidth=\"16\"/>"
       "<combobox name=\"combo\" pos=\"20,70,220,94\" list-height=\"110\" del-image=\"del.png\" crhover=\"FF2060A0\">"
       "<item name=\"台積電\" value=\"2330\" desc=\"TSMC\"/><item name=\"鴻海\" value=\"2317\" desc=\"Foxconn\"/>"
       "<item name=\"聯發科\" value=\"2454\" desc=\"MediaTek\"/></combobox>",
       320, 220);
  CDuiRichEdit* edit = Edit(u"edit");
  edit->SetControlTitle(u"台積電 TSMC 2330");
  Focus(edit);
  CHARRANGE range{0, 3};
  // Selects the three Chinese characters at the start; the end of the range is exclusive.
  edit->TxSendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range), nullptr);
  auto* combo = ControlAs<CDuiComboBox>(*dialog_, u"combo");
  // Hands the combo box the message that a click on an edit's picture button sends, which opens
  // the list without finding the button's position.
  combo->HandleControlMessage(combo->GetID(), CTRL_MSG_EDIT_CLICK, 1, 1);
  t::PumpUntilIdle();
  CPopupList* list = combo->GetPopupList();
  ASSERT_NE(list, nullptr);
  const CRect row = list->GetItem(1).rect;
  // Hovers over the second row, in the list window's own coordinates, so that the saved picture
  // shows the hover colour.
  t::MouseMove(list->m_hWnd, CPoint(row.left + 20, row.top + row.Height() / 2));
  t::PumpUntilIdle();
  RepaintAll(*dialog_);
  RECT window{};
  ::GetWindowRect(hwnd_, &window);
  t::PixelImage screen;
  // The list is a window of its own, so capturing the dialog would leave it out. The screen area
  // under the dialog's window rectangle is composed instead.
  ASSERT_TRUE(t::ComposeScreenArea(window, screen));
  ASSERT_TRUE(t::WritePng(screen, PngPath("rich_edit_combo.png")));
  // The selection is highlighted in the edit.
  EXPECT_GT(Capture(hwnd_).CountColor(::GetSysColor(COLOR_HIGHLIGHT), edit->GetRect()), 0);
}

}  // namespace
