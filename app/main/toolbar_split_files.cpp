/*
 * Builds the path of a user's split-page files and reads or writes the small JSON documents kept
 * there. The save and load functions get their path from SplitUserFilePath, which makes the
 * folders and settles the file name on each call, so asking for a path can itself change the disk.
 * An empty path means the user id or platform id was refused, and the functions here then return
 * false without touching a file.
 */
#include "app/main/toolbar_split_files.h"

#include <rapidjson/document.h>

#include "api/json_file.h"
#include "api/server_lists.h"
#include "dui/core/dui_layout_json.h"
#include "dui/core/dui_system.h"
#include "foundation/app_log.h"
#include "foundation/text_helpers.h"
#include "foundation/vrf_record.h"
#include "platform/base/debug_output.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/stdio_files.h"

namespace {

// CreateDirectoryW makes one level at a time, so USER must come before SCR. The results are
// ignored because the call also fails when the folder already exists.
CString UserFolder() {
  const CString program(platform::ProgramFolder().c_str());
  CreateDirectoryW(CString(program + u"\\USER").GetString(), nullptr);
  const CString folder = program + u"\\USER\\SCR\\";
  CreateDirectoryW(CString(program + u"\\USER\\SCR").GetString(), nullptr);
  return folder;
}

// A file or folder is there (its attributes can be read).
bool PathHasAttributes(const CString& path) { return GetFileAttributesW(path.GetString()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

bool IsRenameFileOn() {
  DuiSystem* dui = DuiSystem::Instance();
  if (!dui) return false;
  CString value = dui->GetString(u"IsRenameFile");
  if (value.IsEmpty()) value = dui->GetConfig(u"IsRenameFile");
  return value == u"1";
}

// With platform id "DAZ", user id "AB1234567" and suffix "_custom_1.json", the old name is
// "AB1234567_custom_1.json" and the new one "WDAZ34567_custom_1.json".
CString SplitUserFilePath(const CString& suffix) {
  const VRF::_VRF& record = PlatformRecord();
  const CString userId = VRF::ReadMemberIdentity(record).userId;
  const CString& platformId = record.platformId;
  // Both ids become part of a file name, so both are checked before any folder is made; an empty
  // platform id is allowed and adds nothing to the name.
  if (!IsPlainName(userId) || (!platformId.IsEmpty() && !IsPlainName(platformId))) {
    Log_writeChar(u"Split pages: the user id is not a plain name; no per-user file is used", u'E');
    return CString();
  }
  const CString folder = UserFolder();
  const CString newPath = folder + u"W" + platformId + userId.Right(5) + suffix;
  const CString oldPath = folder + userId + suffix;
  if (!IsRenameFileOn() && platformId == u"VRK") return oldPath;
  if (PathHasAttributes(oldPath)) {
    // TRUE makes the copy fail when the new name exists, so a file already there is not
    // overwritten.
    CopyFileW(oldPath.GetString(), newPath.GetString(), TRUE);
    DeleteFileW(oldPath.GetString());
  }
  return newPath;
}

bool IsReadableJsonFile(const CString& path, const char* needMember) {
  if (path.IsEmpty()) return false;
  rapidjson::Document doc;
  if (!PathHasAttributes(path)) {
    OutputDebugStringW(u"open file error!\n");
    return false;
  }
  if (!ReadTextFile(doc, path, kDuiLayoutFileLimit)) return false;
  if (!needMember) return true;
  // HasMember may only be called on an object, so the root's type is tested first.
  return doc.IsObject() && doc.HasMember(needMember);
}

bool SaveToolbarSplitName(const CString& name) {
  if (name.IsEmpty()) return false;
  const CString path = SplitUserFilePath(u"_toolbar_split.json");
  if (path.IsEmpty()) return false;
  rapidjson::Document doc(rapidjson::kObjectType);
  const CStringA narrow(name);
  rapidjson::Value value;
  // Passing the allocator makes the document hold its own copy of the text.
  value.SetString(narrow.GetString(), static_cast<rapidjson::SizeType>(narrow.GetLength()), doc.GetAllocator());
  doc.AddMember("button_name", value, doc.GetAllocator());
  if (WriteTextFile(doc, path)) return true;
  OutputDebugStringW(u"create file error!\n");
  return false;
}

// On every false return `name` keeps the caller's value.
bool LoadToolbarSplitName(CString& name) {
  const CString path = SplitUserFilePath(u"_toolbar_split.json");
  if (path.IsEmpty()) return false;
  rapidjson::Document doc;
  if (!PathHasAttributes(path)) {
    OutputDebugStringW(u"open file error!\n");
    return false;
  }
  if (!ReadTextFile(doc, path, kDuiLayoutFileLimit) || !doc.IsObject()) return false;
  const auto member = doc.FindMember("button_name");
  if (member == doc.MemberEnd() || !member->value.IsString()) return false;
  name = CString(CStringA(member->value.GetString(), static_cast<int>(member->value.GetStringLength())));
  return true;
}
