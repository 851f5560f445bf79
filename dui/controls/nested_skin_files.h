// Skin files that name further skin files: a tab file naming tab files, a
// panel content file naming content files (in its own "div" or a child's).
// A chain is followed this deep; a deeper one (a file that names itself, or
// files that name each other) is refused with a log line instead of
// recursing until the stack ends.
#pragma once

inline constexpr int kMaxNestedSkinFileDepth = 8;

// One panel content file being loaded, for as long as the scope lives. The
// count is of the loads under way on the UI thread, whichever panel runs
// them: each level of a chain is a new panel.
class NestedContentFileScope {
 public:
  NestedContentFileScope() { ++Depth(); }
  ~NestedContentFileScope() { --Depth(); }
  NestedContentFileScope(const NestedContentFileScope&) = delete;
  NestedContentFileScope& operator=(const NestedContentFileScope&) = delete;

  // True when another file may not be entered now.
  static bool Full() { return Depth() >= kMaxNestedSkinFileDepth; }

 private:
  static int& Depth() {
    static int depth = 0;
    return depth;
  }
};
