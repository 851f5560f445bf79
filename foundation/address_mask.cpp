/*
 * Hides part of a server address in one of two ways: for a log, where host names and bare IPv4
 * addresses follow separate paths, and up to the second dot whatever the text is.
 */
#include "foundation/address_mask.h"

#include <string>

namespace {

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

}  // namespace

CString MaskAddressForLog(const CString& address) {
  std::u16string text(address.View());
  bool hasLetter = false;
  for (char16_t c : text) hasLetter = hasLetter || IsAsciiLetter(c);

  if (hasLetter) {
    std::u16string scheme;
    const std::size_t schemeEnd = text.find(u"://");
    if (schemeEnd != std::u16string::npos) {
      // Cutting the scheme off keeps its colon from being taken for the one before the port.
      scheme = text.substr(0, schemeEnd + 3);
      text.erase(0, schemeEnd + 3);
    }
    const std::size_t firstDot = text.find(u'.');
    if (firstDot != std::u16string::npos) {
      const std::size_t lastColon = text.rfind(u':');
      const std::size_t end = lastColon == std::u16string::npos ? text.size() : lastColon;
      for (std::size_t i = firstDot; i < end; ++i) {
        if (text[i] != u'.') text[i] = u'*';
      }
    }
    return CString(scheme + text);
  }

  int dots = 0;
  for (char16_t& c : text) {
    if (c == u'.' && ++dots == 2) break;
    if (c >= u'0' && c <= u'9') c = u'*';
  }
  return CString(std::move(text));
}

CString MaskAddressToSecondDot(const CString& address) {
  std::u16string text(address.View());
  int dots = 0;
  for (char16_t& c : text) {
    if (c == u'.' && ++dots == 2) break;
    if (c != u'.') c = u'*';
  }
  return CString(std::move(text));
}
