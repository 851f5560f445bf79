// Pieces of the shell's module tests: a scratch program folder whose
// SYS\DLL holds copies of the built modules under the names the shell asks
// for, and readers of the probe modules' journal.
#pragma once

#include <string>
#include <vector>

#include "tests/app/plugins/probe_journal.h"
#include "tests/dui/core/support/skin_support.h"

namespace apptest {

// The folder the test programs and the built modules are in.
std::string BinFolder();

class ModuleFolder {
 public:
  ModuleFolder();
  ~ModuleFolder();
  ModuleFolder(const ModuleFolder&) = delete;
  ModuleFolder& operator=(const ModuleFolder&) = delete;

  // Copies the built module lib<built>.so from the build (its SYS/DLL or
  // the program folder) to SYS/DLL/lib<name>.so, which the shell loads as
  // "SYS\DLL\<name>.dll".
  void Install(const std::string& built, const std::string& name) const;
  // Writes `bytes` as SYS/DLL/lib<name>.so.
  void WriteModuleFile(const std::string& name, const std::string& bytes) const;
  const duitest::ProgramFolder& Folder() const { return folder_; }

 private:
  duitest::ProgramFolder folder_;
};

// The journal as "module:name(arguments)" lines, or only the names of one
// module's calls.
std::vector<std::string> JournalLines();
std::vector<std::string> CallNames(const std::string& module);
// The arguments of the first call of that name ("" when there is none).
std::string ArgumentsOf(const std::string& name);
// A pointer as the probes write it.
std::string PointerText(const void* pointer);

// Journal and forced answers emptied on construction and destruction.
class CleanJournal {
 public:
  CleanJournal();
  ~CleanJournal();
};

}  // namespace apptest
