/*
 * Builds the path of a signed-in user's file from the platform record and the skin's naming
 * switch. The ids are checked before any folder is made, so refused ids leave the disk untouched.
 */
#include "modules/quote/quote_user_files.h"

#include "api/server_lists.h"
#include "dui/core/dui_system.h"
#include "foundation/text_helpers.h"
#include "foundation/vrf_record.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"

namespace quote_module {

namespace {

// The skin keeps the older file names only for "VRK" without "IsRenameFile".
bool UsesNewNames(const CString& platformId) {
  // The string table wins and the config is asked only when it is empty. Without a DuiSystem the
  // switch counts as unset, so "VRK" keeps the old names.
  DuiSystem* dui = DuiSystem::GetInstancePtr();
  CString rename = dui ? dui->GetString(u"IsRenameFile") : CString();
  if (rename.IsEmpty() && dui) rename = dui->GetConfig(u"IsRenameFile");
  return rename == u"1" || platformId != u"VRK";
}

}  // namespace

CString UserFilePath(const CString& suffix) {
  const VRF::_VRF& record = PlatformRecord();
  const CString userId = VRF::ReadMemberIdentity(record).userId;
  const CString& platformId = record.platformId;
  // An empty platform id is allowed and simply adds nothing to the name.
  if (!IsPlainName(userId) || (!platformId.IsEmpty() && !IsPlainName(platformId))) return CString();
  const CString user = CString(platform::ProgramFolder().c_str()) + u"\\USER";
  // CreateDirectoryW makes one level at a time, so USER comes before SCR. Results are ignored: an
  // existing folder also fails.
  CreateDirectoryW(user.GetString(), nullptr);
  CreateDirectoryW(CString(user + u"\\SCR").GetString(), nullptr);
  const CString folder = user + u"\\SCR\\";
  // User "A123456789" on platform "ABC" with "_custom_1.json" gives "WABC56789_custom_1.json".
  if (UsesNewNames(platformId)) return folder + u"W" + platformId + userId.Right(5) + suffix;
  return folder + userId + suffix;
}

}  // namespace quote_module
