/*
 * The program folder and its root-only description are put in place before the runtime is
 * constructed, and nothing here deletes the runtime.
 */
#include "fuzz/support/dui_support.h"

#include "dui/core/dui_system.h"
#include "fuzz/support/fuzz_support.h"

namespace fuzz {

DuiSystem& Dui() {
  static DuiSystem* dui = [] {
    ProgramFolder();
    WriteProgramFile("xml/resource.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?><root/>");
    DuiStartRecord record;
    record.nLangId = 1028;
    return new DuiSystem(record);
  }();
  return *dui;
}

}  // namespace fuzz
