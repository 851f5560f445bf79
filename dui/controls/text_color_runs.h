// Colour runs written inline in a label's title: "<#RRGGBB>text" (or eight
// hex digits, alpha first) starts a run in that colour. A run ends at the
// next "<#" or at the end of its line; text before the first tag and text
// after a line end that no tag opens is not part of any run. A tag name is
// one or more ASCII letters or digits.
//
// The split works on the Unicode title itself, so every character shows as
// written (no detour through a narrow code page).
#pragma once

#include <vector>

#include "platform/mfc/cstring.h"

struct TextColorRun {
  CString color;  // the tag's name, read with ParseColor when drawn
  CString text;
};

std::vector<TextColorRun> SplitColorRuns(const CString& title);
