// Replacing a file's contents so that readers, a crash or a full disk see
// either the old file or the whole new one, never a part: the bytes go to
// a temporary file of a name no other writer uses (same folder), which is
// then renamed over the target. The temporary file is flushed to the disk
// before the rename and the folder after it, so that a power cut leaves the
// old file or the new one, never an empty one. Two writers of the same file
// at once each produce a whole file; the last rename wins.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace foundation {

enum class ReplaceFileResult {
  kOk,
  kOpenFailed,    // the temporary file could not be made
  kWriteFailed,   // short write, flush to disk or close failed (nothing replaced)
  kRenameFailed,  // the temporary file could not take the target's place
};

struct ReplaceFileOptions {
  // Permissions of the new file; negative: those of the file it replaces,
  // or the process default (0666 less the umask) for a new file.
  int mode = -1;
  // Last-write time in seconds since 1970; negative: the time of writing.
  long long modifiedTime = -1;
  // False: neither the new bytes nor the rename are flushed to the disk;
  // the system writes them back in its own time. Readers and a crash of
  // the program still see the old file or the whole new one, but a power
  // cut soon after may leave the target empty. Only for files written on
  // a user's every action whose reader takes a lost file for a missing
  // one, where a flush would make the action wait for the disk.
  bool waitForDisk = true;
  // True: a regular file that already holds exactly these bytes is left as
  // it is (its time too) and the call reports kOk; with `mode` or
  // `modifiedTime` given, it is replaced as usual. Anything else at the
  // path (a symbolic link, even to such a file, a FIFO, a device, a
  // folder) is never opened and is replaced as usual. For files written
  // again on every use whose contents seldom change.
  bool keepSameContents = false;
};

// `path` is a Linux path. On failure the target is untouched, no temporary
// file is left, and `error` (when given) holds the errno of the failure.
ReplaceFileResult ReplaceFileContents(const std::string& path, const void* data,
                                      std::size_t length, const ReplaceFileOptions& options = {},
                                      int* error = nullptr);

// Whether `fileName` (no folder) is one of the temporary names the
// replacement above uses: "<file name>.<process id>.<count>.tmp".
bool IsReplaceTemporaryName(std::string_view fileName);

// A save killed between its temporary file and the rename leaves the
// temporary file behind, and nothing else ever removes it. Removes, in
// `folder` and its subfolders down to `depth` levels, the temporary files
// of the two whole-file writers (the replacement above and the settings
// writes, ini_temporary.h) whose status last changed before
// `changedBefore` (seconds since 1970); younger ones may belong to a save
// that still runs. Other files and symbolic links are left alone. Returns
// how many were removed. `folder` is a Linux path.
int RemoveStaleSaveTemporaries(const std::string& folder, long long changedBefore, int depth);

// Creates the file owner-only (0600) when it is missing, or removes the
// group and other permission bits of an existing regular file. The
// replacement above keeps the mode of the file it replaces, so files that
// hold secrets stay owner-only through every later write. `path` is a
// Linux path; a failure leaves the file as it was.
void MakeFileOwnerOnly(const std::string& path);

// Opens a log that can hold user data for appending: created owner-only
// (0600), an existing file loses its group and other permission bits, and
// a symbolic link is not followed. The descriptor (close-on-exec), or -1
// with errno set. `path` is a Linux path.
int OpenOwnerOnlyForAppend(const std::string& path);

// Writes `length` bytes to `fd`, going on after short writes and signals.
// Returns how many bytes were written; when that is fewer, errno tells why
// (EIO when the file took no more without reporting an error).
std::size_t WriteAll(int fd, const void* data, std::size_t length);

}  // namespace foundation
