// The edit on a real dialog: the native window each attribute set makes,
// typed, pasted and input-method text through the filters (one undo step
// and one change message per insertion), the "floatD" guard in the message
// loop's pre-translation, the state and message table of the small image,
// the native window's life, the layout JSON with the password case, and the
// placeholder and password mask read back from the window.
#include "dui/controls/dui_edit.h"

#include <rapidjson/document.h>

#include "dui/controls/native_edit.h"
#include "platform/base/globalmem.h"
#include "platform/user/clipboard.h"
#include "tests/dui/controls/controls_support.h"

namespace {

using namespace ctltest;


void PutOnClipboard(HWND owner, const std::u16string& text) {
  ASSERT_TRUE(::OpenClipboard(owner));
  ::EmptyClipboard();
  HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t));
  auto* units = static_cast<char16_t*>(::GlobalLock(memory));
  std::copy(text.begin(), text.end(), units);
  units[text.size()] = 0;
  ::GlobalUnlock(memory);
  ::SetClipboardData(CF_UNICODETEXT, memory);
  ::CloseClipboard();
}

class Edits : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteGrid(env_.Folder(), "small.png", 4, 1, 16, 16, [](int column, int) { return RGB(60 * column, 40, 40); });
    dialog_ = MakeBodyDialog(
        "<edit name=\"plain\" pos=\"20,10,220,40\"/>"
        "<edit name=\"colour\" pos=\"20,50,220,80\" crback=\"FF303030\"/>"
        "<edit name=\"ink\" pos=\"20,90,220,120\" crtext=\"FFFF0000\"/>"
        "<edit name=\"auction\" pos=\"20,130,220,160\" editauction=\"float\"/>"
        "<edit name=\"ro\" pos=\"20,170,220,200\" readonly=\"1\" title=\"fixed\"/>"
        "<edit name=\"off\" pos=\"20,210,220,240\" disable=\"1\"/>"
        "<edit name=\"price\" pos=\"240,10,440,40\" filter=\"floatD\" duimsg=\"edittextchange\"/>"
        "<edit name=\"digits\" pos=\"240,50,440,80\" filter=\"number\" duimsg=\"edittextchange\"/>"
        "<edit name=\"pwd\" pos=\"240,90,440,120\" password=\"1\" crtext=\"FFFFFF00\"/>"
        "<edit name=\"stars\" pos=\"240,130,440,160\" crtext=\"FFFFFF00\"/>"
        "<edit name=\"tip\" pos=\"240,170,440,200\" tip=\"Search\" crtip=\"FF00FF00\"/>"
        "<edit name=\"search\" pos=\"240,210,440,240\" small-image=\"small.png\"/>",
        480, 260);
    hwnd_ = dialog_->m_hWnd;
  }
  CDuiEdit* Edit(const char16_t* name) { return ControlAs<CDuiEdit>(*dialog_, name); }
  void Move(CPoint point) {
    t::MouseMove(hwnd_, point);
    t::PumpUntilIdle();
  }
  void Press(CPoint point) {
    t::AdvanceTime(1000);
    Move(point);
    t::MouseDown(hwnd_, point);
    t::PumpUntilIdle();
  }
  void Release(CPoint point) {
    t::MouseUp(hwnd_, point);
    t::PumpUntilIdle();
  }
  // Focus by a click on the edit's left end (off any small image).
  CVarkelEdit4Dui* Focus(const char16_t* name) {
    const CRect rc = Edit(name)->GetRect();
    Press(CPoint(rc.left + 3, rc.top + 3));
    Release(CPoint(rc.left + 3, rc.top + 3));
    return Edit(name)->GetNativeEdit();
  }
  CString NativeText(CVarkelEdit4Dui* edit) {
    CString text;
    edit->GetWindowText(text);
    return text;
  }

  ControlsEnvironment env_;
  std::unique_ptr<CDlgBase> dialog_;
  HWND hwnd_ = nullptr;
};

TEST_F(Edits, NativeClassFollowsTheAttributes) {
  enum Kind { None, Plain, Colour, Auction };
  const struct {
    const char16_t* name;
    Kind kind;
  } rows[] = {
      {u"plain", Plain}, {u"colour", Colour}, {u"ink", Colour}, {u"auction", Auction}, {u"ro", None}, {u"off", None},
  };
  for (const auto& row : rows) {
    CVarkelEdit4Dui* native = Focus(row.name);
    const char* name = Narrow(row.name).c_str();
    if (row.kind == None) {
      EXPECT_EQ(native, nullptr) << name;
      continue;
    }
    ASSERT_NE(native, nullptr) << name;
    EXPECT_TRUE(::IsWindowVisible(native->m_hWnd)) << name;
    EXPECT_EQ(::GetFocus(), native->m_hWnd) << name;
    EXPECT_EQ(::GetParent(native->m_hWnd), hwnd_) << name;
    EXPECT_EQ(static_cast<UINT>(::GetDlgCtrlID(native->m_hWnd)), Edit(row.name)->GetID()) << name;
    EXPECT_EQ(dynamic_cast<CAuctionEdit*>(native) != nullptr, row.kind == Auction) << name;
    EXPECT_EQ(dynamic_cast<CColorEdit*>(native) != nullptr, row.kind == Colour || row.kind == Auction) << name;
  }
  // The colour edit answers the colour question with its own colours.
  auto* colour = dynamic_cast<CColorEdit*>(Focus(u"colour"));
  ASSERT_NE(colour, nullptr);
  EXPECT_EQ(colour->GetBackColor(), RGB(0x30, 0x30, 0x30));
  EXPECT_FALSE(colour->IsTransparent());
}

TEST_F(Edits, TypedPastedAndComposedTextPassTheFilterAsOneStep) {
  CVarkelEdit4Dui* price = Focus(u"price");
  ASSERT_NE(price, nullptr);
  Messages().clear();
  t::TypeText(u"12.345");
  t::PumpUntilIdle();
  EXPECT_EQ(Narrow(Edit(u"price")->GetTitle()), "12.34");
  EXPECT_EQ(MessagesOf(u"price").size(), 5u);  // one change per character taken

  // Pasted: the Chinese characters and the digits past the limit are
  // dropped, the rest goes in at once.
  price->SetWindowText(u"");
  t::PumpUntilIdle();
  Messages().clear();
  PutOnClipboard(hwnd_, u"1\u4E312\u5C2E.5\u4E4199\r\n7");
  t::KeyDown(VK_SHIFT);
  t::KeyPress(VK_INSERT);
  t::KeyUp(VK_SHIFT);
  t::PumpUntilIdle();
  EXPECT_EQ(Narrow(NativeText(price)), "12.59");
  EXPECT_EQ(Narrow(Edit(u"price")->GetTitle()), "12.59");
  EXPECT_EQ(MessagesOf(u"price"), (std::vector<UINT>{CTRL_MSG_EDIT_TEXT_CHANGE}));
  price->Undo();
  t::PumpUntilIdle();
  EXPECT_EQ(Narrow(NativeText(price)), "");  // one undo step

  // The input method's result: every character is tested, not the first.
  CVarkelEdit4Dui* digits = Focus(u"digits");
  ASSERT_NE(digits, nullptr);
  Messages().clear();
  t::ImeCommit(u"3\u4E314\u4E2D5");
  t::PumpUntilIdle();
  EXPECT_EQ(Narrow(Edit(u"digits")->GetTitle()), "345");
  EXPECT_EQ(MessagesOf(u"digits"), (std::vector<UINT>{CTRL_MSG_EDIT_TEXT_CHANGE}));
  t::ImeCommit(u"\u4E2D");  // nothing kept, nothing changed
  t::PumpUntilIdle();
  EXPECT_EQ(Narrow(Edit(u"digits")->GetTitle()), "345");
  EXPECT_EQ(MessagesOf(u"digits").size(), 1u);

  // The auction kind comes before anything else: one "." only.
  CVarkelEdit4Dui* auction = Focus(u"auction");
  ASSERT_NE(auction, nullptr);
  t::TypeText(u"1.2.3x");
  t::PumpUntilIdle();
  EXPECT_EQ(Narrow(NativeText(auction)), "1.23");
}

// Hears the edits' press message, which comes while the dialog handles the
// press: the native window is already under the pointer, the dialog has not
// yet captured the mouse.
class CPressHook : public CDuiHandler {
 public:
  explicit CPressHook(std::function<void(const CString&)> onPress) : m_onPress(std::move(onPress)) {}
  LRESULT OnDuiMessage(UINT, const CString& name, UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == CTRL_MSG_EDIT_CLICK && wParam == 2 && lParam == 1 && m_onPress) m_onPress(name);
    return 0;
  }

 private:
  std::function<void(const CString&)> m_onPress;
};

// A fast user on a sign-in form: the release of the click on the first field
// comes before the dialog has finished handling its press, the second field
// is clicked and typed into before the dialog has handled that click. Each
// field ends up with what was typed after its click.
TEST_F(Edits, FastClicksAndTypingLandInTheFieldsClicked) {
  const CPoint mobile = Edit(u"plain")->GetTextRect().CenterPoint();
  const CPoint password = Edit(u"stars")->GetTextRect().CenterPoint();
  bool released = false;
  env_.Dui().AddDuiHandler(new CPressHook([&](const CString& name) {
    if (name != u"plain" || released) return;
    released = true;
    t::MouseUp(hwnd_, mobile);
  }));
  Move(mobile);
  t::MouseDown(hwnd_, mobile);
  t::PumpUntilIdle();
  ASSERT_TRUE(released);
  ASSERT_NE(Edit(u"plain")->GetNativeEdit(), nullptr);
  t::TypeText(u"0912345678");
  t::AdvanceTime(1000);
  t::MouseMove(hwnd_, password);
  t::Click(hwnd_, password);
  t::TypeText(u"demo1234");
  t::PumpUntilIdleAsMessageLoop();

  CVarkelEdit4Dui* stars = Edit(u"stars")->GetNativeEdit();
  ASSERT_NE(stars, nullptr);
  EXPECT_EQ(::GetFocus(), stars->m_hWnd);
  EXPECT_EQ(::GetCapture(), nullptr);
  EXPECT_EQ(Narrow(Edit(u"plain")->GetTitle()), "0912345678");
  EXPECT_EQ(Narrow(Edit(u"stars")->GetTitle()), "demo1234");
}

// What a handler of "edittextchange" does to the edit it hears from, once.
enum class Reaction { Move, BackColour, Font, Delete };

class CTextChangeReaction : public CDuiHandler {
 public:
  LRESULT OnDuiMessage(UINT, const CString& name, UINT msg, WPARAM, LPARAM) override {
    if (!armed || msg != CTRL_MSG_EDIT_TEXT_CHANGE || name != target) return 0;
    armed = false;
    CDlgBase* owner = dialog;
    CDuiEdit* edit = owner ? ControlAs<CDuiEdit>(*owner, name) : nullptr;
    if (!edit) return 0;
    ++reactions;
    switch (reaction) {
      case Reaction::Move: {
        CRect moved = edit->GetRect();
        moved.OffsetRect(0, 20);
        owner->SetControlRect(edit, moved);
        break;
      }
      case Reaction::BackColour: edit->SetBackColor(0xFF204060); break;
      case Reaction::Font: edit->SetFont(u"Arial", 16, 0); break;
      case Reaction::Delete: delete edit; break;
    }
    return 0;
  }
  DuiWeakRef<CDlgBase> dialog;
  CString target;
  Reaction reaction = Reaction::Move;
  bool armed = false;
  int reactions = 0;
};

// The first click into an edit that hears its text changes (the native
// window is made and given the text), pasted and input-method text in a
// filtered edit, and a title set by code: each sends the change message
// while the edit is still busy with the native window. Whatever the handler
// does then, the edit stops cleanly, and the dialog (and the edit, when it
// is still there) goes on taking clicks and typing.
TEST_F(Edits, HandlersMayMoveRecolourRefontOrDeleteTheEditOnItsTextChange) {
  enum class Gesture { FirstClick, Paste, Compose, SetTitle };
  const struct {
    Gesture gesture;
    const char* text;  // the text the gesture leaves
  } gestures[] = {
      {Gesture::FirstClick, ""}, {Gesture::Paste, "12"}, {Gesture::Compose, "34"}, {Gesture::SetTitle, "56"},
  };
  const Reaction reactions[] = {Reaction::Move, Reaction::BackColour, Reaction::Font, Reaction::Delete};
  for (const auto& row : gestures) {
    for (const Reaction reaction : reactions) {
      const std::string what =
          "gesture " + std::to_string(static_cast<int>(row.gesture)) + " reaction " +
          std::to_string(static_cast<int>(reaction));
      dialog_.reset();
      dialog_ = MakeBodyDialog(
          "<edit name=\"plain\" pos=\"20,10,220,40\"/>"
          "<edit name=\"digits\" pos=\"240,50,440,80\" filter=\"number\" duimsg=\"edittextchange\"/>",
          480, 260);
      hwnd_ = dialog_->m_hWnd;
      auto* handler = new CTextChangeReaction;
      handler->dialog = dialog_.get();
      handler->target = u"digits";
      handler->reaction = reaction;
      env_.Dui().AddDuiHandler(handler);

      if (row.gesture != Gesture::FirstClick) {
        ASSERT_NE(Focus(u"digits"), nullptr) << what;
      }
      handler->armed = true;
      switch (row.gesture) {
        case Gesture::FirstClick: {
          const CPoint at = Edit(u"digits")->GetRect().TopLeft() + CPoint(3, 3);
          Press(at);
          Release(at);
          break;
        }
        case Gesture::Paste:
          PutOnClipboard(hwnd_, u"12");
          t::KeyDown(VK_SHIFT);
          t::KeyPress(VK_INSERT);
          t::KeyUp(VK_SHIFT);
          break;
        case Gesture::Compose: t::ImeCommit(u"34"); break;
        case Gesture::SetTitle: Edit(u"digits")->SetTitle(u"56"); break;
      }
      t::PumpUntilIdle();
      EXPECT_EQ(handler->reactions, 1) << what;

      if (reaction == Reaction::Delete) {
        EXPECT_EQ(dialog_->GetControl(u"digits"), nullptr) << what;
      } else {
        CDuiEdit* digits = Edit(u"digits");
        ASSERT_NE(digits, nullptr) << what;
        EXPECT_EQ(Narrow(digits->GetTitle()), row.text) << what;
        // Clicked again, it shows its text in a native window (a colour
        // edit after the first back colour) and takes typing over it (the
        // click selects all).
        Focus(u"plain");
        CVarkelEdit4Dui* again = Focus(u"digits");
        ASSERT_NE(again, nullptr) << what;
        EXPECT_EQ(dynamic_cast<CColorEdit*>(again) != nullptr, reaction == Reaction::BackColour) << what;
        EXPECT_EQ(Narrow(NativeText(again)), row.text) << what;
        t::TypeText(u"7");
        t::PumpUntilIdle();
        EXPECT_EQ(Narrow(digits->GetTitle()), "7") << what;
      }
      ASSERT_NE(Focus(u"plain"), nullptr) << what;
      t::TypeText(u"ok");
      t::PumpUntilIdle();
      EXPECT_EQ(Narrow(Edit(u"plain")->GetTitle()), "ok") << what;
      env_.Dui().RemoveDuiHandler(handler);
      dialog_.reset();
    }
  }
}

TEST_F(Edits, FloatDKeepsTheDotOfALongPriceInTheMessageLoop) {
  CVarkelEdit4Dui* price = Focus(u"price");
  ASSERT_NE(price, nullptr);
  price->SetWindowText(u"1234.56");
  price->SetSel(5, 5);
  t::KeyPress(VK_BACK);
  t::PumpUntilIdleAsMessageLoop();
  EXPECT_EQ(Narrow(NativeText(price)), "1234.56");
  price->SetSel(4, 4);
  t::KeyPress(VK_DELETE);
  t::PumpUntilIdleAsMessageLoop();
  EXPECT_EQ(Narrow(NativeText(price)), "1234.56");
  price->SetSel(7, 7);
  t::KeyPress(VK_BACK);  // not next to the dot
  t::PumpUntilIdleAsMessageLoop();
  EXPECT_EQ(Narrow(NativeText(price)), "1234.5");
}

TEST_F(Edits, SmallImageStatesAndMessages) {
  CDuiEdit* search = Edit(u"search");
  ASSERT_TRUE(search->IsSmallImageClickable());
  const CPoint onImage = search->GetSmallImageRect().CenterPoint();
  const CPoint onText(search->GetRect().left + 20, search->GetRect().top + 15);
  enum Action { MoveTo, Down, Up };
  const struct {
    Action action;
    CPoint point;
    int imageState;
    std::vector<Message> sent;
  } steps[] = {
      {MoveTo, onImage, 1, {}},
      {MoveTo, onText, 0, {{u"search", CTRL_MSG_EDIT_IMAGE_LEAVE, 1, 2}}},
      // The press gives the focus (active), then toggles it off on the image.
      {Down, onImage, 1, {{u"search", CTRL_MSG_EDIT_CLICK, 1, 1}}},
      {Up, onImage, 1, {{u"search", CTRL_MSG_EDIT_CLICK, 1, 2}}},
      // The move before the press leaves the image first.
      {Down, onText, 0, {{u"search", CTRL_MSG_EDIT_IMAGE_LEAVE, 1, 2}, {u"search", CTRL_MSG_EDIT_CLICK, 2, 1}}},
      {Up, onText, 0, {{u"search", CTRL_MSG_EDIT_CLICK, 2, 2}}},
  };
  int index = 0;
  for (const auto& step : steps) {
    Messages().clear();
    if (step.action == MoveTo) Move(step.point);
    else if (step.action == Down) Press(step.point);
    else Release(step.point);
    EXPECT_EQ(search->GetImageState(), step.imageState) << "step " << index;
    std::vector<Message> sent;
    for (const Message& m : Messages())
      if (m.name == u"search") sent.push_back(m);
    EXPECT_EQ(sent, step.sent) << "step " << index;
    ++index;
  }
  // A press on the text area shows the native window; one on the image
  // hides it.
  ASSERT_NE(search->GetNativeEdit(), nullptr);
  EXPECT_TRUE(::IsWindowVisible(search->GetNativeEdit()->m_hWnd));
  Press(onImage);
  Release(onImage);
  EXPECT_FALSE(::IsWindowVisible(search->GetNativeEdit()->m_hWnd));
}

TEST_F(Edits, NativeWindowLife) {
  CDuiEdit* plain = Edit(u"plain");
  CVarkelEdit4Dui* native = Focus(u"plain");
  ASSERT_NE(native, nullptr);
  const HWND first = native->m_hWnd;
  // A click on the text takes the active look back (the press clears it).
  EXPECT_EQ(plain->GetImageState(), CDuiEdit::ImageNormal);
  EXPECT_EQ(plain->GetBackState(), CDuiEdit::ImageHover);

  Focus(u"colour");  // focus elsewhere: hidden, kept
  ASSERT_EQ(plain->GetNativeEdit(), native);
  EXPECT_FALSE(::IsWindowVisible(first));
  EXPECT_EQ(plain->GetImageState(), CDuiEdit::ImageNormal);
  EXPECT_EQ(Focus(u"plain")->m_hWnd, first);  // shown again, same window

  const struct {
    const char* what;
    std::function<void()> change;
    bool colourEdit;
  } rows[] = {
      {"a new rectangle", [&] { dialog_->SetControlRect(plain, CRect(20, 10, 230, 40)); }, false},
      {"a new font", [&] { plain->SetFont(u"Arial", 16, 0); }, false},
      {"the first back colour", [&] { plain->SetBackColor(0xFF102030); }, true},
  };
  for (const auto& row : rows) {
    const HWND before = plain->GetNativeEdit()->m_hWnd;
    row.change();
    t::PumpUntilIdle();
    EXPECT_EQ(plain->GetNativeEdit(), nullptr) << row.what;
    EXPECT_FALSE(::IsWindow(before)) << row.what;
    Focus(u"colour");
    CVarkelEdit4Dui* again = Focus(u"plain");
    ASSERT_NE(again, nullptr) << row.what;
    EXPECT_EQ(dynamic_cast<CColorEdit*>(again) != nullptr, row.colourEdit) << row.what;
  }
  // A later back colour goes straight to the window.
  const HWND colourWindow = plain->GetNativeEdit()->m_hWnd;
  plain->SetBackColor(0xFF405060);
  ASSERT_NE(plain->GetNativeEdit(), nullptr);
  EXPECT_EQ(plain->GetNativeEdit()->m_hWnd, colourWindow);
  EXPECT_EQ(dynamic_cast<CColorEdit*>(plain->GetNativeEdit())->GetBackColor(), RGB(0x40, 0x50, 0x60));
  // Placed over the text: centred on a 24-pixel band.
  RECT placed{};
  ::GetWindowRect(colourWindow, &placed);
  POINT corner{placed.left, placed.top};
  ::ScreenToClient(hwnd_, &corner);
  EXPECT_EQ(corner.x, plain->GetTextRect().left);
  EXPECT_EQ(corner.y, plain->GetTextRect().top + (plain->GetRect().Height() - 24) / 2 - 1);
}

// A container whose content is scrolled 40 pixels up, as a scrolled panel
// maps points.
class CScrolledBox : public dlgtest::CTestBox {
 public:
  using CTestBox::CTestBox;
  static LPCWSTR GetClassNameStatic() { return u"scrolledbox"; }
  void TransformPoint(CPoint& point) override { point.y -= 40; }
};

TEST(EditPlacement, FollowsTheScrollOffsetOfItsParent) {
  ControlsEnvironment env;
  env.Dui().AddControlFactory(
      new ControlFactoryEntry{&CScrolledBox::GetClassNameStatic, &DuiCreateControl<CScrolledBox>, nullptr});
  std::unique_ptr<CDlgBase> dialog = MakeBodyDialog(
      "<scrolledbox name=\"box\" pos=\"10,10,300,200\"><edit name=\"inner\" pos=\"10,100,200,130\"/></scrolledbox>"
      "<edit name=\"outer\" pos=\"10,220,200,250\"/>");
  CDuiEdit* inner = dynamic_cast<CDuiEdit*>(dialog->GetControl(u"box")->GetControlByName(u"inner"));
  ASSERT_NE(inner, nullptr);
  dialog->SetFocusControl(inner);
  t::PumpUntilIdle();
  ASSERT_NE(inner->GetNativeEdit(), nullptr);
  RECT placed{};
  ::GetWindowRect(inner->GetNativeEdit()->m_hWnd, &placed);
  POINT corner{placed.left, placed.top};
  ::ScreenToClient(dialog->m_hWnd, &corner);
  const CRect text = inner->GetTextRect();
  EXPECT_EQ(corner.x, text.left);
  EXPECT_EQ(corner.y, text.top + (inner->GetRect().Height() - 24) / 2 - 1 - 40);
}

TEST_F(Edits, LayoutJsonKeepsTextsButNeverAPassword) {
  Edit(u"plain")->SetTitle(u"\u53F0\u7A4D\u96FB 2330");
  Edit(u"pwd")->SetTitle(u"secret");
  rapidjson::Document document;
  document.SetObject();
  dialog_->SaveToJson(document, document.GetAllocator());
  ASSERT_TRUE(document.HasMember("plain"));
  const std::string saved = document["plain"]["text"].GetString();
  EXPECT_EQ(saved, platform::WideToAnsi(u"\u53F0\u7A4D\u96FB 2330", 950));  // code page 950
  ASSERT_TRUE(document.HasMember("pwd"));
  EXPECT_FALSE(document["pwd"].HasMember("text"));

  Edit(u"plain")->SetTitle(u"");
  rapidjson::Document loaded;
  loaded.Parse(R"({"plain":{"text":"x"},"pwd":{"text":"planted"},"digits":{"text":7},"price":"1"})");
  loaded["plain"]["text"].SetString(saved.c_str(), static_cast<rapidjson::SizeType>(saved.size()), loaded.GetAllocator());
  dialog_->LoadFromJson(loaded);
  EXPECT_EQ(Narrow(Edit(u"plain")->GetTitle()), Narrow(u"\u53F0\u7A4D\u96FB 2330"));
  EXPECT_EQ(Narrow(Edit(u"pwd")->GetTitle()), "secret");  // ignored
  EXPECT_EQ(Narrow(Edit(u"digits")->GetTitle()), "");     // not a string
  EXPECT_EQ(Narrow(Edit(u"price")->GetTitle()), "");      // not an object
}

TEST_F(Edits, PlaceholderAndPasswordMaskOnThePixels) {
  Edit(u"pwd")->SetTitle(u"abcd");
  Edit(u"stars")->SetTitle(u"****");
  dialog_->Invalidate();
  t::PumpUntilIdle();
  const t::PixelImage image = Capture(hwnd_);
  const CRect tipText = Edit(u"tip")->GetTextRect();
  int green = 0;
  for (int y = tipText.top; y < tipText.bottom; ++y)
    for (int x = tipText.left; x < tipText.right; ++x) {
      const COLORREF c = image.ColorAt(x, y);
      if (GetGValue(c) > 0x80 && GetRValue(c) < 0x40 && GetBValue(c) < 0x40) ++green;
    }
  EXPECT_GT(green, 20);
  // The password draws one "*" per character: the same pixels as "****".
  const CRect pwd = Edit(u"pwd")->GetTextRect();
  const CRect stars = Edit(u"stars")->GetTextRect();
  int differences = 0;
  for (int y = 0; y < pwd.Height(); ++y)
    for (int x = 0; x < pwd.Width(); ++x)
      if (image.At(pwd.left + x, pwd.top + y) != image.At(stars.left + x, stars.top + y)) ++differences;
  EXPECT_EQ(differences, 0);
  EXPECT_GT(InkCount(image, kDialogBack, pwd), 10);

  // The native password window masks with "*".
  CVarkelEdit4Dui* native = Focus(u"pwd");
  ASSERT_NE(native, nullptr);
  EXPECT_EQ(native->GetPasswordChar(), u'*');
  EXPECT_TRUE(t::WriteWindowPng(hwnd_, PngPath("edit_form.png")));
}

TEST_F(Edits, BadAttributeValuesFail) {
  CDuiEdit* plain = Edit(u"plain");
  const struct {
    const char16_t* name;
    const char16_t* value;
  } rows[] = {
      {u"filter", u"Number"},   {u"filter", u""},          {u"left-image", u""},
      {u"small-image", u"missing.png"}, {u"crback", u""},   {u"right-image", u"skin:nothing"},
      {u"no-such", u"1"},
  };
  for (const auto& row : rows)
    EXPECT_EQ(plain->SetAttribute(row.name, row.value, TRUE), E_FAIL) << Narrow(row.name) << "=" << Narrow(row.value);
  EXPECT_EQ(plain->SetAttribute(u"filter", u"number", TRUE), 0);
  EXPECT_EQ(plain->GetFilter(), 2);
  EXPECT_EQ(plain->SetAttribute(u"crback", u"FF0000", FALSE), 0);
  EXPECT_EQ(plain->SetAttribute(u"password", u"true", FALSE), 1);
}

}  // namespace
