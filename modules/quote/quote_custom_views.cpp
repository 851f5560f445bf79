/*
 * Two dialog handlers save the main window's split page into a numbered slot and load it back.
 * They share no state in memory: each reads the slot files afresh, so a page saved by one is seen
 * by the other. A slot whose file yields no split page counts as free when saving and is disabled
 * when loading. Both reach the page through the same content panel, whose file name says which
 * page is shown.
 */
#include "modules/quote/quote_custom_views.h"

#include <rapidjson/document.h>

#include "api/json_file.h"
#include "dui/controls/dui_panel.h"
#include "dui/core/control_base_font.h"
#include "dui/core/control_message.h"
#include "dui/core/dlg_base.h"
#include "dui/core/dui_handler.h"
#include "dui/core/dui_layout_json.h"
#include "dui/core/dui_message_box.h"
#include "dui/core/dui_system.h"
#include "modules/quote/quote_layout_store.h"
#include "modules/quote/quote_module.h"
#include "modules/quote/quote_user_files.h"
#include "platform/base/files.h"
#include "platform/base/utf.h"

namespace quote_module {

namespace {

constexpr const char16_t* kCaption = u"訊息通知";
constexpr const char16_t* kContentPanel = u"layout_full";

struct CustomPage {
  CString name;
  CString page;  // the split page ("layout_split_03"); empty when unusable
};

// Each failure returns with page empty, which callers take as an unused slot. The name is
// optional: a file with only "splitXml" is still loadable.
CustomPage ReadCustomPage(int page) {
  CustomPage custom;
  const CString path = CustomPagePath(page);
  if (path.IsEmpty() || GetFileAttributesW(path.GetString()) == INVALID_FILE_ATTRIBUTES) return custom;
  rapidjson::Document doc;
  if (!ReadTextFile(doc, path, kDuiLayoutFileLimit) || !doc.IsObject()) return custom;
  const auto split = doc.FindMember("splitXml");
  if (split == doc.MemberEnd() || !split->value.IsString()) return custom;
  custom.page = CString(CStringA(split->value.GetString(), static_cast<int>(split->value.GetStringLength())));
  const auto name = doc.FindMember("name");
  if (name != doc.MemberEnd() && name->value.IsString())
    custom.name = CString(platform::Utf8ToUtf16(std::string(name->value.GetString(), name->value.GetStringLength())).c_str());
  return custom;
}

bool WriteCustomPage(int page, const CString& name, const CString& split) {
  const CString path = CustomPagePath(page);
  if (path.IsEmpty()) return false;
  rapidjson::Document doc(rapidjson::kObjectType);
  auto& allocator = doc.GetAllocator();
  const std::string utf8Name = platform::Utf16ToUtf8(std::u16string_view(name.GetString(), name.GetLength()));
  const std::string utf8Page = platform::Utf16ToUtf8(std::u16string_view(split.GetString(), split.GetLength()));
  // Passing the allocator makes the document copy the text, and the explicit size keeps the length
  // independent of a terminator.
  doc.AddMember("name", rapidjson::Value(utf8Name.c_str(), static_cast<rapidjson::SizeType>(utf8Name.size()), allocator),
                allocator);
  doc.AddMember("splitXml",
                rapidjson::Value(utf8Page.c_str(), static_cast<rapidjson::SizeType>(utf8Page.size()), allocator),
                allocator);
  return WriteTextFile(doc, path);
}

// The main window's content panel, which shows the split pages.
CDuiPanel* ContentPanel() {
  CDlgBase* main = dynamic_cast<CDlgBase*>(State().mainWnd);
  DuiSystem* dui = DuiSystem::GetInstancePtr();
  // When the stored main window is not a CDlgBase, the first dialog the runtime lists stands in
  // for it.
  if (!main && dui && dui->GetDuiDialogCount() > 0) main = dui->GetDuiDialogAt(0);
  return main ? dynamic_cast<CDuiPanel*>(main->GetControl(kContentPanel)) : nullptr;
}

// "儲存版面": OK saves the current page under the typed name, or says why
// not and keeps the dialog open.
class CSaveCustomViewHandler : public CDuiHandler {
 public:
  UINT OnOKCheck() override {
    CDlgBase* dialog = dynamic_cast<CDlgBase*>(GetDuiObject());
    auto* edit = dynamic_cast<CControlBaseFont*>(GetControl(u"customview.name"));
    CString name = edit ? edit->GetTitle() : CString();
    // Trimmed before the search, so the same name typed with spaces around it finds its old slot.
    name.Trim();
    if (name.IsEmpty()) {
      DuiMessageBox(dialog, u"請輸入版面名稱", kCaption, MB_ICONWARNING);
      return 0;
    }
    CDuiPanel* panel = ContentPanel();
    const CString page = panel ? panel->GetXmlFileName() : CString();
    if (page.IsEmpty()) {
      DuiMessageBox(dialog, u"目前沒有可儲存的版面", kCaption, MB_ICONWARNING);
      return 0;
    }
    // A name saved before is saved over; otherwise the first free page.
    int slot = 0;
    // With slots A, free, B, saving "B" picks 3 and saving "C" picks 2. Once this loop finds a
    // slot, the next one does not run. An empty name, refused above, would match a free slot here.
    for (int n = 1; n <= kCustomPages && slot == 0; ++n)
      if (ReadCustomPage(n).name == name) slot = n;
    for (int n = 1; n <= kCustomPages && slot == 0; ++n)
      if (ReadCustomPage(n).page.IsEmpty()) slot = n;
    if (slot == 0) {
      DuiMessageBox(dialog, u"自訂版面最多5個", kCaption, MB_ICONWARNING);
      return 0;
    }
    if (!WriteCustomPage(slot, name, page)) {
      DuiMessageBox(dialog, u"儲存版面失敗", kCaption, MB_ICONERROR);
      return 0;
    }
    return 1;
  }
};

// "自訂模式": the saved pages by name (the others disabled); a click loads
// that page into the main window and closes the list.
class CLoadCustomViewHandler : public CDuiHandler {
 public:
  void OnInit() override {
    for (int n = 1; n <= kCustomPages; ++n) {
      CControlBase* button = GetControl(ButtonName(n));
      if (!button) continue;
      const CustomPage custom = ReadCustomPage(n);
      button->SetDisable(custom.page.IsEmpty() ? TRUE : FALSE);
      // A slot without a name leaves the button's title as it was.
      if (!custom.name.IsEmpty())
        if (auto* titled = dynamic_cast<CControlBaseFont*>(button)) titled->SetTitle(custom.name);
    }
  }

  LRESULT OnDuiMessage(UINT uID, const CString& strName, UINT uMsg, WPARAM wParam, LPARAM lParam) override {
    // The base class goes first, and a nonzero result from it ends the handling here.
    if (const LRESULT taken = CDuiHandler::OnDuiMessage(uID, strName, uMsg, wParam, lParam)) return taken;
    if (uMsg != CTRL_MSG_BUTTON_UP) return 0;
    for (int n = 1; n <= kCustomPages; ++n) {
      if (strName != ButtonName(n)) continue;
      // Read again at the click, not remembered from OnInit, so the file's present content
      // decides.
      const CustomPage custom = ReadCustomPage(n);
      CDuiPanel* panel = ContentPanel();
      // As a page switch of the toolbar: the page shown is kept, and the
      // loaded one comes with what the user arranged on it.
      if (panel) SaveLayout(panel);
      // The empty page and the missing panel are tested before LoadXmlFile is reached. A failure
      // still returns 1, as the click was taken, but the list stays open.
      if (custom.page.IsEmpty() || !panel || !panel->LoadXmlFile(custom.page, CString())) {
        DuiMessageBox(nullptr, u"ERROR: load split page failed.");
        return 1;
      }
      // Must follow the load, because the layout file is chosen by the page the panel shows now.
      // The result is not needed: a page without a stored layout stays as loaded.
      LoadLayout(panel);
      // Posted, not sent, so the list gets the message only after this handler has returned.
      if (CDlgBase* list = GetControlDialog(uID)) ::PostMessageW(list->m_hWnd, WM_DUI_END, IDOK, 0);
      return 1;
    }
    return 0;
  }

 private:
  // Both OnInit and the click handling build the names here, so they agree: 3 gives
  // "customview.3".
  static CString ButtonName(int n) {
    CString name;
    name.Format(u"customview.%d", n);
    return name;
  }
};

}  // namespace

// Page 2 gives the suffix "_custom_2.json". The number is not checked here; the loops above keep
// it within 1..kCustomPages.
CString CustomPagePath(int page) {
  CString suffix;
  suffix.Format(u"_custom_%d.json", page);
  return UserFilePath(suffix);
}

// Each call makes a new object, which the caller takes over.
CDuiHandler* NewCustomViewHandler(const CString& name) {
  if (name == kSaveCustomViewHandler) return new CSaveCustomViewHandler;
  if (name == kLoadCustomViewHandler) return new CLoadCustomViewHandler;
  return nullptr;
}

}  // namespace quote_module
