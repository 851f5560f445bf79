/*
 * Converts between UTF-16 text and the narrow encodings UTF-8 and ANSI, passing explicit lengths
 * so that no terminator is needed.
 */
#include "foundation/text_convert.h"

#include "platform/base/codepage.h"
#include "platform/base/utf.h"

bool Utf8ToCString(const std::string& text, CString& out) {
  std::u16string wide;
  if (platform::TryUtf8ToUtf16(text, wide)) {
    out = CString(std::move(wide));
    return true;
  }
  // The strict attempt failed, so the lenient conversion still gives the caller readable text
  // along with false.
  out = CString(platform::Utf8ToUtf16(text));
  return false;
}

std::string CStringToUtf8(const CString& text) {
  return platform::Utf16ToUtf8(std::u16string_view(text.GetString(), text.GetLength()));
}

bool WideToAnsi(const CString& text, std::string& out) {
  out.clear();
  // WideCharToMultiByte treats a zero length as an error, so empty text must return first.
  if (text.IsEmpty()) return true;
  // The first call only measures; the second fills the buffer.
  const int needed =
      WideCharToMultiByte(CP_ACP, 0, text.GetString(), text.GetLength(), nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return false;
  out.resize(static_cast<std::size_t>(needed));
  const int written = WideCharToMultiByte(CP_ACP, 0, text.GetString(), text.GetLength(), out.data(),
                                          needed, nullptr, nullptr);
  if (written <= 0) {
    out.clear();
    return false;
  }
  out.resize(static_cast<std::size_t>(written));
  return true;
}
