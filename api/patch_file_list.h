// What the program may download: the patch file list (program files newer
// than the installed stamp) and the product-tree list (data files, each
// with its own version). Each is asked over HTTP ("%s/v1/getFileList",
// "%s/v1/getTree", on the platform URL at the current index) or as start-up
// stage 203 / 207 on the platform manager. Replies fill the process-wide
// records; the stamps and per-file versions live in UpdateNote.ini.
//
// Requests run on the update stages' threads, one at a time; the records
// have no lock.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "foundation/vrf_record.h"
#include "platform/mfc/cstring.h"

VRF::PatchFileList& GetPatchFileList();
VRF::AATreeList& GetAATreeList();

// 1 when the reply was accepted (ParseFileListReply), else 0; a transfer
// that fails or cannot be sent (no platform URL) leaves `code` empty.
int HTTPGetFileList(CString& code);
// Stage 203: 0 done ("00000", "80009", or skipped on "80001" or during the
// no-retry hold: the files on disk stay in use), 1 transport failure
// (`errorText` = the error number), 2 refused.
int TCPGetFileList(CString& code, CString& errorText);
int HTTPGetTree(CString& code);
// Stage 207, with the results of stage 203.
int TCPGetTree(CString& code, CString& errorText);

// `code` = the reply's "code" (empty without one). False for a reply that
// is not a JSON object, a code other than "00000"/"80009", or "00000"
// without "ver" or "path". "80009" and a reply without "code" are true and
// change nothing; "00000" replaces path and ver and appends the list's
// objects (other elements are passed over).
bool ParseFileListReply(const std::string& reply, CString& code);
bool ParseTreeReply(const std::string& reply, CString& code);

// [VerInfo] vertimestamp; empty when unset (requests send "0").
CString ReadVerTimestamp();
void WriteVerTimestamp(const CString& stamp);
// [FileListInfo] `key`.
CString ReadFileListInfo(const CString& key);
// [AATreeVerInfo] AATreetimestamp; fourteen zeros when unset.
CString ReadAATreeTimestamp();
void WriteAATreeTimestamp(const CString& stamp);
// Appends every name=value line of [AATreeVerInfo] (the stamp included).
void ReadAATreeVerSection(std::vector<std::pair<CString, CString>>& lines);

// The name a tree entry is stored under in DAT\TREE: the text after the
// last "/" of its fileName (the whole name without one). The download and
// the clean-up must agree on it.
CString TreeStoredName(const CString& fileName);

// When the tree list has entries: deletes every regular file "*.tree"
// directly in DAT\TREE that no entry is stored under (exact case) and
// empties its [AATreeVerInfo] key. Links and folders are left alone.
void ClearTreeFiles();
