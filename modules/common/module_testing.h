// The stand-in modules' seam for the tests: each export notes its call and
// asks whether a test forces its answer. The shipped modules link the silent
// side (call_notes_silent.cpp: nothing noted, nothing forced); the probe
// modules of the tests link one that records into a journal the test reads.
#pragma once

#include <cstdint>
#include <string>

namespace module_calls {

// Whether the notes are kept: the silent side keeps none, and then a call
// does not spell its arguments out for them (an export that the shell calls
// for every message of its main window would make text for nothing).
bool Noting();
// `module` is "quote" or "trade"; `call` the export's plain name.
void Note(const char* module, const char* call, const std::string& arguments);
// True, with the answer, when a test forces what `call` returns.
bool Forced(const char* call, std::intptr_t& answer);

}  // namespace module_calls
