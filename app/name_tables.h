// The program-wide name tables the panels share: panel command names and the
// sources that start a panel action. Index 0 of each is the empty text and
// means "none", so a zero number never names the first entry. One instance
// for the shell and every module (inline variables of a shared header).
#pragma once

#include <array>

#include "platform/mfc/cstring.h"

namespace names {

inline constexpr std::array<const char16_t*, 10> kCommandNames = {
    u"",            u"Edit_Favorite", u"Add_Favorite",  u"Del_Favorite",  u"Font_Bigger",
    u"Font_Smaller", u"Report_Field", u"Chart_Field",   u"Warrant_Field", u"Close_Feature",
};

inline constexpr std::array<const char16_t*, 6> kTriggerSources = {
    u"", u"fromRMenu", u"fromButton", u"fromStockLink", u"fromSplitTab", u"fromDragDrop",
};

// Index of each trigger source, for those that record one.
enum TriggerSource : int {
  kTriggerNone = 0,
  kTriggerRightMenu = 1,
  kTriggerButton = 2,
  kTriggerStockLink = 3,
  kTriggerSplitTab = 4,
  kTriggerDragDrop = 5,
};

// The name at `index`; the empty text for 0 and for any index outside the
// table.
CString CommandName(int index);
CString TriggerSourceName(int index);

}  // namespace names
