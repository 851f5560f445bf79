// Text put into XML that the controls build by hand (a function button's
// window content, a function tab's page): "&", "<", ">", '"' and "'" as
// entities, so a value can neither end its attribute nor add elements.
#pragma once

#include "platform/mfc/cstring.h"

CString EscapeXml(const CString& text);
