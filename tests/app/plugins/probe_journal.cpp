/*
 * Keeps one process-wide list of calls and one table of forced answers, both behind the same
 * mutex. Journal returns a copy, so a test reads it without the lock while modules go on
 * recording. Clearing the calls leaves the forced answers in place, and the other way round.
 */
#include "tests/app/plugins/probe_journal.h"

#include <map>
#include <mutex>

namespace probe {

namespace {

struct State {
  std::mutex mutex;
  std::vector<Call> calls;
  std::map<std::string, std::intptr_t> forced;
};

// Never destroyed: modules note their unloading during the process's exit.
State& S() {
  static State* state = new State;
  return *state;
}

}  // namespace

void Record(const char* module, const char* name, const std::string& arguments) {
  std::lock_guard lock(S().mutex);
  S().calls.push_back(Call{module, name, arguments});
}

std::vector<Call> Journal() {
  std::lock_guard lock(S().mutex);
  return S().calls;
}

void ClearJournal() {
  std::lock_guard lock(S().mutex);
  S().calls.clear();
}

void ForceAnswer(const std::string& name, std::intptr_t answer) {
  std::lock_guard lock(S().mutex);
  S().forced[name] = answer;
}

// Without a forced answer, `answer` stays as the caller set it.
bool ForcedAnswer(const std::string& name, std::intptr_t& answer) {
  std::lock_guard lock(S().mutex);
  auto it = S().forced.find(name);
  if (it == S().forced.end()) return false;
  answer = it->second;
  return true;
}

void ClearForcedAnswers() {
  std::lock_guard lock(S().mutex);
  S().forced.clear();
}

}  // namespace probe
