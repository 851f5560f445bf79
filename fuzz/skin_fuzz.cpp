// The skin's resource description ("xml\resource.xml": configuration,
// styles, templates, pictures, strings, fonts and the descriptions it
// includes) and the expansion of "[name]" references with its strings. The
// input is the description; once it is loaded, its own text is expanded
// and a few names are looked up.
#include <cstdint>
#include <string>

#include "dui/core/dui_system.h"
#include "fuzz/support/dui_support.h"
#include "fuzz/support/fuzz_support.h"
#include "platform/base/utf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  DuiSystem& dui = fuzz::Dui();
  const std::string text(reinterpret_cast<const char*>(data), size);
  fuzz::WriteProgramFile("xml/resource.xml", text);
  dui.LoadResourceXml();

  CString expanded(platform::Utf8ToUtf16(text).c_str());
  dui.ParseDuiString(expanded);
  for (const char16_t* name : {u"APP_NAME", u"title", u"defaultStyle", u"logo", u"dlg_login"}) {
    CString reference = CString(u"[") + name + u"] and [" + name + u"]";
    dui.ParseDuiString(reference);
    dui.GetConfig(name);
    dui.GetSkin(name);
    dui.GetXmlName(name);
    DuiFontInfo font;
    dui.GetFont(name, font);
  }
  return 0;
}
