// JSON documents kept in files of the program (the alert-condition cache).
#pragma once

#include <rapidjson/fwd.h>

#include <cstdint>
#include <limits>

#include "foundation/file_replace.h"
#include "platform/mfc/cstring.h"

// True when the file could be read and held JSON without a syntax error.
// Only a regular file, or a link to one, is read; anything else at the path
// (a FIFO, a device, a folder) is never opened and reads as no file, with a
// log line. A file longer than `maxBytes` is not read (only its first
// `maxBytes` + 1 bytes are looked at): false, with a log line.
bool ReadTextFile(rapidjson::Document& doc, const CString& path,
                  std::uintmax_t maxBytes = std::numeric_limits<std::uintmax_t>::max());
// Writes the document as compact JSON (UTF-8). The file is replaced whole,
// so a failed or short write leaves the old one; true only when the new
// file is in place. Missing folders of the path are created when they lie
// below the home folder, else only the last one. `options` as for
// foundation::ReplaceFileContents.
bool WriteTextFile(const rapidjson::Document& doc, const CString& path,
                   const foundation::ReplaceFileOptions& options = {});
