/*
 * Fills a scratch SYS/DLL folder with built modules and turns the probe journal into text that
 * tests can compare. The journal is shared by the whole process, so CleanJournal empties it on
 * both sides of a test.
 */
#include "tests/app/support/module_folder.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace apptest {

// The running program's own link is resolved, so the result does not depend on the current
// directory.
std::string BinFolder() { return fs::read_symlink("/proc/self/exe").parent_path().string(); }

ModuleFolder::ModuleFolder() { folder_.MakeFolder("SYS/DLL"); }

ModuleFolder::~ModuleFolder() = default;

// Install("probe_quote", "RIDuzaz") copies libprobe_quote.so to libRIDuzaz.so. The build's SYS/DLL
// is preferred to the program folder, an earlier copy is overwritten, and a module found in
// neither place throws.
void ModuleFolder::Install(const std::string& built, const std::string& name) const {
  const std::string file = "lib" + built + ".so";
  fs::path source = fs::path(BinFolder()) / "SYS" / "DLL" / file;
  if (!fs::exists(source)) source = fs::path(BinFolder()) / file;
  if (!fs::exists(source)) throw std::runtime_error("no built module " + file);
  fs::copy_file(source, fs::path(folder_.LinuxPath()) / "SYS" / "DLL" / ("lib" + name + ".so"),
                fs::copy_options::overwrite_existing);
}

void ModuleFolder::WriteModuleFile(const std::string& name, const std::string& bytes) const {
  folder_.Write("SYS/DLL/lib" + name + ".so", bytes);
}

std::vector<std::string> JournalLines() {
  std::vector<std::string> lines;
  for (const probe::Call& call : probe::Journal())
    lines.push_back(call.module + ":" + call.name + "(" + call.arguments + ")");
  return lines;
}

std::vector<std::string> CallNames(const std::string& module) {
  std::vector<std::string> names;
  for (const probe::Call& call : probe::Journal())
    if (call.module == module) names.push_back(call.name);
  return names;
}

// Calls of every module are searched, so the earliest one wins when two modules share a name.
std::string ArgumentsOf(const std::string& name) {
  for (const probe::Call& call : probe::Journal())
    if (call.name == name) return call.arguments;
  return std::string();
}

std::string PointerText(const void* pointer) {
  // Null is spelled out because the text %p gives for it depends on the C library.
  if (!pointer) return "null";
  char text[32];
  std::snprintf(text, sizeof text, "%p", pointer);
  return text;
}

CleanJournal::CleanJournal() {
  probe::ClearJournal();
  probe::ClearForcedAnswers();
}

CleanJournal::~CleanJournal() {
  probe::ClearJournal();
  probe::ClearForcedAnswers();
}

}  // namespace apptest
