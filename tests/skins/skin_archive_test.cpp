// The skin archives the build packs (SYS\SET\Patch.ui, SYS\SET\TQ.ui),
// loaded through the framework as the program loads them: the resource
// descriptions, every picture they name, and every dialog template built
// on the headless window system with the controls the program's code
// looks up by name.
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "dui/advanced/advanced_controls.h"
#include "dui/advanced/dlg_popup.h"
#include "dui/advanced/select_box.h"
#include "dui/controls/basic_controls.h"
#include "dui/controls/dui_panel.h"
#include "dui/core/dui_message_box.h"
#include "dui/core/dui_xml.h"
#include "tests/dui/core/fixtures/dialog_support.h"

namespace {

using namespace dlgtest;

std::string BuildFolder() {
  char self[4096] = {};
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  const std::string path(self, n > 0 ? static_cast<std::size_t>(n) : 0);
  return path.substr(0, path.rfind('/'));
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Api {
  CString name, file;
};

class RecordingLoad : public IDuiLoadCallback {
 public:
  void OnLoadApi(LPCWSTR name, LPCWSTR file) override { apis.push_back({name, file}); }
  std::vector<Api> apis;
};

// A program folder holding the built archives, a runtime on one of them
// with every control library registered, and the dialog stage.
class SkinEnvironment {
 public:
  explicit SkinEnvironment(const char16_t* skin) {
    RegisterBasicControls();
    RegisterAdvancedControls();
    for (const char* archive : {"Patch.ui", "TQ.ui"})
      folder_.Write(std::string("SYS/SET/") + archive,
                    ReadFile(BuildFolder() + "/SYS/SET/" + archive));
    dui_ = std::make_unique<duitest::ScopedDui>(skin, 1028, &load_);
    SetUpDialogStage();
  }
  ~SkinEnvironment() { TearDownDialogStage(dui_); }
  DuiSystem& Dui() { return **dui_; }
  const std::vector<Api>& Apis() const { return load_.apis; }

 private:
  duitest::ProgramFolder folder_;
  RecordingLoad load_;
  std::unique_ptr<duitest::ScopedDui> dui_;
};

// A control of the dialog by name, in the body or the title area, at any
// depth.
CControlBase* Find(CDlgBase& dialog, const CString& name) {
  if (CControlBase* control = dialog.GetControl(name)) return control;
  for (const auto* list : {&dialog.GetBaseControls(), &dialog.GetBaseAreas()}) {
    for (CControlBase* control : *list) {
      if (control->GetName() == name) return control;
      if (CControlBase* found = control->GetControlByName(name)) return found;
    }
  }
  return nullptr;
}

std::vector<CString> Numbered(const char16_t* format, int first, int last) {
  std::vector<CString> names;
  for (int i = first; i <= last; ++i) {
    CString name;
    name.Format(format, i);
    names.push_back(name);
  }
  return names;
}

struct Template {
  const char16_t* name;
  std::vector<CString> controls;
};

// What both archives carry.
std::vector<Template> CommonTemplates() {
  return {
      {u"dlg_msgbox",
       {u"msgbox.title", u"msgbox.text", u"msgbox.icon", u"msgbox.type.0", u"msgbox.type.1",
        u"msgbox.type.3", u"msgbox.type.4", u"button.ok", u"button.cancel", u"button.yes", u"button.no"}},
      {u"dlg_msgbox_update_exe", {u"msgbox.title", u"msgbox.text", u"button.yes", u"button.no"}},
      {u"dlg_msgbox_dpi", {u"msgbox.title", u"msgbox.text", u"button.yes", u"button.no"}},
      {u"win_crash_feedback",
       {u"crash.feedback.edit.tex1", u"crash.feedback.edit.tex2", u"crash.feedback.edit.feedback",
        u"crash.feedback.edit.wordcount", u"crash.feedback.edit.name", u"crash.feedback.edit.phone",
        u"crash.feedback.edit.mail", u"crash.feedback.button.send", u"crash.feedback.button.cancel"}},
  };
}

std::vector<Template> MainTemplates() {
  std::vector<CString> login = {
      u"Login.btn.close", u"Login.btn.Login", u"Login.btn.Pwd", u"Login.btn.Otp",
      u"Login.btn.PwdsSeeSwitch", u"Login.rect.PwdsSee", u"Login.btn.forget", u"Login.btn.normalReg",
      u"Login.btn.normalTry", u"Login.btn.otpTry", u"Login.edit.normalAcc", u"Login.edit.normalPwd",
      u"Login.edit.otpAcc", u"Login.edit.OtpPwd", u"Login.text.normalPwd", u"Login.text.OtpPwd",
      u"Login.text.count", u"Login.text.connErr", u"Login.cancel", u"Login.cover", u"rc.mask",
      u"Logining.text"};
  for (const CString& line : Numbered(u"PatchNote.Line%d", 1, 7)) login.push_back(line);
  std::vector<CString> main = {
      u"title", u"button.close", u"button.max", u"button.min", u"button.menu", u"button.skin",
      u"dlg.mode.btn", u"dlg.split.btn", u"systembar.pannel", u"toolbar.split", u"toolbar.split.custom",
      u"toolbar.split.save", u"toolbar.split.reset", u"layout_full", u"order_bar", u"status.text",
      u"status.bk", u"statusbar_btn_order", u"statusbar_btn_active"};
  for (const CString& button : Numbered(u"toolbar.split.%02d", 1, 10)) main.push_back(button);
  return {
      {u"dlg_license", {u"license.note", u"license.ok", u"license.exit"}},
      {u"dlg_login_new", login},
      {u"dlg_memberNormal",
       {u"Login.edit.normalAcc", u"Login.edit.normalPwd", u"member.btn.login", u"member.btn.cancel"}},
      {u"dlg_memberOtp",
       {u"Login.edit.otpAcc", u"Login.edit.OtpPwd", u"Login.text.count", u"member.btn.login",
        u"member.btn.cancel"}},
      {u"win_memberCenter",
       {u"member.phoneNums", u"member.login.way", u"member.memid", u"member.uid", u"member.hid",
        u"member.btn.deleteVerify", u"member.btn.changeNums", u"member.btn.pwdLogin", u"member.btn.otpLogin"}},
      {u"dlg_main", main},
      {u"dlg_main_single_line", {u"title", u"button.close", u"dlg.split.btn", u"dlg.mode.btn", u"layout_full"}},
      {u"dlg_main_lite",
       {u"title", u"button.close", u"button.max.lite", u"button.min", u"button.skin", u"dlg.mode.btn",
        u"expand.lite.popup", u"layout_lite"}},
      {u"dlg_notifymsg", {u"notify.title", u"notify.text", u"button.close"}},
      {u"win_MessageCenter", {u"messagecenter.list", u"button.close"}},
      {u"win_messageCenter_msg", {u"message.title", u"message.text", u"button.close"}},
      {u"dlg_ErrMsgBox", {u"msgbox.title", u"msgbox.text", u"msgbox.icon", u"msgbox.type.0"}},
      {u"dlg_quotesdetail", {u"view_adstkref_stkID", u"button.close"}},
      {u"dlg_fo_quotesdetail", {u"view_adstkref_stkID", u"button.close"}},
      {u"win_stock_order", {u"order.title", u"button.close"}},
      {u"dlg_saveCustomView", {u"customview.name", u"button.ok", u"button.cancel"}},
      {u"dlg_loadCustomView", Numbered(u"customview.%d", 1, 5)},
  };
}

void ExpectTemplatesBuild(const std::vector<Template>& templates) {
  for (const Template& t : templates) {
    SCOPED_TRACE(Narrow(t.name));
    auto dialog = MakeDialog(t.name);
    ASSERT_TRUE(::IsWindow(dialog->m_hWnd));
    EXPECT_TRUE(dialog->IsInitialized());
    for (const CString& control : t.controls) EXPECT_NE(Find(*dialog, control), nullptr) << Narrow(control);
    // A picture of each dialog as built, to look at.
    t::WriteWindowPng(dialog->m_hWnd, std::string(SKINS_PNG_DIR) + "/" + Narrow(t.name) + ".png");
    dialog->DestroyWindow();
  }
}

// Every "img" entry of the archive's resource descriptions decodes.
void ExpectPicturesLoad(DuiSystem& dui, const std::vector<const char16_t*>& names) {
  for (const char16_t* name : names) {
    const CString file = dui.GetSkin(name);
    EXPECT_FALSE(file.IsEmpty()) << Narrow(name);
    Gdiplus::Image* image = nullptr;
    EXPECT_TRUE(dui.LoadImageFile(file, image)) << Narrow(name);
    delete image;
  }
}

const std::vector<const char16_t*> kCommonPictures = {
    u"IDB_TRAY_ICON", u"IDB_LOGO", u"IDB_ICON_ERROR", u"IDB_ICON_QUESTION", u"IDB_ICON_WARN",
    u"IDB_ICON_INFO", u"IDB_ICON_CHECK", u"IDB_ICON_ARROW", u"IDB_BTN_CLOSE", u"IDB_SCROLL_V_NORMAL",
    u"IDB_SCROLL_ARROW_UP", u"IDB_SCROLL_ARROW_DOWN"};

TEST(SkinArchives, UpdateSkinBuildsItsDialogs) {
  SkinEnvironment env(u".\\SYS\\SET\\Patch.ui");
  EXPECT_EQ(env.Dui().GetConfig(u"appMutex"), CString(u"VRK"));
  ExpectPicturesLoad(env.Dui(), kCommonPictures);
  std::vector<Template> templates = CommonTemplates();
  templates.push_back({u"dlg_patch", Numbered(u"PatchNote.Line%d", 1, 7)});
  templates.back().controls.push_back(u"Patch.btn.close");
  ExpectTemplatesBuild(templates);

  auto patch = MakeDialog(u"dlg_patch");
  EXPECT_EQ(patch->GetTitle(), CString(u"雲杉股市 更新程式"));
  // The main skin's dialogs are not part of the update skin.
  auto login = MakeDialog(u"dlg_login_new");
  EXPECT_TRUE(login->GetBodyControls().empty());
}

TEST(SkinArchives, MainSkinBuildsItsDialogs) {
  SkinEnvironment env(u".\\SYS\\SET\\TQ.ui");
  DuiSystem& dui = env.Dui();
  EXPECT_EQ(dui.GetConfig(u"appMutex"), CString(u"VRK"));
  EXPECT_EQ(dui.GetString(u"IsRenameFile"), CString(u"1"));
  EXPECT_EQ(dui.GetConfig(u"IsRenameFile"), CString(u"1"));
  ASSERT_FALSE(env.Apis().empty());
  EXPECT_EQ(env.Apis()[0].name, CString(u"riduzaz"));
  EXPECT_EQ(env.Apis()[0].file, CString(u"SYS\\DLL\\RIDuzaz.dll"));

  std::vector<const char16_t*> pictures = kCommonPictures;
  for (const char16_t* name :
       {u"IDB_LOGIN_TAB_GENERAL", u"IDB_LOGIN_TAB_GENERAL_CLICK", u"IDB_LOGIN_TAB_SMS",
        u"IDB_LOGIN_TAB_SMS_CLICK", u"IDB_LOGIN_EYE_OPEN", u"IDB_LOGIN_EYE_CLOSE",
        u"IDB_LOGIN_GETSMSPWD", u"IDB_LOGIN_GETSMSPWD_UNCLICK", u"IDB_PC_NAVI_ICON_STYLE01",
        u"IDB_PC_NAVI_ICON_STYLE10", u"IDB_SPLIT_CUSTOM", u"IDB_BT_OPENORDER", u"IDB_BT_CLOSEORDER"})
    pictures.push_back(name);
  ExpectPicturesLoad(dui, pictures);

  std::vector<Template> templates = CommonTemplates();
  for (Template& t : MainTemplates()) templates.push_back(std::move(t));
  ExpectTemplatesBuild(templates);

  // The main window's configuration entries name its three templates.
  for (const char16_t* mode : {u"dlg_main", u"dlg_main_single_line", u"dlg_main_lite"})
    EXPECT_EQ(dui.GetConfig(mode), CString(mode) + u".xml");
}

TEST(SkinArchives, AgreementStartsRefusableAndLoginShowsThePasswordTab) {
  SkinEnvironment env(u".\\SYS\\SET\\TQ.ui");
  auto license = MakeDialog(u"dlg_license");
  ASSERT_NE(Find(*license, u"license.ok"), nullptr);
  EXPECT_TRUE(Find(*license, u"license.ok")->GetDisable());
  EXPECT_FALSE(Find(*license, u"license.exit")->GetDisable());

  auto login = MakeDialog(u"dlg_login_new");
  for (const char16_t* shown : {u"Login.edit.normalAcc", u"Login.edit.normalPwd", u"Login.btn.normalTry"})
    EXPECT_TRUE(Find(*login, shown)->GetVisible()) << Narrow(shown);
  for (const char16_t* hidden : {u"Login.edit.otpAcc", u"Login.edit.OtpPwd", u"Login.btn.otpTry", u"rc.mask",
                                 u"Login.cancel", u"Login.cover", u"PatchNote.Line1"})
    EXPECT_FALSE(Find(*login, hidden)->GetVisible()) << Narrow(hidden);
}

// The dialogs a user types into open with the focus in their first field;
// Tab goes through the fields in reading order, then the default button and
// the other one, and around; Shift+Tab goes back. (The login shows its
// password tab as the skin builds it; the agreement's order is shown with
// its handler, which enables "同意".)
TEST(SkinArchives, DialogsWithFieldsOpenInTheFirstFieldAndTabInReadingOrder) {
  SkinEnvironment env(u".\\SYS\\SET\\TQ.ui");
  const struct {
    const char16_t* dialog;
    std::vector<const char16_t*> order;  // from the focus at opening, round to it
  } rows[] = {
      {u"dlg_login_new",
       {u"Login.edit.normalAcc", u"Login.edit.normalPwd", u"Login.btn.Login", u"Login.btn.Pwd", u"Login.btn.Otp",
        u"Login.edit.normalAcc"}},
      {u"dlg_memberNormal",
       {u"Login.edit.normalAcc", u"Login.edit.normalPwd", u"member.btn.login", u"member.btn.cancel",
        u"Login.edit.normalAcc"}},
      {u"dlg_memberOtp",
       {u"Login.edit.otpAcc", u"Login.edit.OtpPwd", u"member.btn.login", u"member.btn.cancel",
        u"Login.edit.otpAcc"}},
      {u"dlg_saveCustomView", {u"customview.name", u"button.ok", u"button.cancel", u"customview.name"}},
  };
  auto focusName = [](CDlgBase& dialog) {
    CControlBase* focus = dialog.GetFocusControl();
    return focus ? focus->GetName() : CString(u"-");
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(Narrow(row.dialog));
    auto dialog = MakeDialog(row.dialog);
    t::PumpUntilIdleAsMessageLoop();
    EXPECT_EQ(focusName(*dialog), CString(row.order.front()));
    // The keyboard is in the field: what is typed lands there.
    auto* first = dynamic_cast<CControlBaseFont*>(dialog->GetFocusControl());
    ASSERT_NE(first, nullptr);
    t::TypeText(u"09");
    t::PumpUntilIdleAsMessageLoop();
    EXPECT_EQ(first->GetTitle(), CString(u"09"));
    for (size_t i = 1; i < row.order.size(); ++i) {
      t::KeyPress(VK_TAB);
      t::PumpUntilIdleAsMessageLoop();
      EXPECT_EQ(focusName(*dialog), CString(row.order[i])) << "Tab " << i;
    }
    t::KeyDown(VK_SHIFT);
    t::KeyPress(VK_TAB);
    t::KeyUp(VK_SHIFT);
    t::PumpUntilIdleAsMessageLoop();
    EXPECT_EQ(focusName(*dialog), CString(row.order[row.order.size() - 2])) << "Shift+Tab";
    dialog->DestroyWindow();
    t::PumpUntilIdle();
  }
}

TEST(SkinArchives, SplitPagesAndMenuLoad) {
  SkinEnvironment env(u".\\SYS\\SET\\TQ.ui");
  DuiSystem& dui = env.Dui();
  // Each page is a "div" holding the layout "split.layout"; its panes, or
  // the panes of the row layouts in them, are the view areas
  // "split.area.N" in order, each with its view. Every pane names the size
  // 還原版面 gives back. The main window opens on page 01.
  const size_t kAreas[] = {1, 2, 3, 4, 6, 8, 3, 6, 9, 12};
  const std::vector<CString> pages = Numbered(u"layout_split_%02d", 1, 10);
  for (size_t i = 0; i < pages.size(); ++i) {
    const CString& page = pages[i];
    DuiXmlDocument document;
    ASSERT_TRUE(dui.LoadXmlFile(document, page)) << Narrow(page);
    const DuiXmlNode root = document.Child(u"div");
    ASSERT_TRUE(root.IsValid()) << Narrow(page);
    const DuiXmlNode layout = root.Child(u"layout");
    ASSERT_TRUE(layout.IsValid()) << Narrow(page);
    EXPECT_EQ(layout.Attribute(u"name").GetValue(), CString(u"split.layout")) << Narrow(page);
    std::vector<CString> areas;
    int withoutReset = 0;
    std::function<void(const DuiXmlNode&)> panes = [&](const DuiXmlNode& node) {
      for (DuiXmlNode pane = node.Child(u"layout-div"); pane.IsValid(); pane = pane.NextSibling(u"layout-div")) {
        if (pane.Attribute(u"reset_pos").GetValue().IsEmpty()) ++withoutReset;
        if (pane.Child(u"myview").IsValid()) areas.push_back(pane.Attribute(u"name").GetValue());
        else panes(pane.Child(u"layout"));
      }
    };
    panes(layout);
    EXPECT_EQ(areas, Numbered(u"split.area.%d", 1, static_cast<int>(kAreas[i]))) << Narrow(page);
    EXPECT_EQ(withoutReset, 0) << Narrow(page);
  }
  DuiXmlDocument lite;
  ASSERT_TRUE(dui.LoadXmlFile(lite, u"view_stkgroup_vertical_lite_mode"));
  EXPECT_TRUE(lite.Child(u"div").Child(u"myview").IsValid());
  auto main = MakeDialog(u"dlg_main");
  CControlBase* content = Find(*main, u"layout_full");
  ASSERT_NE(content, nullptr);
  EXPECT_NE(content->GetControlByName(u"split.area.1"), nullptr);

  // The main menu names the mode switches and every split-page command.
  DuiXmlDocument menu;
  ASSERT_TRUE(dui.LoadXmlFile(menu, u"menu_main"));
  std::set<CString> items;
  std::function<void(const DuiXmlNode&)> walk = [&](const DuiXmlNode& node) {
    for (DuiXmlNode child = node.FirstChild(); child.IsValid(); child = child.NextSiblingAny()) {
      items.insert(child.Attribute(u"name").GetValue());
      walk(child);
    }
  };
  walk(menu.Child(u"menu"));
  std::vector<CString> expected = {u"menuitem_mode.normal.mode", u"menuitem_mode.single.line.mode",
                                   u"menuitem_mode.lite.mode", u"menuitem_split.custom",
                                   u"menuitem_split.save", u"menuitem_split.reset"};
  for (const CString& item : Numbered(u"menuitem_split.%d", 1, 10)) expected.push_back(item);
  for (const CString& item : expected) EXPECT_EQ(items.count(item), 1u) << Narrow(item);
}

// ---- templates the program opens ------------------------------------------

// Every template the program's code opens by name (what it passes to the
// dialog, popup and menu loaders, and the skin's own "menu:" actions), the
// archive that carries it when it is asked for, and its root element. The
// framework's fallback tray menu "menu_tray" is not here: the main window
// answers the tray icon itself and never loads it.
TEST(SkinArchives, EveryTemplateTheProgramOpensIsShipped) {
  struct Row {
    const char16_t* archive;
    const char16_t* name;
    const char16_t* root;
  } rows[] = {
      {u"Patch.ui", u"dlg_patch", u"dlg"},
      {u"Patch.ui", u"dlg_msgbox", u"dlg"},
      {u"Patch.ui", u"dlg_msgbox_update_exe", u"dlg"},
      {u"Patch.ui", u"dlg_msgbox_dpi", u"dlg"},
      {u"TQ.ui", u"dlg_msgbox", u"dlg"},
      {u"TQ.ui", u"dlg_msgbox_dpi", u"dlg"},
      {u"TQ.ui", u"win_crash_feedback", u"dlg"},
      {u"TQ.ui", u"dlg_license", u"dlg"},
      {u"TQ.ui", u"dlg_login_new", u"dlg"},
      {u"TQ.ui", u"dlg_memberNormal", u"dlg"},
      {u"TQ.ui", u"dlg_memberOtp", u"dlg"},
      {u"TQ.ui", u"win_memberCenter", u"dlg"},
      {u"TQ.ui", u"dlg_main", u"dlg"},
      {u"TQ.ui", u"dlg_main_single_line", u"dlg"},
      {u"TQ.ui", u"dlg_main_lite", u"dlg"},
      {u"TQ.ui", u"view_stkgroup_vertical_lite_mode", u"div"},
      {u"TQ.ui", u"menu_main", u"menu"},
      {u"TQ.ui", u"menu_mode", u"menu"},
      {u"TQ.ui", u"menu_split", u"menu"},
      {u"TQ.ui", u"dlg_skin", u"popup"},
      {u"TQ.ui", u"dlg_notifymsg", u"dlg"},
      {u"TQ.ui", u"win_MessageCenter", u"dlg"},
      {u"TQ.ui", u"win_messageCenter_msg", u"dlg"},
      {u"TQ.ui", u"dlg_ErrMsgBox", u"dlg"},
      {u"TQ.ui", u"dlg_CloseWindow", u"dlg"},
      {u"TQ.ui", u"dlg_quotesdetail", u"dlg"},
      {u"TQ.ui", u"dlg_fo_quotesdetail", u"dlg"},
      {u"TQ.ui", u"win_stock_order", u"dlg"},
      {u"TQ.ui", u"dlg_saveCustomView", u"dlg"},
      {u"TQ.ui", u"dlg_loadCustomView", u"dlg"},
      {u"TQ.ui", u"dlg_news", u"dlg"},
      {u"TQ.ui", u"Win_SelfSysPlatform", u"dlg"},
      {u"TQ.ui", u"layout_split_01", u"div"},
      {u"TQ.ui", u"layout_split_10", u"div"},
  };
  for (const char16_t* archive : {u"Patch.ui", u"TQ.ui"}) {
    SkinEnvironment env(archive[0] == u'P' ? u".\\SYS\\SET\\Patch.ui" : u".\\SYS\\SET\\TQ.ui");
    for (const Row& row : rows) {
      if (CString(row.archive) != archive) continue;
      SCOPED_TRACE(Narrow(row.name));
      EXPECT_FALSE(env.Dui().GetXmlFile(row.name).IsEmpty());
      DuiXmlDocument document;
      ASSERT_TRUE(env.Dui().LoadXmlFile(document, row.name));
      EXPECT_TRUE(document.Child(row.root).IsValid());
    }
  }
}

// The title bar's "外觀" button opens the chooser with its two boxes of
// choices, not an empty square.
TEST(SkinArchives, TheSkinButtonOpensTheChooser) {
  SkinEnvironment env(u".\\SYS\\SET\\TQ.ui");
  auto main = MakeDialog(u"dlg_main");
  ::ShowWindow(main->m_hWnd, SW_SHOW);
  t::PumpUntilIdle();
  CControlBase* button = Find(*main, u"button.skin");
  ASSERT_NE(button, nullptr);
  ClickAt(main->m_hWnd, CenterOf(button));
  auto* chooser = dynamic_cast<CDlgPopup*>(main->GetPopup());
  ASSERT_NE(chooser, nullptr);
  ASSERT_TRUE(::IsWindowVisible(chooser->m_hWnd));
  const RECT rc = WindowRectOf(chooser->m_hWnd);
  EXPECT_GT(rc.right - rc.left, 100);
  EXPECT_GT(rc.bottom - rc.top, 100);
  for (const char16_t* name : {u"skin.button.image", u"skin.button.color", u"skin.pic.select", u"skin.box.image",
                               u"skin.box.color", u"skin.button.customize"})
    EXPECT_NE(chooser->GetControlByName(name), nullptr) << Narrow(name);
  auto* pictures = dynamic_cast<CSelectBox*>(chooser->GetControlByName(u"skin.box.image"));
  ASSERT_NE(pictures, nullptr);
  EXPECT_EQ(pictures->GetItemCount(), 4);
  // A picture of the chooser as opened, to look at.
  t::WriteWindowPng(chooser->m_hWnd, std::string(SKINS_PNG_DIR) + "/dlg_skin.png");

  // A picked picture becomes the window's background. The window starts on
  // the stored (default) choice, so the second picture must change it.
  auto backgroundPixel = [&main] {
    CDC* dc = main->GetBackgroundDC();
    return dc ? dc->GetPixel(40, 10) : CLR_INVALID;
  };
  const COLORREF before = backgroundPixel();
  CSize cell;
  CPoint offset;
  ASSERT_TRUE(pictures->GetGeometry(cell, offset));
  const CRect box = pictures->GetRect();
  const CPoint second(box.left + offset.x + cell.cx + cell.cx / 2, box.top + offset.y + cell.cy / 2);
  t::MouseMove(chooser->m_hWnd, second);
  t::Click(chooser->m_hWnd, second);
  t::PumpUntilIdle();
  EXPECT_EQ(pictures->GetSelectedIndex(), 1);
  EXPECT_TRUE(main->HasBackground());
  EXPECT_NE(backgroundPixel(), before);
  main->CloseDlgPopup();
  t::PumpUntilIdle();
}

// ---- message-box pictures ---------------------------------------------------

struct SeenIcon {
  bool found = false;
  std::uint32_t probe = 0;           // a point of the picture's body, off its glyph
  std::vector<std::uint32_t> pixels;  // the whole icon as the box painted it
  std::uint32_t edge = 0, inside = 0;  // the box's left edge and a point inside it
};
SeenIcon g_seenIcon;

// Timer of the test's thread: reads the open box's icon off its window,
// then closes the box.
void CALLBACK ReadIconAndClose(HWND, UINT, UINT_PTR, DWORD) {
  DuiSystem* dui = DuiSystem::GetInstancePtr();
  for (int i = dui ? dui->GetDuiDialogCount() - 1 : -1; i >= 0; --i) {
    CDlgBase* box = dui->GetDuiDialogAt(i);
    if (!box || box->GetXmlFile().Find(u"dlg_msgbox") < 0 || !box->IsInitialized() || !box->m_hWnd ||
        !::IsWindowVisible(box->m_hWnd))
      continue;
    CControlBase* icon = box->GetControl(u"msgbox.icon");
    if (icon && !g_seenIcon.found) {
      ::RedrawWindow(box->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
      const CRect rc = icon->GetRect();
      g_seenIcon.found = true;
      g_seenIcon.probe = t::SurfacePixel(box->m_hWnd, rc.left + 20, rc.top + 24) & 0xFFFFFF;
      for (int y = rc.top; y < rc.bottom; ++y)
        for (int x = rc.left; x < rc.right; ++x) g_seenIcon.pixels.push_back(t::SurfacePixel(box->m_hWnd, x, y));
      RECT client{};
      ::GetClientRect(box->m_hWnd, &client);
      // The outermost two columns: a one-pixel frame may sit on either.
      g_seenIcon.edge = t::SurfacePixel(box->m_hWnd, 0, client.bottom / 2) & 0xFFFFFF;
      if (g_seenIcon.edge == (t::SurfacePixel(box->m_hWnd, 4, client.bottom / 2) & 0xFFFFFF))
        g_seenIcon.edge = t::SurfacePixel(box->m_hWnd, 1, client.bottom / 2) & 0xFFFFFF;
      g_seenIcon.inside = t::SurfacePixel(box->m_hWnd, 4, client.bottom / 2) & 0xFFFFFF;
    }
    box->EndDialog(IDOK);
    return;
  }
}

bool Near(std::uint32_t colour, std::uint32_t expected) {
  for (int shift : {0, 8, 16}) {
    const int a = static_cast<int>((colour >> shift) & 0xFF), b = static_cast<int>((expected >> shift) & 0xFF);
    if (a - b > 8 || b - a > 8) return false;
  }
  return true;
}

// Each icon type of the framework's message box shows its own picture of
// the shipped skin; a plain box (the program's notices and warnings, such
// as "手機號碼不能為空") is no green success tick. Every box has a border.
TEST(SkinArchives, EachMessageBoxTypeShowsItsOwnPicture) {
  SkinEnvironment env(u".\\SYS\\SET\\TQ.ui");
  struct Row {
    UINT type;
    std::uint32_t body;  // the picture's colour at the probe
  } rows[] = {
      {MB_OK, 0xF0AD4E},               // amber notice
      {MB_ICONERROR, 0xD9534F},        // red
      {MB_ICONQUESTION, 0x0C8BCF},     // blue question
      {MB_ICONWARNING, 0xF0AD4E},      // amber triangle
      {MB_ICONINFORMATION, 0x0C8BCF},  // blue information
  };
  std::vector<std::vector<std::uint32_t>> shown;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    g_seenIcon = SeenIcon{};
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 1, &ReadIconAndClose);
    DuiMessageBox(nullptr, u"手機號碼不能為空", u"訊息通知", row.type);
    ::KillTimer(nullptr, timer);
    ASSERT_TRUE(g_seenIcon.found);
    EXPECT_TRUE(Near(g_seenIcon.probe, row.body)) << std::hex << g_seenIcon.probe;
    for (const auto& other : shown) EXPECT_NE(other, g_seenIcon.pixels);
    // A border sets the box off from a dialog of the same colour behind it.
    EXPECT_NE(g_seenIcon.edge, g_seenIcon.inside);
    shown.push_back(g_seenIcon.pixels);
  }
}

}  // namespace
