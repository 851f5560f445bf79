/*
 * Keeps one process-wide clipboard as a map from format to global memory block, and ties its text
 * to the desktop's through an optional bridge. A thread opens it, empties, fills or reads it, and
 * closes it; those steps fail with ERROR_CLIPBOARD_NOT_OPEN on a thread that has not opened it.
 * Closing offers newly set text to the bridge, while asking for a text format first reads the
 * bridge and may replace the contents with what another program copied. One mutex guards the
 * state, and the bridge is called outside it.
 */
#include "platform/user/clipboard.h"

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/base/codepage.h"
#include "platform/base/globalmem.h"
#include "platform/base/lasterror.h"
#include "platform/base/threads.h"
#include "platform/user/clipboard_bridge.h"
#include "platform/user/user.h"

namespace platform {

namespace {

struct Clipboard {
  std::mutex mu;
  DWORD openThread = 0;  // 0 when closed
  HWND openWindow = nullptr;
  HWND owner = nullptr;
  // Owns its blocks: one is freed when its format is set to another block, when newer text
  // supersedes it, or by ClearLocked.
  std::map<UINT, HGLOBAL> data;
  bool textChanged = false;  // text set since the clipboard was opened
  // The desktop text this process last saw or offered, to tell whether
  // another program copied something since.
  std::optional<std::u16string> desktopText;
};

Clipboard& TheClipboard() {
  static auto* c = new Clipboard;
  return *c;
}

// Atomic because it is read without the clipboard's mutex.
std::atomic<ClipboardBridge*> g_bridge{nullptr};

HGLOBAL MakeBlock(const void* bytes, size_t size) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!h) return nullptr;
  void* p = GlobalLock(h);
  std::memcpy(p, bytes, size);
  GlobalUnlock(h);
  return h;
}

// The text of a CF_UNICODETEXT block, up to its terminator or its end.
std::u16string ReadWide(HGLOBAL h) {
  std::u16string out;
  const SIZE_T size = GlobalSize(h);
  const auto* p = static_cast<const char16_t*>(GlobalLock(h));
  if (!p) return out;
  // The size bounds the scan when there is no terminator, and an odd last byte is dropped: a
  // 7-byte block yields at most 3 units.
  for (SIZE_T i = 0; i < size / sizeof(char16_t) && p[i]; ++i) out.push_back(p[i]);
  GlobalUnlock(h);
  return out;
}

std::string ReadNarrow(HGLOBAL h) {
  std::string out;
  const SIZE_T size = GlobalSize(h);
  const auto* p = static_cast<const char*>(GlobalLock(h));
  if (!p) return out;
  for (SIZE_T i = 0; i < size && p[i]; ++i) out.push_back(p[i]);
  GlobalUnlock(h);
  return out;
}

// The extra unit copies the terminator: "ab" takes 6 bytes, and empty text still makes a 2-byte
// block.
HGLOBAL WideBlock(const std::u16string& text) { return MakeBlock(text.c_str(), (text.size() + 1) * sizeof(char16_t)); }

HGLOBAL NarrowBlock(const std::u16string& text) {
  // The first call only measures. Given an explicit length, it counts no terminator, so the block
  // below adds one byte; if the result is 0, the block holds just the terminator.
  const int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                    nullptr);
  std::string bytes(static_cast<size_t>(std::max(n, 0)), '\0');
  if (n > 0)
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(), n, nullptr, nullptr);
  return MakeBlock(bytes.c_str(), bytes.size() + 1);
}

std::u16string FromNarrow(const std::string& bytes) {
  const int n = MultiByteToWideChar(CP_ACP, 0, bytes.c_str(), static_cast<int>(bytes.size()), nullptr, 0);
  std::u16string text(static_cast<size_t>(std::max(n, 0)), u'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, bytes.c_str(), static_cast<int>(bytes.size()), text.data(), n);
  return text;
}

// The caller holds `mu`. Handles that GetClipboardData returned earlier are no longer valid after
// this.
void ClearLocked(Clipboard& c) {
  for (auto& [format, h] : c.data) GlobalFree(h);
  c.data.clear();
}

bool IsText(UINT format) { return format == CF_UNICODETEXT || format == CF_TEXT || format == CF_OEMTEXT; }

// The desktop's text, read without the clipboard's lock: the back end may
// serve messages sent to this thread while it waits.
std::optional<std::u16string> DesktopText() {
  ClipboardBridge* bridge = g_bridge.load();
  std::u16string text;
  if (!bridge || !bridge->GetText(text)) return std::nullopt;
  return text;
}

// Text another program copied replaces what the clipboard held.
void TakeDesktopTextLocked(Clipboard& c, const std::optional<std::u16string>& text) {
  // Text set here since the clipboard was opened wins over the desktop's until CloseClipboard has
  // offered it.
  if (!text || c.textChanged) return;
  // The same text as last time means nobody copied since, so the other formats held beside it are
  // kept.
  if (c.desktopText && *c.desktopText == *text) return;
  c.desktopText = text;
  ClearLocked(c);
  c.owner = nullptr;
  if (HGLOBAL h = WideBlock(*text)) c.data[CF_UNICODETEXT] = h;
}

bool OpenedByThisThread(Clipboard& c) {
  if (c.openThread == GetCurrentThreadId()) return true;
  SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
  return false;
}

}  // namespace

void SetClipboardBridge(ClipboardBridge* bridge) { g_bridge = bridge; }

}  // namespace platform

using platform::TheClipboard;

BOOL OpenClipboard(HWND owner) {
  if (owner && !IsWindow(owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  auto& c = TheClipboard();
  std::lock_guard lock(c.mu);
  const DWORD me = GetCurrentThreadId();
  // The same thread may open it again, but opens are not counted: one CloseClipboard closes it.
  if (c.openThread && c.openThread != me) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  c.openThread = me;
  c.openWindow = owner;
  c.textChanged = false;
  return TRUE;
}

BOOL CloseClipboard() {
  auto& c = TheClipboard();
  std::u16string offer;
  bool offering = false;
  {
    std::lock_guard lock(c.mu);
    if (!platform::OpenedByThisThread(c)) return FALSE;
    c.openThread = 0;
    c.openWindow = nullptr;
    if (c.textChanged) {
      auto wide = c.data.find(CF_UNICODETEXT);
      auto narrow = c.data.find(CF_TEXT);
      // Wide text comes first because both can be present: GetClipboardData adds converted
      // formats, and the ANSI one may have lost characters.
      if (wide != c.data.end()) {
        offer = platform::ReadWide(wide->second);
        offering = true;
      } else if (narrow != c.data.end()) {
        offer = platform::FromNarrow(platform::ReadNarrow(narrow->second));
        offering = true;
      }
      // Remembered so that reading this text back from the desktop is not taken for another
      // program's copy, which would clear the other formats.
      if (offering) c.desktopText = offer;
      c.textChanged = false;
    }
  }
  if (offering)
    if (auto* bridge = platform::g_bridge.load()) bridge->SetText(offer);
  return TRUE;
}

BOOL EmptyClipboard() {
  auto& c = TheClipboard();
  std::lock_guard lock(c.mu);
  if (!platform::OpenedByThisThread(c)) return FALSE;
  platform::ClearLocked(c);
  // Ownership changes on emptying, not on opening, and becomes null when the clipboard was opened
  // without a window.
  c.owner = c.openWindow;
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
  auto& c = TheClipboard();
  std::lock_guard lock(c.mu);
  if (!platform::OpenedByThisThread(c)) return nullptr;
  // On this path the block is not taken over, so it stays the caller's to free.
  if (!format || !data || GlobalSize(data) == 0) {
    // Delayed rendering is not offered; a bad block is refused.
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto it = c.data.find(format);
  // Setting the very block that is already held must not free it.
  if (it != c.data.end() && it->second != data) GlobalFree(it->second);
  c.data[format] = data;
  // One text format replaces the others that were derived from older text.
  if (platform::IsText(format)) {
    for (UINT other : {CF_UNICODETEXT, CF_TEXT, CF_OEMTEXT}) {
      auto o = c.data.find(other);
      // Dropping the other text formats makes GetClipboardData convert them afresh from the new
      // text.
      if (other != format && o != c.data.end()) {
        GlobalFree(o->second);
        c.data.erase(o);
      }
    }
    c.textChanged = true;
  }
  return data;
}

HANDLE GetClipboardData(UINT format) {
  auto& c = TheClipboard();
  const auto desktop = platform::IsText(format) ? platform::DesktopText() : std::nullopt;
  std::lock_guard lock(c.mu);
  if (!platform::OpenedByThisThread(c)) return nullptr;
  // Must come before the lookup, since it may free the blocks and replace them with the desktop's
  // text.
  platform::TakeDesktopTextLocked(c, desktop);
  auto it = c.data.find(format);
  if (it != c.data.end()) return it->second;
  // Text formats are converted from one another, as Windows does.
  if (platform::IsText(format)) {
    HGLOBAL made = nullptr;
    auto wide = c.data.find(CF_UNICODETEXT);
    // With wide text present, the format asked for must be a narrow one; a request for wide text
    // would have been met above.
    if (wide != c.data.end()) {
      made = platform::NarrowBlock(platform::ReadWide(wide->second));
    } else {
      for (UINT other : {CF_TEXT, CF_OEMTEXT}) {
        auto o = c.data.find(other);
        if (o == c.data.end()) continue;
        const std::u16string text = platform::FromNarrow(platform::ReadNarrow(o->second));
        made = format == CF_UNICODETEXT ? platform::WideBlock(text) : platform::NarrowBlock(text);
        break;
      }
    }
    if (made) {
      // The conversion is stored, so the clipboard owns it and the next request returns the same
      // handle. `textChanged` stays as it was, because this is no new text to offer.
      c.data[format] = made;
      return made;
    }
  }
  SetLastError(ERROR_NOT_FOUND);
  return nullptr;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  auto& c = TheClipboard();
  const auto desktop = platform::IsText(format) ? platform::DesktopText() : std::nullopt;
  std::lock_guard lock(c.mu);
  if (platform::IsText(format)) {
    // While another thread has the clipboard open its contents are left alone, as that thread may
    // be using handles this would free.
    if (c.openThread == 0 || c.openThread == GetCurrentThreadId()) platform::TakeDesktopTextLocked(c, desktop);
    // One text format is enough, since GetClipboardData converts between them.
    for (UINT t : {CF_UNICODETEXT, CF_TEXT, CF_OEMTEXT})
      if (c.data.count(t)) return TRUE;
    return FALSE;
  }
  return c.data.count(format) ? TRUE : FALSE;
}

int CountClipboardFormats() {
  auto& c = TheClipboard();
  std::lock_guard lock(c.mu);
  // Counts what is held now, conversions included, without asking the desktop.
  return static_cast<int>(c.data.size());
}

HWND GetClipboardOwner() {
  auto& c = TheClipboard();
  std::lock_guard lock(c.mu);
  return c.owner;
}

HWND GetOpenClipboardWindow() {
  auto& c = TheClipboard();
  std::lock_guard lock(c.mu);
  // Null means either closed or opened without a window.
  return c.openThread ? c.openWindow : nullptr;
}
