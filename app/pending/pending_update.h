// Files fetched outside the start-up update: the finishing step downloads
// a pending program file and the changed patch files at shutdown.
#pragma once

// Runs on the finishing step's thread. Only when the platform record's
// update-pending flag is set and CanUpdateNow allows it:
//   1. the program file: "<first CDN host><pending path>" stored in the
//      program folder under the path's last segment (a path without "/",
//      or a segment naming a folder or "..", fetches nothing at all);
//   2. the patch file list (HTTP with the "http" switch, else TCP), then
//      every file whose version differs from its [FileListInfo] key, each
//      stored below the program folder and its key written on success (a
//      name the update dialog would refuse is neither fetched nor written,
//      and counts as a failure);
//   3. when the list had files and none failed, the list's version stamp.
// Every failure is logged ("[Patch]") and leaves the versions as they
// were, so the next run tries again.
void FinishPendingUpdates();
