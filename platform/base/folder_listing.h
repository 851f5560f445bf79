// Listings of folders for case-insensitive name look-ups. Internal to the
// path layer: product code sees only Windows paths.
//
// Resolving a name that does not exist as written means searching its folder
// for an entry that equals it ignoring case. A folder searched once keeps its
// listing, keyed by each entry's case-folded name, so the next search costs
// one stat of the folder and one hash probe instead of a read of the folder
// and a conversion of every entry.
//
// A kept listing is used only while the folder is the one it was made from
// and unchanged since: same device and inode, same modification and status-
// change times (the times every create, rename and delete in it moves).
// Changes the layer makes itself drop the listing at once. A folder whose
// last change is too recent for its times to tell a later change apart (file
// systems keep times to a tick, some to a second or two) is searched afresh
// each time until it has been quiet for a moment. Only absolute folders are
// kept; a relative one depends on the current folder.
//
// Thread-safe.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct FolderEntry {
  enum Kind {
    Unreadable,  // the folder is missing, not a folder or cannot be read
    Absent,      // no entry equals the name, even ignoring case
    Exact,       // an entry is spelled as asked
    Folded,      // `name` is the entry that equals it ignoring case (the
                 // first in byte order when several do)
  };
  Kind kind = Unreadable;
  std::string name;  // the entry's name on disk (Exact and Folded)
};

// Looks `name` (one path component) up in `folder` (a Linux path, "" for the
// current folder), reading the folder when no usable listing is kept.
FolderEntry FindInFolder(const std::string& folder, std::u16string_view name);

// The same, but only from a listing already kept for `folder`: Unreadable
// when none is kept or the folder changed since (one stat, never a read).
FolderEntry FindInKeptListing(const std::string& folder, std::u16string_view name);
// The index of the last of `folders` that has a kept listing, or -1.
int DeepestKeptListing(const std::vector<std::string_view>& folders);

// The layer created, renamed or removed `path` (a Linux path): drops the
// listings of its folder and, where it was a folder, its own.
void NoteEntryChanged(const std::string& path);

}  // namespace platform
