// Second process for the cross-process window tests.
//   broadcast_peer register NAME...    prints the number of each name
//   broadcast_peer answer NAME         answers NAME with wParam + 1000 from a
//                                      top-level window, then quits
//   broadcast_peer send NAME WPARAM    writes "hand-over" into the mapping
//                                      "Local\TestHandOver", broadcasts NAME
//                                      and prints the answer
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/base/handles.h"
#include "platform/base/utf.h"
#include "platform/user/user.h"

namespace {
UINT g_msg = 0;

LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (g_msg && msg == g_msg) {
    PostQuitMessage(0);
    return static_cast<LRESULT>(wParam + 1000);
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

std::u16string Wide(const char* s) { return platform::Utf8ToUtf16(s); }
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string mode = argv[1];
  if (mode == "register") {
    for (int i = 2; i < argc; ++i) std::printf("%u\n", RegisterWindowMessageW(Wide(argv[i]).c_str()));
    return 0;
  }
  g_msg = RegisterWindowMessageW(Wide(argv[2]).c_str());
  if (mode == "answer") {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = u"PeerWindow";
    RegisterClassExW(&wc);
    HWND h = CreateWindowExW(0, u"PeerWindow", u"peer", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    if (!h) return 3;
    std::printf("ready\n");
    std::fflush(stdout);
    // Bounded: a parent that never broadcasts does not leave us behind.
    SetTimer(nullptr, 0, 10000, [](HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(4); });
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
    return static_cast<int>(m.wParam);
  }
  if (mode == "send" && argc >= 4) {
    HANDLE map = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, u"Local\\TestHandOver");
    if (!map) return 5;
    char* view = static_cast<char*>(MapViewOfFile(map, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    if (!view) return 6;
    std::strcpy(view, "hand-over");
    DWORD_PTR result = 0;
    const LRESULT ok = SendMessageTimeoutW(HWND_BROADCAST, g_msg, std::strtoul(argv[3], nullptr, 10), 0,
                                           SMTO_BLOCK | SMTO_ABORTIFHUNG, 5000, &result);
    std::printf("%ld %lu\n", static_cast<long>(ok), static_cast<unsigned long>(result));
    UnmapViewOfFile(view);
    CloseHandle(map);
    return 0;
  }
  return 2;
}
