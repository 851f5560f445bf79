// Text layout seen from inside, for tests: character ends measured by
// asking Pango for each character in turn (the slow reference that the
// one-pass measurement must agree with), and what the kept layouts hold.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/gdi/text_layout.h"

namespace platform::testing {

std::vector<double> MeasureCharacterEndsOneByOne(const FontSpec& font, std::u16string_view text,
                                                 double letterSpacing = 0);

struct KeptLayoutsHeld {
  std::size_t layouts = 0;
  std::size_t layoutLimit = 0;  // the most layouts kept at once
  std::size_t bytes = 0;       // as the kept layouts estimate what each holds
  std::size_t byteBudget = 0;  // the most they may hold
};
KeptLayoutsHeld HeldByKeptLayouts();
// Lets go of every kept layout, so that the next drawing of any text lays
// it out afresh.
void ForgetKeptLayouts();

}  // namespace platform::testing
