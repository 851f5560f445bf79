// Character ends measured by asking Pango for each character in turn: the
// slow reference that the one-pass measurement must agree with.
#pragma once

#include <string_view>
#include <vector>

#include "platform/gdi/text_layout.h"

namespace platform::testing {

std::vector<double> MeasureCharacterEndsOneByOne(const FontSpec& font, std::u16string_view text,
                                                 double letterSpacing = 0);

}  // namespace platform::testing
