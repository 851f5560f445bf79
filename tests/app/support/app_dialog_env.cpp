/*
 * Sets up and takes down the surroundings in which application dialogs can run without the real
 * program, and builds the dialogs and their XML. The constructor writes the skin and dialog files
 * first, then starts the runtime on them and registers the control types. Modules loaded later go
 * into the process-wide host, so the destructor must undo them along with the monitor, input and
 * DPI state shared by the whole process.
 */
#include "tests/app/support/app_dialog_env.h"

#include <algorithm>

#include "app/module/module_host.h"
#include "app/views/dui_my_view.h"
#include "dui/controls/basic_controls.h"
#include "dui/core/control_factory.h"
#include "dui/core/dui_dpi.h"
#include "platform/base/utf.h"
#include "platform/testing/ui_test_support.h"
#include "tests/dui/core/fixtures/dialog_support.h"

namespace apptest {

namespace t = platform::testing;

AppDialogEnvironment::AppDialogEnvironment(const std::string& resources,
                                           const std::vector<std::pair<std::string, std::string>>& files) {
  RegisterBasicControls();
  modules_.Folder().CopyFixture("dialog_skin");
  modules_.Folder().Write("xml/resource.xml",
                          duitest::ResourceXml("<res type='xml' name='dlg_msgbox' file='dlg_msgbox.xml'/>" + resources));
  for (const auto& [name, xml] : files) modules_.Folder().Write("xml/" + name + ".xml", xml);
  dui_ = std::make_unique<duitest::ScopedDui>(u"");
  dlgtest::RegisterTestControls();
  auto* entry = new ControlFactoryEntry;
  entry->tag = &CDuiMyView::GetClassNameStatic;
  entry->create = &DuiCreateControl<CDuiMyView>;
  (*dui_)->AddControlFactory(entry);
  dlgtest::SetUpDialogStage();
}

// The order matters: waiting messages run while their dialogs still exist, the objects go before
// the modules they may call into, and the runtime goes last.
AppDialogEnvironment::~AppDialogEnvironment() {
  t::PumpUntilIdle();
  (*dui_)->RemoveAllDuiObjects();
  t::PumpUntilIdle();
  GetModuleHost().FreeModules();
  dui_.reset();
  t::SetMonitors({});
  t::ResetInput();
  dui::ResetDpiForTests();
}

// A failed ASSERT leaves only this function, so the calling test carries on. An empty `trade`
// loads the quote module alone.
void AppDialogEnvironment::LoadModules(const std::string& quote, const std::string& trade) {
  CModuleHost& host = GetModuleHost();
  modules_.Install(quote, "RIDuzaz");
  host.OnLoadModule(u"riduzaz", u"SYS\\DLL\\RIDuzaz.dll");
  ASSERT_TRUE(host.LoadQuoteModule());
  if (trade.empty()) return;
  modules_.Install(trade, "KoPlex");
  host.OnLoadModule(u"koplex", u"SYS\\DLL\\KoPlex.dll");
  ASSERT_TRUE(host.LoadTradeModuleFor(u"TQ"));
}

std::unique_ptr<CTQDlg> MakeTQDialog(const CString& xml) {
  auto dialog = std::make_unique<CTQDlg>(dlgtest::kTemplateId, nullptr, TRUE);
  // Text that starts with "<" is taken as the dialog's XML itself, and anything else as the name
  // of a template.
  if (xml.Left(1) == u"<")
    dialog->SetXmlContent(xml);
  else
    dialog->SetXmlFile(xml);
  dialog->Create(dlgtest::kTemplateId, nullptr);
  t::PumpUntilIdle();
  return dialog;
}

CString DialogXml(const std::string& body, int width, int height) {
  const std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><dlg name=\"dlg_app\" width=\"" +
                          std::to_string(width) + "\" height=\"" + std::to_string(height) +
                          "\" crbk=\"202020\"><body>" + body + "</body></dlg>";
  return CString(platform::Utf8ToUtf16(xml));
}

// The result keeps the order in which the calls were made, not the order of `names`.
std::vector<std::string> CallsNamed(const std::vector<std::string>& names) {
  std::vector<std::string> calls;
  for (const probe::Call& call : probe::Journal())
    if (std::find(names.begin(), names.end(), call.name) != names.end())
      calls.push_back(call.name + "(" + call.arguments + ")");
  return calls;
}

}  // namespace apptest
