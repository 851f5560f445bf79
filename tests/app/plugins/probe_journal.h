// The journal of the probe modules: every call a probe module receives,
// with its arguments as text, in order, across all probe modules loaded
// (and their unloading, noted as the call "unload"). It lives in a shared
// library of its own, so it outlives the modules and the test reads it
// directly. A test may also force the answer of an export by its plain name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace probe {

struct Call {
  std::string module;  // "quote" or "trade"
  std::string name;    // the export's plain name, or "unload"
  std::string arguments;
};

void Record(const char* module, const char* name, const std::string& arguments);
std::vector<Call> Journal();
void ClearJournal();

void ForceAnswer(const std::string& name, std::intptr_t answer);
bool ForcedAnswer(const std::string& name, std::intptr_t& answer);
void ClearForcedAnswers();

}  // namespace probe
