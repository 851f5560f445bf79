/*
 * Replaces the five XML special characters in one pass over the input, so the ampersands of the
 * entities are not escaped again.
 */
#include "dui/controls/xml_escape.h"

CString EscapeXml(const CString& text) {
  CString out;
  for (int i = 0; i < text.GetLength(); ++i) {
    switch (text[i]) {
      case u'&': out += u"&amp;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      case u'"': out += u"&quot;"; break;
      case u'\'': out += u"&apos;"; break;
      default: out += text[i]; break;
    }
  }
  return out;
}
