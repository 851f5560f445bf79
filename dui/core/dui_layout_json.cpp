/*
 * Converts between the controls' wide text and the ANSI strings in rapidjson values, and finds or
 * replaces a control's own object inside its parent's.
 */
#include "dui/core/dui_layout_json.h"

#include "platform/base/codepage.h"

std::string DuiJsonNarrow(const CString& text) { return platform::WideToAnsi(text.View(), CP_THREAD_ACP); }

CString DuiJsonWide(const rapidjson::Value& text) {
  return CString(
      platform::AnsiToWide(std::string_view(text.GetString(), text.GetStringLength()), CP_THREAD_ACP));
}

rapidjson::Value DuiJsonText(const CString& text, DuiJsonAllocator& allocator) {
  const std::string narrow = DuiJsonNarrow(text);
  // The allocator form copies the bytes; without it the value would point into `narrow`, which
  // ends here.
  return rapidjson::Value(narrow.c_str(), static_cast<rapidjson::SizeType>(narrow.size()), allocator);
}

bool DuiJsonReadText(const rapidjson::Value& object, const char* name, CString& text) {
  const auto member = object.FindMember(name);
  if (member == object.MemberEnd() || !member->value.IsString()) return false;
  text = DuiJsonWide(member->value);
  return true;
}

const rapidjson::Value* DuiJsonFindOwn(const rapidjson::Value& parent, const CString& name) {
  if (!parent.IsObject()) return nullptr;
  const std::string key = DuiJsonNarrow(name);
  // StringRef copies nothing, so `key` has to outlive the lookup.
  const auto member = parent.FindMember(rapidjson::Value(rapidjson::StringRef(key.c_str(), key.size())));
  if (member == parent.MemberEnd() || !member->value.IsObject()) return nullptr;
  return &member->value;
}

void DuiJsonPutOwn(rapidjson::Value& parent, const CString& name, rapidjson::Value& own,
                   DuiJsonAllocator& allocator) {
  rapidjson::Value key = DuiJsonText(name, allocator);
  // `parent` must already be an object. Both branches move the value, which leaves `own` null for
  // the caller.
  if (parent.HasMember(key)) parent[key] = own;
  else parent.AddMember(key, own, allocator);
}
