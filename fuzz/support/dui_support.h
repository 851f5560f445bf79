// The framework runtime for the targets that need one: made once, on the
// fuzz program folder, with an empty resource description, and kept for
// the life of the process (the targets reload what they fuzz into it).
#pragma once

class DuiSystem;

namespace fuzz {

DuiSystem& Dui();

}  // namespace fuzz
