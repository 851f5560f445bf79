// The start-up chain's decisions that depend only on their inputs, apart
// from the chain so that tests can feed them: the DPI choice, the HTTP
// time-out setting, the old-program clean-up, the dialog-mode file and the
// machine key.
#pragma once

#include "platform/base/wintypes.h"
#include "platform/mfc/cstring.h"

namespace startup {

// USER\SET\USER_SET.Ini [SYS] DPI_AWARE.
enum class DpiChoice {
  kLeave,          // "unaware": nothing
  kAware,          // "aware": SetProcessDPIAware, nothing written
  kWriteAware,     // unscaled and narrower than 1920: aware, "aware" written
  kWriteUnaware,   // unscaled, 1920 or wider: "unaware" written
  kAsk,            // scaled display: the DPI question decides
};
// `displayWidth`: the current display mode's width; `screenWidth`: the
// screen width in pixels. The scale is displayWidth / screenWidth * 100 as
// a float truncated; a screen width of 0 counts as unscaled.
DpiChoice DecideDpi(const CString& setting, DWORD displayWidth, int screenWidth);
// Whether the stored setting decides alone, without the screen's widths.
bool DpiSettingDecides(const CString& setting);
inline constexpr DWORD kDpiAwareBelowWidth = 1920;

// The log line for the HTTP time-out the start-up stored from [SYS]
// GET_FILE_TIMEOUT (`read` as written, `stored` after the HTTP client's
// clamp): "修正原始取得時間%dms，" first when the two differ.
CString HttpTimeoutLogLine(long read, long stored);

// Deletes the first "*.exe.old" file found in the folder (one per start);
// its name, or empty when none was found or it could not be deleted.
CString DeleteOneOldProgram(const CString& programFolder);

// Removes the temporary files that saves killed before their rename left
// below the program folder, once they are old enough to belong to no save
// that still runs; how many went.
int RemoveKilledSaves(const CString& programFolder);

// The dialog-mode file in `scrFolder` (no trailing "\"): the new name
// "W<platform id><last five of the user key>_dialog_mode.ini" when
// `renameFiles` or the platform is not "VRK", an old file
// "<user key>_dialog_mode.ini" then copied to it (never over an existing
// one) and deleted; otherwise the old name. An empty user key becomes
// "W<platform id><account id>".
CString DialogModeFile(const CString& scrFolder, const CString& platformId, const CString& userKey,
                       const CString& accountId, bool renameFiles);

// "%s^^%s^!^%s" of the product key, the hardware id and the machine GUID.
CString MachineKeyText(const CString& productKey, const CString& hardwareId, const CString& machineGuid);

// The text-position and type handling of the message box: the index of
// "msgbox.type.%u" that shows, and the icon image of the type.
UINT MessageBoxGroup(UINT type);
const char16_t* MessageBoxIcon(UINT type);

}  // namespace startup
