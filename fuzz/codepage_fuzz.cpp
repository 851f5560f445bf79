// Code-page conversion: the input's first byte picks the code page and the
// flags, the rest is the text: narrow for MultiByteToWideChar, read as
// UTF-16 units for WideCharToMultiByte. The size a conversion announces
// must be the size it then writes, and a buffer one unit short must fail
// without writing past its end.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "platform/base/codepage.h"
#include "platform/base/utf.h"

namespace {

constexpr UINT kCodePages[] = {CP_ACP, 950, 936, 1252, CP_UTF8, CP_OEMCP, CP_THREAD_ACP, 437};
constexpr WCHAR kGuard = 0xABCD;

void Narrow(UINT codePage, DWORD flags, const std::string& text) {
  const int length = static_cast<int>(text.size());
  const int needed = MultiByteToWideChar(codePage, flags, text.data(), length, nullptr, 0);
  if (needed <= 0) return;
  std::vector<WCHAR> out(static_cast<std::size_t>(needed) + 1, kGuard);
  FUZZ_CHECK(MultiByteToWideChar(codePage, flags, text.data(), length, out.data(), needed) == needed);
  FUZZ_CHECK(out[needed] == kGuard);
  std::vector<WCHAR> shorter(static_cast<std::size_t>(needed), kGuard);
  MultiByteToWideChar(codePage, flags, text.data(), length, shorter.data(), needed - 1);
  FUZZ_CHECK(shorter[needed - 1] == kGuard);
}

void Wide(UINT codePage, DWORD flags, const std::u16string& text) {
  const int length = static_cast<int>(text.size());
  BOOL usedDefault = FALSE;
  BOOL* used = codePage == CP_UTF8 ? nullptr : &usedDefault;
  const int needed = WideCharToMultiByte(codePage, flags, text.data(), length, nullptr, 0, nullptr, used);
  if (needed <= 0) return;
  std::vector<char> out(static_cast<std::size_t>(needed) + 1, 'Z');
  FUZZ_CHECK(WideCharToMultiByte(codePage, flags, text.data(), length, out.data(), needed, nullptr, used) ==
             needed);
  FUZZ_CHECK(out[needed] == 'Z');
  std::vector<char> shorter(static_cast<std::size_t>(needed), 'Z');
  WideCharToMultiByte(codePage, flags, text.data(), length, shorter.data(), needed - 1, nullptr, used);
  FUZZ_CHECK(shorter[needed - 1] == 'Z');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InputReader input(data, size);
  const std::uint8_t choice = input.TakeByte();
  const UINT codePage = kCodePages[choice % std::size(kCodePages)];
  const std::string text = input.Rest();
  const DWORD narrowFlags = (choice & 0x10) ? MB_ERR_INVALID_CHARS : 0;
  const DWORD wideFlags = (choice & 0x20) && codePage == CP_UTF8 ? WC_ERR_INVALID_CHARS : 0;

  Narrow(codePage, narrowFlags, text);
  Wide(codePage, wideFlags, fuzz::Utf16FromBytes(text));

  // The lenient helpers, and UTF-8 that decodes strictly comes back as it was.
  const std::u16string wide = platform::AnsiToWide(text, codePage);
  platform::WideToAnsi(wide, codePage);
  platform::WideToAnsi(fuzz::Utf16FromBytes(text), codePage);
  std::u16string strict;
  if (platform::TryUtf8ToUtf16(text, strict)) {
    FUZZ_CHECK(platform::Utf16ToUtf8(strict) == text);
    FUZZ_CHECK(platform::Utf8ToUtf16(text) == strict);
  }
  platform::Utf16ToUtf8(fuzz::Utf16FromBytes(text));
  for (unsigned char c : text.substr(0, 16)) IsDBCSLeadByteEx(codePage, c);
  return 0;
}
