// Control attributes from skins: the input is one control element of a
// skin ("<c width=... pos=... shortcut=... cursor=... duimsg=.../>"), loaded
// as a child of a laid-out parent as the dialog builder loads it, after
// which the parent is laid out again at other sizes. Each attribute value
// also goes through the small grammars directly: position lists, colours,
// hot keys, corner words, booleans and "run:" commands.
#include <climits>
#include <cstdint>
#include <string>

#include "dui/core/color_object.h"
#include "dui/core/control_base.h"
#include "dui/core/control_message.h"
#include "dui/core/dui_dpi.h"
#include "dui/core/dui_system.h"
#include "dui/core/dui_xml.h"
#include "fuzz/support/dui_support.h"
#include "fuzz/support/fuzz_support.h"
#include "platform/base/utf.h"

namespace {

void Grammars(const CString& value) {
  DuiPositionItem items[4];
  const int count = ParsePositionList(value, items);
  FUZZ_CHECK(count >= 0 && count <= 4);
  for (int i = 0; i < count; ++i) {
    PositionItemToPixel(items[i], 0, 300);
    PositionItemToPixel(items[i], -INT_MAX / 2, INT_MAX / 2);
  }
  ParseColor(value);
  ParseColorRef(value).GetValue();
  ParseHexColor(value);
  UINT key = 0, modifier = 0;
  ParseHotKey(value, key, modifier);
  ParseCornerFlags(value);
  ParseBoolAttribute(value);
  DuiRunCommand command;
  if (ParseRunCommand(value, command)) {
    // Only programs inside the program folder are ever started.
    const CString folder = DuiSystem::GetExePath();
    FUZZ_CHECK(command.path.Left(folder.GetLength()).CompareNoCase(folder) == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Dui();  // "run:" commands look names up in its string table
  fuzz::InputReader input(data, size);
  const std::uint8_t dpi = input.TakeByte();
  dui::ResetDpiForTests();
  if (dpi & 1) DuiInitDpiValues(144, 144);

  DuiXmlDocument document;
  const std::string xml = input.Rest();
  if (!document.LoadBuffer(xml.data(), xml.size())) return 0;
  DuiXmlNode element = document.Child(u"c");
  if (!element.IsValid()) return 0;

  CControlBase parent(nullptr, nullptr);
  parent.SetRect(CRect(0, 0, 300, 200));
  auto* child = new CControlBase(nullptr, &parent);
  parent.AddControl(child);
  child->Load(element);
  for (const CRect& size : {CRect(0, 0, 0, 0), CRect(10, 20, 1290, 820), CRect(-5, -5, 5, 5)}) {
    parent.SetRect(size);
    child->GetRect();
  }
  for (DuiXmlAttribute a = element.FirstAttribute(); a.IsValid(); a = a.Next()) Grammars(a.GetValue());
  return 0;
}
