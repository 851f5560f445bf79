// The saved window layout's JSON as the controls write and read it: every
// control keeps its state in an object of its own, named by the control's
// name, inside its parent's object. Names and texts are stored in the ANSI
// code page (CP950), as the layout files have always been.
#pragma once

#include <cstdint>
#include <string>

#include "dui/core/control_base.h"

// The longest layout file the program reads (a page's stored layout, a
// custom view, the chosen split page): the project's bound, far above any
// real one (a few kilobytes), so that a damaged or planted file is refused
// instead of being read whole into memory.
inline constexpr std::uintmax_t kDuiLayoutFileLimit = 4 * 1024 * 1024;

// Text in the ANSI code page, and back.
std::string DuiJsonNarrow(const CString& text);
CString DuiJsonWide(const rapidjson::Value& text);
// A JSON string of `text` in the ANSI code page (copied into `allocator`).
rapidjson::Value DuiJsonText(const CString& text, DuiJsonAllocator& allocator);

// The string member `name` of `object` as wide text; false (and `text` left
// alone) when it is missing or not a string.
bool DuiJsonReadText(const rapidjson::Value& object, const char* name, CString& text);

// The object named `name` in `parent`; null when `parent` is no object or
// the member is missing or not an object.
const rapidjson::Value* DuiJsonFindOwn(const rapidjson::Value& parent, const CString& name);
// Puts `own` into `parent` under `name`, in place of any member of that name.
void DuiJsonPutOwn(rapidjson::Value& parent, const CString& name, rapidjson::Value& own,
                   DuiJsonAllocator& allocator);
