// The stage of the application dialog tests: a scratch program folder with
// the dialog fixture skin (message box included) and the test's own
// dialogs, a runtime on it with the basic controls, "myview" and the
// fixture's "testbox", the dialog template and a standard monitor; modules
// loaded into the process-wide host and freed again at the end, after the
// framework's objects, as the shutdown does.
#pragma once

#include <memory>
#include <string>

#include "app/dialog/tq_dlg.h"
#include "tests/app/support/module_folder.h"

namespace apptest {

class AppDialogEnvironment {
 public:
  // `resources`: extra "res" entries; `files`: (name, XML) pairs written to
  // xml/<name>.xml.
  explicit AppDialogEnvironment(const std::string& resources = "",
                                const std::vector<std::pair<std::string, std::string>>& files = {});
  ~AppDialogEnvironment();
  AppDialogEnvironment(const AppDialogEnvironment&) = delete;
  AppDialogEnvironment& operator=(const AppDialogEnvironment&) = delete;

  // Installs and loads the quote module from the built `quote` and, when
  // given, the trading module from `trade`, into GetModuleHost().
  void LoadModules(const std::string& quote, const std::string& trade = "");
  const ModuleFolder& Modules() const { return modules_; }
  DuiSystem& Dui() { return **dui_; }

 private:
  CleanJournal journal_;
  ModuleFolder modules_;
  std::unique_ptr<duitest::ScopedDui> dui_;
};

// A modeless CTQDlg of `xml` (a template name or the XML text), owned by
// the test.
std::unique_ptr<CTQDlg> MakeTQDialog(const CString& xml);
// A document of one dialog: `body` (control elements) in a plain dialog.
CString DialogXml(const std::string& body, int width = 400, int height = 300);

// The journal's calls of one kind of export, as "name(arguments)".
std::vector<std::string> CallsNamed(const std::vector<std::string>& names);

}  // namespace apptest
