#include "platform/shell/commdlg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/base/module.h"
#include "platform/base/paths.h"
#include "platform/base/utf.h"
#include "platform/com/class_table.h"
#include "platform/user/backend.h"
#include "platform/user/owned_windows.h"
#include "platform/user/window.h"
#include "platform/web/file_chooser.h"

namespace platform {
namespace {

using OpenFileHandler = std::function<std::optional<std::u16string>(const OpenFileRecord&)>;

std::mutex& OpenFileLock() {
  static auto* m = new std::mutex;
  return *m;
}
OpenFileHandler& OpenFileTestHandler() {
  static auto* h = new OpenFileHandler;
  return *h;
}
thread_local DWORD t_openFileError = 0;
// A dialog of this thread is open: its loop dispatches the thread's
// messages, and one of them may ask for the dialog again.
thread_local bool t_openFileRunning = false;
struct OpenDialogMark {
  OpenDialogMark() { t_openFileRunning = true; }
  ~OpenDialogMark() { t_openFileRunning = false; }
  OpenDialogMark(const OpenDialogMark&) = delete;
  OpenDialogMark& operator=(const OpenDialogMark&) = delete;
};

// "name\0patterns\0...\0\0"; a name without patterns ends the list.
std::vector<std::pair<std::u16string, std::u16string>> ParseOpenFileFilter(LPCWSTR filter) {
  std::vector<std::pair<std::u16string, std::u16string>> out;
  if (!filter) return out;
  const char16_t* at = filter;
  while (*at) {
    std::u16string name(at);
    at += name.size() + 1;
    if (!*at) break;
    std::u16string patterns(at);
    at += patterns.size() + 1;
    out.emplace_back(std::move(name), std::move(patterns));
  }
  return out;
}

// The module's chooser; null when the module or its entry is missing.
PlatformChooseOpenFileFn OpenFileChooser() {
  static PlatformChooseOpenFileFn entry = [] {
    const HMODULE module = LoadLibraryW(kWebModuleName);
    auto found = module ? reinterpret_cast<PlatformChooseOpenFileFn>(GetProcAddress(module, kPlatformChooseOpenFileName))
                        : nullptr;
    if (!found) std::fprintf(stderr, "GetOpenFileNameW: the web module's file chooser cannot be loaded\n");
    return found;
  }();
  return entry;
}

// The dialog's hold on the program's windows while it is open. The chooser
// is a window the platform does not own, and its loop goes on dispatching
// the thread's messages: the owner and the popups it owns (menus, the skin
// chooser, lists) are disabled, so that no click reaches them meanwhile,
// and the thread's active window loses the activation, as it does to any
// window that comes in front, so that a popup which closes on deactivation
// closes. At the end what was disabled and still exists is enabled, and
// the owner (without one, the window that was active) is active again.
class ModalHold {
 public:
  explicit ModalHold(HWND owner) {
    if (owner && ::IsWindow(owner)) owner_ = ::GetAncestor(owner, GA_ROOT);
    active_ = ::GetActiveWindow();
    if (owner_) {
      std::vector<HWND> held = OwnedTopLevelWindows(owner_);
      held.insert(held.begin(), owner_);
      for (HWND h : held) {
        if (!::IsWindowEnabled(h)) continue;
        ::EnableWindow(h, FALSE);
        disabled_.push_back(h);
      }
    }
    if (active_) ::SetActiveWindow(nullptr);
  }
  ~ModalHold() {
    // The popups before the owner, so that the owner comes back last.
    for (auto it = disabled_.rbegin(); it != disabled_.rend(); ++it) {
      if (::IsWindow(*it)) ::EnableWindow(*it, TRUE);
    }
    const HWND back = owner_ ? owner_ : active_;
    if (back && ::IsWindow(back) && ::IsWindowEnabled(back) && ::IsWindowVisible(back)) ::SetActiveWindow(back);
  }
  ModalHold(const ModalHold&) = delete;
  ModalHold& operator=(const ModalHold&) = delete;

 private:
  HWND owner_ = nullptr;
  HWND active_ = nullptr;
  std::vector<HWND> disabled_;
};

// Shows the chooser; nullopt for a cancel or when none can be shown.
std::optional<std::u16string> RunOpenFileChooser(const OpenFileRecord& record, DWORD startFilter) {
  if (std::strcmp(Backend().Name(), "headless") == 0) return std::nullopt;
  const PlatformChooseOpenFileFn choose = OpenFileChooser();
  if (!choose) return std::nullopt;
  const std::string title = Utf16ToUtf8(record.title);
  std::vector<std::string> names, patterns;
  for (const auto& [name, pattern] : record.filters) {
    names.push_back(Utf16ToUtf8(name));
    patterns.push_back(Utf16ToUtf8(pattern));
  }
  std::vector<const char*> nameList, patternList;
  for (size_t i = 0; i < names.size(); ++i) {
    nameList.push_back(names[i].c_str());
    patternList.push_back(patterns[i].c_str());
  }
  PlatformOpenFileRequest request{title.c_str(), nameList.data(), patternList.data(),
                                  static_cast<int>(nameList.size()), startFilter > 0 ? static_cast<int>(startFilter) - 1 : 0};
  std::string path(4096, '\0');
  int answer = 0;
  {
    const ModalHold hold(record.owner);
    answer = choose(&request, path.data(), static_cast<int>(path.size()));
  }
  if (answer < 0) {
    static bool told = false;
    if (!told) std::fprintf(stderr, "GetOpenFileNameW: no display to show a file chooser on\n");
    told = true;
  }
  if (answer != 1) return std::nullopt;
  path.resize(std::strlen(path.c_str()));
  return Utf8ToUtf16(path);
}

}  // namespace

void SetOpenFileHandler(OpenFileHandler handler) {
  std::lock_guard lock(OpenFileLock());
  OpenFileTestHandler() = std::move(handler);
}

}  // namespace platform

DWORD CommDlgExtendedError() { return platform::t_openFileError; }

BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn) {
  platform::t_openFileError = 0;
  if (!ofn || ofn->lStructSize != sizeof(OPENFILENAMEW)) {
    platform::t_openFileError = CDERR_STRUCTSIZE;
    return FALSE;
  }
  if (!ofn->lpstrFile || ofn->nMaxFile == 0) {
    platform::t_openFileError = CDERR_INITIALIZATION;
    return FALSE;
  }
  platform::OpenFileRecord record;
  record.owner = ofn->hwndOwner;
  record.title = ofn->lpstrTitle ? ofn->lpstrTitle : u"";
  record.filters = platform::ParseOpenFileFilter(ofn->lpstrFilter);
  record.flags = ofn->Flags;
  platform::OpenFileHandler handler;
  {
    std::lock_guard lock(platform::OpenFileLock());
    handler = platform::OpenFileTestHandler();
  }
  // A second request while the dialog is open (the second click of a double
  // click that reached the program before the chooser did) gets no dialog of
  // its own: the one it asked for is open in front.
  if (platform::t_openFileRunning) return FALSE;
  std::optional<std::u16string> chosen;
  {
    const platform::OpenDialogMark open;
    if (handler) {
      const platform::ModalHold hold(record.owner);
      chosen = handler(record);
    } else {
      chosen = platform::RunOpenFileChooser(record, ofn->nFilterIndex);
    }
  }
  if (!chosen || chosen->empty()) return FALSE;
  // A Linux path from the chooser comes back in the program's Windows form.
  const std::u16string path =
      chosen->front() == u'/' ? platform::ToWindowsPath(platform::Utf16ToUtf8(*chosen)) : *chosen;
  if (path.size() + 1 > ofn->nMaxFile) {
    // Windows reports the size needed in the buffer's first WORD.
    if (ofn->nMaxFile >= 1) ofn->lpstrFile[0] = static_cast<char16_t>(std::min<size_t>(path.size() + 1, 0xFFFF));
    platform::t_openFileError = FNERR_BUFFERTOOSMALL;
    return FALSE;
  }
  std::memcpy(ofn->lpstrFile, path.c_str(), (path.size() + 1) * sizeof(char16_t));
  const size_t slash = path.find_last_of(u"\\/");
  const size_t nameAt = slash == std::u16string::npos ? 0 : slash + 1;
  const size_t dot = path.find_last_of(u'.');
  ofn->nFileOffset = static_cast<WORD>(nameAt);
  ofn->nFileExtension = static_cast<WORD>(dot != std::u16string::npos && dot >= nameAt ? dot + 1 : 0);
  if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
    const std::u16string name = path.substr(nameAt);
    const size_t count = std::min<size_t>(name.size(), ofn->nMaxFileTitle - 1);
    std::memcpy(ofn->lpstrFileTitle, name.c_str(), count * sizeof(char16_t));
    ofn->lpstrFileTitle[count] = 0;
  }
  return TRUE;
}
