// Test hook of the libcurl loader (curl_library.h).
#pragma once

// Has the process's first Curl() load `soname` (a text that lives as long
// as the process) in place of "libcurl.so.4": a name no library has plays
// a system without libcurl. False, and nothing changed, once Curl() has
// been called, since its answer stays for the process.
bool SetCurlLibraryNameForTests(const char* soname);
