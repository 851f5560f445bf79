// The combo box in a real dialog: selection by value, the list it opens
// (where, and what a click on a row does), deleting items, the Down key and
// the layout JSON.
#include <gtest/gtest.h>

#include <rapidjson/document.h>
#include <rapidjson/writer.h>

#include "dui/advanced/combo_box.h"
#include "dui/advanced/popup_list.h"
#include "dui/controls/dui_panel.h"
#include "dui/controls/dui_scroll.h"
#include "dui/core/control_message.h"
#include "tests/dui/advanced/advanced_support.h"

using namespace advtest;

namespace {

// Drives a combo box inside a real dialog and compares its title, value, index, list window and
// saved JSON with fixed expectations. The fixture builds the dialog from XML, and the tests act on
// the box through direct control messages or simulated mouse and key input, pumping the message
// queue before they look at the result. These four items serve most tests: two of them share the
// value "b", so selecting by value has a tie to settle. Notifications collect in the shared
// Messages() record, which a test clears just before the step it wants to observe.
const char kItems[] =
    "<item name=\"Alpha\" value=\"a\"/><item name=\"Beta\" value=\"b\" desc=\"second\"/>"
    "<item name=\"Beta again\" value=\"b\"/><item name=\"Gamma\" value=\"c\" crtext=\"FF0000\"/>";

// The destructor drops the dialog first and then pumps, so window work left over from closing runs
// while env_ is still alive.
class ComboBoxTest : public ::testing::Test {
 protected:
  ~ComboBoxTest() override {
    dialog_.reset();
    t::PumpUntilIdle();
  }
  // Builds a 200 x 24 box whose bottom edge is at y = 54, the line the list positions below are
  // measured from. The dialog owns the returned box, and the next Make replaces that dialog, so a
  // pointer from an earlier call must not be used afterwards.
  CDuiComboBox* Make(const std::string& attributes, const std::string& items = kItems) {
    dialog_ = MakeRootDialog("", "<combobox name=\"combo\" pos=\"20,30,220,54\" " + attributes + ">" + items +
                                     "</combobox>");
    auto* combo = ControlAs<CDuiComboBox>(*dialog_, u"combo");
    EXPECT_NE(combo, nullptr);
    return combo;
  }
  // Calls the box's handler directly under its own ID, bypassing mouse input, then pumps so that
  // queued work is done before the caller checks anything.
  void Send(CDuiComboBox* combo, UINT msg, WPARAM wParam, LPARAM lParam) {
    combo->HandleControlMessage(combo->GetID(), msg, wParam, lParam);
    t::PumpUntilIdle();
  }
  static std::string Saved(CDuiComboBox* combo) {
    rapidjson::Document document;
    // A new rapidjson document is null, and members can only be added once it is an object.
    document.SetObject();
    combo->SaveToJson(document, document.GetAllocator());
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    document.Accept(writer);
    return buffer.GetString();
  }
  static void Restore(CDuiComboBox* combo, const std::string& json) {
    rapidjson::Document document;
    document.Parse(json.c_str());
    // A fatal assertion needs a function returning void and leaves only this helper; the calling
    // test carries on.
    ASSERT_FALSE(document.HasParseError()) << json;
    combo->LoadFromJson(document);
  }

  AdvancedEnvironment env_;
  // Declared after env_, so it would be destroyed before it even without the explicit reset.
  std::unique_ptr<CDlgBase> dialog_;
};

TEST_F(ComboBoxTest, TheValueSelectsTheFirstItemWithIt) {
  struct Case {
    const char16_t* value;
    const char16_t* title;
    int index;
  };
  // Items 1 and 2 both hold "b", and the first one wins, giving index 1 and never "Beta again".
  // The unknown "zz" comes last, so it also shows that an earlier selection is cleared.
  const Case cases[] = {{u"a", u"Alpha", 0}, {u"b", u"Beta", 1}, {u"c", u"Gamma", 3}, {u"zz", u"", -1}};
  CDuiComboBox* combo = Make("");
  for (const Case& c : cases) {
    combo->SetComboValue(c.value);
    EXPECT_EQ(combo->GetTitle(), c.title) << platform::Utf16ToUtf8(c.value);
    EXPECT_EQ(combo->GetSelectedIndex(), c.index);
  }
  // The loop ended on "zz", hence -1.
  EXPECT_EQ(Saved(combo), "{\"combo\":{\"select\":-1}}");
}

TEST_F(ComboBoxTest, XmlItemsReadTheirColoursAndTheValueAttributePicksTheTitle) {
  CDuiComboBox* combo = Make("value=\"c\"");
  ASSERT_EQ(combo->GetItems().size(), 4u);
  EXPECT_EQ(combo->GetTitle(), u"Gamma");
  EXPECT_TRUE(combo->IsReadOnly());
  EXPECT_EQ(combo->GetItems()[0].clrText, 0xFF001423u);
  EXPECT_EQ(combo->GetItems()[0].clrDesc, 0xFFFFFFFFu);
  // Only the low 24 bits are compared, since "FF0000" in the XML gives no alpha.
  EXPECT_EQ(combo->GetItems()[3].clrText & 0xFFFFFF, 0xFF0000u);
  // "value" once the items exist does what SetComboValue does.
  combo->SetAttribute(u"value", u"a", FALSE);
  EXPECT_EQ(combo->GetTitle(), u"Alpha");
}

TEST_F(ComboBoxTest, DeletingTheSelectedItemClearsTheTextButKeepsTheValue) {
  CDuiComboBox* combo = Make("value=\"c\"");
  // Valid indices are 0 to 3; 7 and -1 are ignored and the count stays at four.
  combo->DeleteItem(7);
  combo->DeleteItem(-1);
  EXPECT_EQ(combo->GetItems().size(), 4u);
  combo->DeleteItem(3);
  EXPECT_EQ(combo->GetItems().size(), 3u);
  EXPECT_EQ(combo->GetTitle(), u"");
  // After the deletion no item has the value "c" any more, so value and title may disagree; code
  // reading the value can't assume a matching item.
  EXPECT_EQ(combo->GetComboValue(), u"c");
  EXPECT_EQ(Saved(combo), "{\"combo\":{\"select\":-1}}");
}

TEST_F(ComboBoxTest, TheListOpensBelowOrAboveAtTheGivenSize) {
  struct Case {
    const char* attributes;
    CRect client;  // in the dialog's client area
  };
  // The list starts at the box's bottom, y = 54. By default it takes the box's width and ends at
  // 54 + 96 + 4 + 38 = 192 for four rows. A list-width of 0 also means the box's width, while 120
  // ends at x = 140. Reversed, the list's bottom is 54 - 24 = 30 and its top 30 - 80 = -50, above
  // the client area.
  const Case cases[] = {
      {"", CRect(20, 54, 220, 54 + 4 * 24 + 4 + 38)},
      {"list-width=\"0\" list-height=\"60\"", CRect(20, 54, 220, 114)},
      {"list-width=\"120\" list-height=\"200\"", CRect(20, 54, 140, 254)},
      {"isReverse=\"1\" object-height=\"24\" list-height=\"80\"", CRect(20, 54 - 24 - 80, 220, 54 - 24)},
  };
  for (const Case& c : cases) {
    CDuiComboBox* combo = Make(c.attributes);
    Send(combo, CTRL_MSG_EDIT_CLICK, 1, 1);
    CPopupList* list = combo->GetPopupList();
    ASSERT_NE(list, nullptr) << c.attributes;
    // The list is a window of its own, so the expected client rectangle is moved to screen
    // coordinates before the comparison.
    const POINT topLeft = t::ClientToScreenPoint(dialog_->m_hWnd, c.client.TopLeft());
    const RECT rc = WindowRectOf(list->m_hWnd);
    EXPECT_EQ(CRect(rc), CRect(topLeft, c.client.Size())) << c.attributes;
  }
}

TEST_F(ComboBoxTest, InAScrolledPanelTheListOpensUnderTheBoxAsShown) {
  dialog_ = MakeRootDialog("", "<div name=\"panel\" pos=\"0,0,400,200\" scroll=\"1\" virtual-height=\"600\">"
                               "<combobox name=\"combo\" pos=\"20,230,220,254\" list-height=\"60\">" +
                                   std::string(kItems) + "</combobox></div>");
  auto* panel = ControlAs<CDuiPanel>(*dialog_, u"panel");
  auto* combo = ControlAs<CDuiComboBox>(*dialog_, u"combo");
  ASSERT_NE(panel, nullptr);
  ASSERT_NE(combo, nullptr);
  // Unscrolled, the list takes the 60 pixels under the box's bottom edge: 254 to 314.
  EXPECT_EQ(combo->GetListRect(), CRect(20, 254, 220, 314));
  // The distance per wheel notch is not assumed; the test reads the resulting offset from the
  // panel and uses that.
  for (int i = 0; i < 6; ++i) t::Wheel(dialog_->m_hWnd, CPoint(300, 100), -120);
  t::PumpUntilIdle();
  const int top = panel->GetVirtualTop();
  // With an offset of zero the checks below would only repeat the unscrolled case.
  ASSERT_GT(top, 0);
  EXPECT_EQ(combo->GetListRect(), CRect(20, 254 - top, 220, 314 - top));
  Send(combo, CTRL_MSG_EDIT_CLICK, 2, 1);
  ASSERT_NE(combo->GetPopupList(), nullptr);
  const POINT topLeft = t::ClientToScreenPoint(dialog_->m_hWnd, CPoint(20, 254 - top));
  EXPECT_EQ(CRect(WindowRectOf(combo->GetPopupList()->m_hWnd)), CRect(topLeft, CSize(200, 60)));
}

TEST_F(ComboBoxTest, AScrollingListShowsTheSelectedRow) {
  std::string items;
  // Twenty rows of 24 plus 4 make 484 pixels of content for a list 100 high, so it has to scroll.
  for (int i = 0; i < 20; ++i)
    items += "<item name=\"n" + std::to_string(i) + "\" value=\"v" + std::to_string(i) + "\"/>";
  CDuiComboBox* combo = Make("list-height=\"100\" value=\"v15\"", items);
  Send(combo, CTRL_MSG_EDIT_CLICK, 2, 1);
  CPopupList* list = combo->GetPopupList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetHoverItem(), 15);
  ASSERT_TRUE(list->GetScrollBar()->GetVisible());
  // Rows up to the selected one: 4 + 16 x 24 = 388; (388 - 100) x 484 / (484 - 100).
  EXPECT_EQ(list->GetScrollBar()->GetScrollCurrentPos(), (388 - 100) * 484 / (484 - 100));
  // The selected row is on screen.
  const CRect row = list->GetItem(15).rect;
  // Item rectangles are in content coordinates; subtracting the offset gives the place in the
  // window. Row 15 spans 364 to 388, so an offset of 288 puts it at 76 to 100, just inside the
  // lower edge.
  const int offset = list->GetScrollOffset();
  EXPECT_GE(row.top - offset, 0);
  EXPECT_LE(row.bottom - offset, 100);
}

TEST_F(ComboBoxTest, AClickOnTheBoxThenOnARowChoosesIt) {
  CDuiComboBox* combo = Make("value=\"a\"");
  ClickAt(dialog_->m_hWnd, CenterOf(combo));
  CPopupList* list = combo->GetPopupList();
  ASSERT_NE(list, nullptr);
  // The handle is kept apart because the list object can't be asked for it once the list has
  // closed.
  const HWND listWnd = list->m_hWnd;
  // A second press while open does nothing.
  Send(combo, CTRL_MSG_EDIT_CLICK, 1, 1);
  EXPECT_EQ(combo->GetPopupList(), list);
  // Drops what opening the list reported, so the exact comparison at the end sees only the choice.
  Messages().clear();
  const CPoint row(30, list->GetItem(3).rect.CenterPoint().y);
  // The move comes before the click so that the hover row can be checked first.
  t::MouseMove(listWnd, row);
  t::PumpUntilIdle();
  ASSERT_EQ(list->GetHoverItem(), 3);
  t::Click(listWnd, CPoint(30, list->GetItem(3).rect.CenterPoint().y));
  t::PumpUntilIdle();
  EXPECT_FALSE(::IsWindow(listWnd));
  EXPECT_EQ(combo->GetPopupList(), nullptr);
  EXPECT_EQ(combo->GetTitle(), u"Gamma");
  EXPECT_EQ(combo->GetComboValue(), u"c");
  // One notification is expected, carrying the row index 3.
  const std::vector<Message> expected{{u"combo", CTRL_MSG_LIST_SELECT, kPopupListMessage, 3}};
  EXPECT_EQ(Messages(), expected);
}

// Deletes the box when it hears its text change.
class CDeleteOnTextChange : public CDuiHandler {
 public:
  LRESULT OnDuiMessage(UINT, const CString& name, UINT msg, WPARAM, LPARAM) override {
    if (!armed || name != u"combo" || msg != CTRL_MSG_EDIT_TEXT_CHANGE) return 0;
    // Disarmed before the delete, so a text change raised during destruction can't enter the
    // branch again. The test also reads the flag to learn that the handler ran.
    armed = false;
    // The box is destroyed while its own notice is still being delivered, so code returning from
    // that notice must not touch the box.
    if (CDlgBase* owner = dialog) delete owner->GetControl(name);
    return 0;
  }
  DuiWeakRef<CDlgBase> dialog;
  bool armed = false;
};

// The chosen row's title goes into the box's native window, whose change
// notice reaches a handler that deletes the box: the list closes with it.
TEST_F(ComboBoxTest, AHandlerMayDeleteTheBoxOnTheTextOfTheChosenRow) {
  // readonly="0" overrides the read-only state that a box has by default.
  CDuiComboBox* combo = Make("value=\"a\" readonly=\"0\" duimsg=\"edittextchange\"");
  auto* handler = new CDeleteOnTextChange;
  handler->dialog = dialog_.get();
  env_.Dui().AddDuiHandler(handler);
  // Focused as the Tab key does it, then Down opens the list.
  dialog_->SetFocusControl(combo);
  t::PumpUntilIdle();
  ASSERT_NE(combo->GetNativeEdit(), nullptr);
  t::KeyPress(VK_DOWN);
  t::PumpUntilIdle();
  CPopupList* list = combo->GetPopupList();
  ASSERT_NE(list, nullptr);
  const HWND listWnd = list->m_hWnd;
  const CPoint row(30, list->GetItem(3).rect.CenterPoint().y);
  t::MouseMove(listWnd, row);
  t::PumpUntilIdle();
  // Armed only now, because a text change while the list was being opened would delete the box too
  // early.
  handler->armed = true;
  t::Click(listWnd, row);
  t::PumpUntilIdle();
  EXPECT_FALSE(handler->armed);
  EXPECT_EQ(dialog_->GetControl(u"combo"), nullptr);
  EXPECT_FALSE(::IsWindow(listWnd));
}

TEST_F(ComboBoxTest, ARowOutsideTheListKeepsTheTitleAndValueAndCloses) {
  CDuiComboBox* combo = Make("value=\"b\"");
  Send(combo, CTRL_MSG_EDIT_CLICK, 1, 1);
  ASSERT_NE(combo->GetPopupList(), nullptr);
  // Row -1 stands for no row: the list closes and the selection stays as it was.
  Send(combo, CTRL_MSG_LIST_SELECT, kPopupListMessage, -1);
  EXPECT_EQ(combo->GetPopupList(), nullptr);
  EXPECT_EQ(combo->GetTitle(), u"Beta");
  EXPECT_EQ(combo->GetComboValue(), u"b");
}

TEST_F(ComboBoxTest, DeleteMessagesNeedADeleteImage) {
  WriteStrip(env_.Folder(), "del.png", 10, 10, {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(9, 9, 9)});
  for (const char* attributes : {"", "del-image=\"del.png\""}) {
    CDuiComboBox* combo = Make(attributes);
    Send(combo, CTRL_MSG_EDIT_CLICK, 1, 1);
    ASSERT_NE(combo->GetPopupList(), nullptr);
    Send(combo, CTRL_MSG_LIST_DELETE, kPopupListMessage, 0);
    // Without the image the request is ignored and four items remain; with it row 0 goes, leaving
    // three. The open list must show the same count as the box.
    const size_t expected = *attributes ? 3u : 4u;
    EXPECT_EQ(combo->GetItems().size(), expected) << attributes;
    EXPECT_EQ(combo->GetPopupList()->GetItemCount(), static_cast<int>(expected)) << attributes;
  }
}

TEST_F(ComboBoxTest, AnUnresolvedSkinImageFailsAndKeepsThePreviousOne) {
  CDuiComboBox* combo = Make("del-image=\"12\"");
  // If the failed call cleared the earlier image, the deletion below would be refused and the
  // count would stay at four.
  EXPECT_EQ(combo->SetAttribute(u"del-image", u"skin:NO_SUCH_SKIN", FALSE), E_FAIL);
  Send(combo, CTRL_MSG_EDIT_CLICK, 1, 1);
  ASSERT_NE(combo->GetPopupList(), nullptr);
  // Still an image set (the id): deletion stays possible.
  Send(combo, CTRL_MSG_LIST_DELETE, kPopupListMessage, 0);
  EXPECT_EQ(combo->GetItems().size(), 3u);
}

TEST_F(ComboBoxTest, DownOpensTheListOnlyWhileEditingWithTheFocus) {
  CDuiComboBox* combo = Make("");
  // Without the focus the key is left unhandled, which the false result tells the caller.
  EXPECT_FALSE(combo->OnControlKeyDown(VK_DOWN, 1, 0));
  // The focus as the Tab key gives it: the native window comes up.
  dialog_->SetFocusControl(combo);
  t::PumpUntilIdle();
  ASSERT_TRUE(combo->IsFocusControl());
  EXPECT_FALSE(combo->OnControlKeyDown(VK_UP, 1, 0));
  // The same key with 4 instead of 0 as its last argument is turned down too.
  EXPECT_FALSE(combo->OnControlKeyDown(VK_DOWN, 1, 4));
  EXPECT_EQ(combo->GetPopupList(), nullptr);
  EXPECT_TRUE(combo->OnControlKeyDown(VK_DOWN, 1, 0));
  t::PumpUntilIdle();
  EXPECT_NE(combo->GetPopupList(), nullptr);
}

TEST_F(ComboBoxTest, DeletingTheBoxWithItsListOpenClosesTheList) {
  CDuiComboBox* combo = Make("");
  Send(combo, CTRL_MSG_EDIT_CLICK, 1, 1);
  // Read before the reset, since box and list are gone afterwards.
  const HWND listWnd = combo->GetPopupList()->m_hWnd;
  dialog_.reset();
  t::PumpUntilIdle();
  EXPECT_FALSE(::IsWindow(listWnd));
}

TEST_F(ComboBoxTest, LayoutJsonRoundTrips) {
  CDuiComboBox* combo = Make("save-item=\"1\" value=\"b\"");
  const std::string saved = Saved(combo);
  // Only the selection and the first item are matched. The colours are plain decimal: 4278195235
  // is 0xFF001423, the default text colour, and 4278190080 is 0xFF000000.
  EXPECT_NE(saved.find("\"select\":1,\"combo_list_item\":[{\"nResourceID\":0,\"strImageFile\":\"\",\"strName\":"
                       "\"Alpha\",\"strDesc\":\"\",\"strDescRight\":\"\",\"strValue\":\"a\",\"clrText\":4278195235,"
                       "\"clrDesc\":4294967295,\"clrDescRight\":4278190080}"),
            std::string::npos)
      << saved;
  // This destroys the first box; the saved text is a separate string and outlives it.
  CDuiComboBox* other = Make("");
  Messages().clear();
  Restore(other, saved);
  EXPECT_EQ(other->GetItems().size(), 4u);
  EXPECT_EQ(other->GetTitle(), u"Beta");
  EXPECT_EQ(other->GetComboValue(), u"b");
  // Restoring reports the selection as well, but with 0 where a choice from the list has
  // kPopupListMessage.
  const std::vector<Message> expected{{u"combo", CTRL_MSG_LIST_SELECT, 0, 1}};
  EXPECT_EQ(Messages(), expected);
  // Without "save-item" only the selection goes out.
  EXPECT_EQ(Saved(Make("value=\"c\"")), "{\"combo\":{\"select\":3}}");
}

TEST_F(ComboBoxTest, RestoringSkipsWhatDoesNotFit) {
  struct Case {
    const char* json;
    size_t items;
    const char16_t* title;
  };
  // An index out of range, a string index or an array in place of the object leaves the items
  // alone and selects nothing. An empty list does replace the items. In the mixed list the 5 is
  // skipped and the object kept with an empty name. In the last case the list is no array and is
  // ignored; index 2 leads to the value "b", which selects item 1.
  const Case cases[] = {
      {"{\"combo\":{\"select\":9}}", 4, u""},
      {"{\"combo\":{\"select\":\"1\"}}", 4, u""},
      {"{\"combo\":[1]}", 4, u""},
      {"{\"combo\":{\"combo_list_item\":[],\"select\":0}}", 0, u""},
      {"{\"combo\":{\"combo_list_item\":[5,{\"strName\":7,\"strValue\":\"x\",\"clrText\":\"red\"}],\"select\":0}}", 1,
       u""},
      {"{\"combo\":{\"combo_list_item\":{\"strName\":\"x\"},\"select\":2}}", 4, u"Beta"},  // the first "b" wins
  };
  for (const Case& c : cases) {
    CDuiComboBox* combo = Make("");
    Restore(combo, c.json);
    EXPECT_EQ(combo->GetItems().size(), c.items) << c.json;
    EXPECT_EQ(combo->GetTitle(), c.title) << c.json;
  }
  CDuiComboBox* combo = Make("");
  Restore(combo, "{\"combo\":{\"combo_list_item\":[5,{\"strName\":7,\"strValue\":\"x\",\"clrText\":\"red\"}]}}");
  ASSERT_EQ(combo->GetItems().size(), 1u);
  EXPECT_EQ(combo->GetItems()[0].strName, u"");
  EXPECT_EQ(combo->GetItems()[0].strValue, u"x");
  // An unreadable colour ends as 0xFF000000, not as the 0xFF001423 that XML items start with.
  EXPECT_EQ(combo->GetItems()[0].clrText, 0xFF000000u);
}

TEST_F(ComboBoxTest, ItemTextsAreSavedInCodePage950) {
  // The Thai letter in the second name has no code in page 950, so it comes back as a question
  // mark.
  CDuiComboBox* combo = Make("save-item=\"1\"", "<item name=\"台積電\" value=\"2330\"/><item name=\"xก\" value=\"t\"/>");
  combo->SetComboValue(u"2330");
  const std::string saved = Saved(combo);
  // These three bytes are the UTF-8 form of the first name's first character.
  EXPECT_EQ(saved.find("\xE5\x8F\xB0"), std::string::npos) << "not UTF-8";
  CDuiComboBox* other = Make("");
  Restore(other, saved);
  ASSERT_EQ(other->GetItems().size(), 2u);
  EXPECT_EQ(other->GetItems()[0].strName, u"台積電");
  EXPECT_EQ(other->GetTitle(), u"台積電");
  EXPECT_EQ(other->GetItems()[1].strName, u"x?");
}

}  // namespace

namespace {

TEST_F(ComboBoxTest, TheOpenListDrawsTheHoverRowWithItsDescriptionAndDeleteButton) {
  WriteStrip(env_.Folder(), "del.png", 12, 12, {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(9, 9, 9)});
  // Value "b" picks row 1, the only one with a description, and the list opens with that row as
  // its hover row, so no mouse move is needed.
  CDuiComboBox* combo = Make("del-image=\"del.png\" value=\"b\" crhover=\"FF3060C0\" clrlist=\"FFFFFFFF\"");
  Send(combo, CTRL_MSG_EDIT_CLICK, 1, 1);
  CPopupList* list = combo->GetPopupList();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetHoverItem(), 1);
  ::InvalidateRect(list->m_hWnd, nullptr, FALSE);
  t::PumpUntilIdle();
  const t::PixelImage image = Capture(list->m_hWnd);
  // Written before the pixel checks, so the picture is there to look at when one of them fails.
  ASSERT_TRUE(t::WritePng(image, PngPath("combo_list.png")));
  const CRect hover = list->GetItem(1).rect;
  const CRect other = list->GetItem(3).rect;
  // Sampled two pixels in from the corner, away from the text.
  EXPECT_EQ(image.ColorAt(hover.left + 2, hover.top + 2), RGB(0x30, 0x60, 0xC0));
  EXPECT_EQ(image.ColorAt(other.left + 2, other.top + 2), RGB(255, 255, 255));
  const CPoint button = list->GetDeleteRect().CenterPoint();
  // Red is the strip's first picture.
  EXPECT_EQ(image.ColorAt(button.x, button.y), RGB(255, 0, 0));
  // Name in the upper half, description in the lower half: ink in both.
  const int middle = hover.top + hover.Height() / 2;
  EXPECT_GT(InkCount(image, RGB(0x30, 0x60, 0xC0), CRect(hover.left + 5, hover.top + 1, hover.left + 80, middle)), 0);
  EXPECT_GT(InkCount(image, RGB(0x30, 0x60, 0xC0), CRect(hover.left + 5, middle, hover.left + 80, hover.bottom)), 0);
}

}  // namespace
