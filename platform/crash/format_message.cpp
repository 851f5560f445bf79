/*
 * Turns an exception code into a line of English text by looking it up in a constant table. Each
 * request passes argument checks, then the id lookup, then the language check, and the first that
 * fails sets the last error and returns 0. Only then is the text copied, either into a new
 * LocalAlloc block or into the caller's buffer.
 */
#include "platform/crash/format_message.h"

#include <cstring>
#include <string_view>

#include "platform/base/globalmem.h"
#include "platform/base/lasterror.h"
#include "platform/crash/exception.h"

namespace {

struct MessageText {
  DWORD id;
  const char16_t* text;
};

// Written for this layer: what each exception means, as a line of text
// (system texts end with CR LF, and callers expect that).
constexpr MessageText kMessages[] = {
    {EXCEPTION_ACCESS_VIOLATION, u"The instruction referenced memory that could not be read or written.\r\n"},
    {EXCEPTION_IN_PAGE_ERROR, u"The memory of a mapped file or device could not be read.\r\n"},
    {EXCEPTION_DATATYPE_MISALIGNMENT, u"A data item was read or written at a misaligned address.\r\n"},
    {EXCEPTION_ILLEGAL_INSTRUCTION, u"An illegal instruction was executed.\r\n"},
    {EXCEPTION_PRIV_INSTRUCTION, u"A privileged instruction was executed.\r\n"},
    {EXCEPTION_INT_DIVIDE_BY_ZERO, u"An integer was divided by zero.\r\n"},
    {EXCEPTION_INT_OVERFLOW, u"An integer operation overflowed.\r\n"},
    {EXCEPTION_FLT_DIVIDE_BY_ZERO, u"A floating-point value was divided by zero.\r\n"},
    {EXCEPTION_FLT_INEXACT_RESULT, u"A floating-point result could not be represented exactly.\r\n"},
    {EXCEPTION_FLT_INVALID_OPERATION, u"An invalid floating-point operation was performed.\r\n"},
    {EXCEPTION_FLT_OVERFLOW, u"A floating-point operation overflowed.\r\n"},
    {EXCEPTION_FLT_UNDERFLOW, u"A floating-point operation underflowed.\r\n"},
    {STATUS_FATAL_APP_EXIT, u"The application ended itself after a fatal error (abort).\r\n"},
};

// Linear scan by exact id; the result points at a static literal, so nobody frees it, and null
// means the id is unknown.
const char16_t* FindText(DWORD id) {
  for (const MessageText& m : kMessages)
    if (m.id == id) return m.text;
  return nullptr;
}

bool LanguageKnown(DWORD languageId) {
  // The low 10 bits hold the primary language, so every English variant passes: 1033 is 0x409, and
  // 0x409 & 0x3FF is 0x09.
  const WORD primary = static_cast<WORD>(languageId & 0x3FF);
  return languageId == 0 || primary == LANG_NEUTRAL || primary == LANG_ENGLISH;
}

}  // namespace

DWORD FormatMessageW(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPWSTR buffer,
                     DWORD size, va_list*) {
  (void)source;  // no module has a message table here
  // Applies to the allocating mode too, where this is the address that receives the block.
  if (buffer == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!(flags & (FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_FROM_HMODULE)) ||
      (flags & FORMAT_MESSAGE_FROM_STRING)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // FROM_HMODULE alone leaves this null, so even a listed id then ends in ERROR_MR_MID_NOT_FOUND.
  const char16_t* text = (flags & FORMAT_MESSAGE_FROM_SYSTEM) ? FindText(messageId) : nullptr;
  if (text == nullptr) {
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
  }
  if (!LanguageKnown(languageId)) {
    SetLastError(ERROR_RESOURCE_LANG_NOT_FOUND);
    return 0;
  }
  const std::u16string_view view(text);
  const DWORD length = static_cast<DWORD>(view.size());
  if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    // Counted in characters, terminator included: a 33-character text with size 0 allocates 34,
    // with size 64 it allocates 64.
    const DWORD chars = (length + 1 > size) ? length + 1 : size;
    auto* block = static_cast<WCHAR*>(LocalAlloc(0, chars * sizeof(WCHAR)));
    if (block == nullptr) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    std::memcpy(block, view.data(), length * sizeof(WCHAR));
    block[length] = 0;
    *reinterpret_cast<WCHAR**>(buffer) = block;
  } else {
    // The terminator must fit as well; on failure the buffer stays untouched, with no truncated
    // text.
    if (size < length + 1) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    std::memcpy(buffer, view.data(), length * sizeof(WCHAR));
    buffer[length] = 0;
  }
  SetLastError(ERROR_SUCCESS);
  return length;
}
