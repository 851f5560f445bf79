/*
 * Turns settings, widths, names and flags passed in by the caller into a choice, a text or a small
 * file clean-up, keeping no state between calls. DecideDpi only names the choice and leaves acting
 * on it to the caller, while the clean-up and dialog-mode functions change files on disk
 * themselves.
 */
#include "app/startup/startup_rules.h"

#include <ctime>

#include "foundation/file_replace.h"
#include "platform/base/paths.h"
#include "platform/windows.h"

namespace startup {

// Must name the same two settings that DecideDpi answers before it looks at the widths. The match
// is exact, so "Aware" does not decide.
bool DpiSettingDecides(const CString& setting) { return setting == u"unaware" || setting == u"aware"; }

DpiChoice DecideDpi(const CString& setting, DWORD displayWidth, int screenWidth) {
  if (setting == u"unaware") return DpiChoice::kLeave;
  if (setting == u"aware") return DpiChoice::kAware;
  int scale = 100;
  if (screenWidth > 0)
    scale = static_cast<int>(static_cast<float>(displayWidth) / static_cast<float>(screenWidth) * 100.0f);
  // A display width of 1920 with a screen width of 1536 gives 125 and asks; 1366 with 1366 gives
  // 100 and writes aware; 1920 with 1920 writes unaware.
  if (scale != 100) return DpiChoice::kAsk;
  return displayWidth < kDpiAwareBelowWidth ? DpiChoice::kWriteAware : DpiChoice::kWriteUnaware;
}

CString HttpTimeoutLogLine(long read, long stored) {
  CString logLine;
  if (stored != read) logLine.Format(u"修正原始取得時間%dms，", static_cast<int>(read));
  CString tail;
  tail.Format(u"HTTP timeout設置成%dms", static_cast<int>(stored));
  logLine += tail;
  return logLine;
}

CString DeleteOneOldProgram(const CString& programFolder) {
  CString pattern;
  pattern.Format(u"%s\\*.exe.old", programFolder.GetString());
  WIN32_FIND_DATAW found{};
  const HANDLE find = ::FindFirstFileW(pattern, &found);
  if (find == INVALID_HANDLE_VALUE) return CString();
  ::FindClose(find);
  CString path;
  // cFileName is a bare name, so the folder is put back in front before the delete.
  path.Format(u"%s\\%s", programFolder.GetString(), found.cFileName);
  return ::DeleteFileW(path) ? CString(found.cFileName) : CString();
}

int RemoveKilledSaves(const CString& programFolder) {
  // A save takes milliseconds: a temporary file unchanged for this long
  // belongs to none that still runs. The real calendar time, not the
  // program's clock (platform/base/clock.h): it meets the kernel's file times.
  constexpr long long kStaleSeconds = 10 * 60;
  // Deep enough for "USER\SET\x" and the patch files' "SYS\SET\x".
  constexpr int kDepth = 3;
  const long long changedBefore = static_cast<long long>(std::time(nullptr)) - kStaleSeconds;
  return foundation::RemoveStaleSaveTemporaries(platform::ToLinuxPath(programFolder.View()), changedBefore, kDepth);
}

CString DialogModeFile(const CString& scrFolder, const CString& platformId, const CString& userKey,
                       const CString& accountId, bool renameFiles) {
  CString key = userKey;
  // With platform "ABC", account "1234567" and no user key, the key is "WABC1234567", the old name
  // starts with that and the new one with "WABC34567".
  if (key.IsEmpty()) key.Format(u"W%s%s", platformId.GetString(), accountId.GetString());
  CString newName;
  newName.Format(u"%s\\W%s%s_dialog_mode.ini", scrFolder.GetString(), platformId.GetString(),
                 key.Right(5).GetString());
  CString oldName;
  oldName.Format(u"%s\\%s_dialog_mode.ini", scrFolder.GetString(), key.GetString());
  if (!renameFiles && platformId == u"VRK") return oldName;
  // A key such as "WABC12345" makes both names equal; without the first test the copy onto itself
  // would fail and the delete would then remove the only file.
  if (oldName != newName && ::GetFileAttributesW(oldName) != INVALID_FILE_ATTRIBUTES) {
    ::CopyFileW(oldName, newName, TRUE);
    ::DeleteFileW(oldName);
  }
  return newName;
}

CString MachineKeyText(const CString& productKey, const CString& hardwareId, const CString& machineGuid) {
  CString text;
  text.Format(u"%s^^%s^!^%s", productKey.GetString(), hardwareId.GetString(), machineGuid.GetString());
  return text;
}

UINT MessageBoxGroup(UINT type) { return type & 0x0F; }

const char16_t* MessageBoxIcon(UINT type) {
  // Masks out the button and default-button bits: type 0x124 gives 0x20, the question icon, while
  // MessageBoxGroup gives 4. A type with no icon bits gets the check icon.
  switch (type & 0xF0) {
    case 0x40:
      return u"skin:IDB_ICON_INFO";
    case 0x20:
      return u"skin:IDB_ICON_QUESTION";
    case 0x30:
      return u"skin:IDB_ICON_WARN";
    case 0x10:
      return u"skin:IDB_ICON_ERROR";
    default:
      return u"skin:IDB_ICON_CHECK";
  }
}

}  // namespace startup
