// comdlg32: the open-file dialog.
//
// GetOpenFileNameW shows GTK's file chooser (the web module brings GTK; it
// is loaded on first use, so nothing of GTK reaches this header) as a modal
// dialog: while it is open the owner window and the popups it owns are
// disabled, the thread's active window loses the activation (a popup that
// closes on deactivation closes), and the calling thread's messages keep
// being dispatched; a second call meanwhile returns FALSE at once (error 0).
// The filter is the Windows list of "name\0patterns\0" pairs ending in an
// empty name; the chosen path comes back in Windows form in lpstrFile. The
// headless back end, or a desktop without a display, has no chooser: the
// dialog counts as cancelled (FALSE, CommDlgExtendedError 0). Tests answer
// the dialog through SetOpenFileHandler instead, with the windows held the
// same way.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/wintypes.h"

#define OFN_READONLY 0x00000001u
#define OFN_OVERWRITEPROMPT 0x00000002u
#define OFN_HIDEREADONLY 0x00000004u
#define OFN_NOCHANGEDIR 0x00000008u
#define OFN_PATHMUSTEXIST 0x00000800u
#define OFN_FILEMUSTEXIST 0x00001000u
#define OFN_EXPLORER 0x00080000u

// CommDlgExtendedError values.
#define CDERR_STRUCTSIZE 0x0001u
#define CDERR_INITIALIZATION 0x0002u
#define FNERR_BUFFERTOOSMALL 0x3003u

struct OPENFILENAMEW {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCWSTR lpstrFilter;
  LPWSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;  // 1-based; the filter the chooser starts with
  LPWSTR lpstrFile;    // in: a start name (may be empty); out: the chosen path
  DWORD nMaxFile;      // characters of lpstrFile, closing zero included
  LPWSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCWSTR lpstrInitialDir;
  LPCWSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCWSTR lpstrDefExt;
  LPARAM lCustData;
  void* lpfnHook;
  LPCWSTR lpTemplateName;
};
using LPOPENFILENAMEW = OPENFILENAMEW*;

BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn);
DWORD CommDlgExtendedError();

#define GetOpenFileName GetOpenFileNameW
#define OPENFILENAME OPENFILENAMEW

namespace platform {

// What a program asked of the open-file dialog.
struct OpenFileRecord {
  HWND owner = nullptr;
  std::u16string title;
  // (name, patterns) in the caller's order; patterns as written ("*.png;*.jpg").
  std::vector<std::pair<std::u16string, std::u16string>> filters;
  DWORD flags = 0;
};

// Answers every following dialog in place of the chooser: a path (Windows
// or Linux form) is the user's choice, nullopt is a cancel. Null restores
// the chooser.
void SetOpenFileHandler(std::function<std::optional<std::u16string>(const OpenFileRecord&)> handler);

}  // namespace platform
