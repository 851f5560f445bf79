// The catalogue of price-alert conditions the quote module offers: asked
// once per start over HTTP ("%s/v1/getAlert") or as stage 206 on the
// platform manager, kept in DAT\AlertCondition\AlertCondition.json with its
// version in UpdateNote.ini [AlertSetting] Condition_Version (file first,
// so the version never names a file that was not written), and read into
// the process-wide set handed to the quote module.
#pragma once

#include <rapidjson/fwd.h>

#include "foundation/vrf_record.h"
#include "platform/mfc/cstring.h"

// The process's set: built empty, never freed before exit, so a module may
// hold the reference for the whole run.
VRF::AlertCondition& GetAlertCondition();

// 1 the set is ready, 0 failure (logged with "[Patch]"). A failed transfer
// leaves its status in `code` and its error in `errorText`. "80009" loads
// the saved file when the set is still empty in this run, else returns 1.
int HTTPGetAlert(CString& code, CString& errorText);
// Stage 206: 0 done, 1 transport failure (`errorText` = the error number),
// 2 refused or unusable. "80009" with the set already filled gives 2.
// "80001" and the no-retry hold fall back on the saved file.
int TCPGetAlert(CString& code, CString& errorText);

// `code` = the reply's "code". 1 for "00000" (the reply's members are
// added: equal keys overwritten, groups appended) and for "80009" (nothing
// changes), else 0. Elements that are not objects and members of another
// type are passed over.
int ParseAlertCondition(VRF::AlertCondition& set, const rapidjson::Value& doc, CString& code);
// Logs "略過206階段" and reads the saved file into the process's set; 1
// when it parsed with an accepted code.
int LoadCachedAlertCondition(CString& code);
// Condition_Version, fourteen zeros when unset.
CString ReadAlertConditionVersion();
// Writes the reply to the saved file and then `ver` as Condition_Version;
// false (version untouched, logged) when the file could not be written.
bool SaveAlertCondition(const CString& ver, const rapidjson::Document& doc);
// The saved file's path.
CString AlertConditionFilePath();
