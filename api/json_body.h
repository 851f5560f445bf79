// Request bodies that go out through a JSON writer: one object of text
// members in the order given, compact, each value escaped, as UTF-8.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <utility>

#include "platform/mfc/cstring.h"

using JsonBodyMember = std::pair<const char*, CString>;

std::string CompactJsonBody(std::span<const JsonBodyMember> members);
inline std::string CompactJsonBody(std::initializer_list<JsonBodyMember> members) {
  return CompactJsonBody(std::span<const JsonBodyMember>(members.begin(), members.size()));
}
