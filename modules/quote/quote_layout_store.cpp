#include "modules/quote/quote_layout_store.h"

#include <rapidjson/document.h>

#include "api/json_file.h"
#include "dui/controls/dui_panel.h"
#include "dui/core/dui_layout_json.h"
#include "foundation/text_helpers.h"
#include "modules/quote/quote_user_files.h"

namespace quote_module {

CString LayoutFilePath(const CString& page) {
  if (!IsPlainName(page)) return CString();
  return UserFilePath(u"_" + page + u".json");
}

bool SaveLayout(CDuiPanel* panel) {
  if (!panel) return false;
  const CString path = LayoutFilePath(panel->GetXmlFileName());
  if (path.IsEmpty()) return false;
  rapidjson::Document doc(rapidjson::kObjectType);
  panel->SaveToJson(doc, doc.GetAllocator());
  // A hidden panel writes nothing: its page keeps what was stored.
  if (doc.ObjectEmpty()) return false;
  // Written at every page switch, which would otherwise wait for the disk;
  // a file lost to a power cut only gives its page the skin's sizes back
  // (LoadLayout). A page left as it was shown is not written again.
  foundation::ReplaceFileOptions options;
  options.waitForDisk = false;
  options.keepSameContents = true;
  return WriteTextFile(doc, path, options);
}

bool LoadLayout(CDuiPanel* panel) {
  if (!panel) return false;
  const CString path = LayoutFilePath(panel->GetXmlFileName());
  // Anything but a regular file (or a link to one) at the path reads as
  // no file: see ReadTextFile.
  if (path.IsEmpty()) return false;
  rapidjson::Document doc;
  if (!ReadTextFile(doc, path, kDuiLayoutFileLimit) || !doc.IsObject()) return false;
  panel->LoadFromJson(doc);
  return true;
}

}  // namespace quote_module
