// Request bodies that go out through a JSON writer: one object of text
// members in the order given, compact, each value escaped, as UTF-8.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include "platform/mfc/cstring.h"

std::string CompactJsonBody(std::initializer_list<std::pair<const char*, CString>> members);
