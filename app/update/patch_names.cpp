/*
 * Decides whether a name sent by the server may become a file below the program folder or an ini
 * key. The path check splits a name at its slashes and puts each part through the plain-name
 * check, while the program's name is cut from its URL first and checked afterwards. No state is
 * kept between calls.
 */
#include "app/update/patch_names.h"

#include "api/patch_log.h"
#include "platform/base/module.h"

namespace {

bool HasIniBreaker(const CString& name) {
  return name.Find(u'=') >= 0 || name.Find(u'[') >= 0 || name.Find(u']') >= 0;
}

}  // namespace

bool IsPlainFileName(const CString& name) {
  if (name.IsEmpty() || name == u"." || name == u"..") return false;
  for (int i = 0; i < name.GetLength(); ++i) {
    const char16_t c = name[i];
    if (c < 0x20 || c == 0x7F || c == u'/' || c == u'\\' || c == u':') return false;
  }
  return true;
}

bool IsSafeUpdateName(const CString& name) {
  if (name.IsEmpty() || HasIniBreaker(name)) return false;
  int start = 0;
  // The bound includes the length itself, so the empty part after a final slash is checked too:
  // "SYS/" gives "SYS", then "", and is refused.
  while (start <= name.GetLength()) {
    int slash = name.Find(u'/', start);
    if (slash < 0) slash = name.GetLength();
    if (!IsPlainFileName(name.Mid(start, slash - start))) return false;
    start = slash + 1;
  }
  return true;
}

CString Printable(const CString& text) {
  CString out = text;
  for (int i = 0; i < out.GetLength(); ++i)
    if (out[i] < 0x20 || out[i] == 0x7F) out.SetAt(i, u'?');
  return out;
}

void LogRefusedName(const CString& name) {
  WritePatchLog(CString(u"略過不合法的檔名: ") + Printable(name), u'E');
}

CString LastPathPart(const CString& name) {
  const int slash = name.ReverseFind(u'/');
  return slash >= 0 ? name.Mid(slash + 1) : name;
}

CString ProgramFileNameFromUrl(const CString& appUrl) {
  // The search starts at index 1, so a leading slash alone does not count: "/a.exe" gives the
  // default name, "/v2/a.exe" gives "a.exe".
  if (appUrl.Find(u'/', 1) < 0) return CString(kDefaultProgramFileName);
  const CString name = LastPathPart(appUrl);
  return IsPlainFileName(name) && !HasIniBreaker(name) ? name : CString();
}

bool ModuleFileExists(const CString& programFolder, const CString& relativeName) {
  const CString path = programFolder + u"\\" + relativeName;
  return !platform::LocateModuleFile(path.GetString()).empty();
}
