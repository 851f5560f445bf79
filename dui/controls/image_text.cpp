/*
 * Turns an image text from a skin into a picture, either as a new GDI+ image or through a
 * control's own setter. Both ways resolve the text first and then let a dot in the name decide
 * between file and resource.
 */
#include "dui/controls/image_text.h"

#include "dui/core/control_base_font.h"
#include "dui/core/dui_system.h"
#include "dui/core/image_helpers.h"
#include "platform/base/wstring.h"

bool ResolveImageText(const CString& text, CString& resolved) {
  if (text.IsEmpty()) return false;
  resolved = text;
  if (text.Left(5) == u"skin:") resolved = DuiSystem::Instance()->GetSkin(text);
  return !resolved.IsEmpty();
}

Gdiplus::Image* LoadImageText(const CString& text, BOOL ecm) {
  CString name;
  if (!ResolveImageText(text, name)) return nullptr;
  Gdiplus::Image* image = nullptr;
  if (name.Find(u'.') < 0) {
    // _wtoi gives 0 for a name that does not start with a number, so such a name is tried as
    // resource 0.
    const UINT id = static_cast<UINT>(_wtoi(name));
    if (!LoadImageFromResource(id, u"PNG", ecm, image)) LoadImageFromResource(id, u"BMP", ecm, image);
    return image;
  }
  DuiSystem::Instance()->LoadImageFile(name, image, ecm);
  return image;
}

bool SetImageTextOn(CControlBaseFont& target, const CString& text) {
  CString name;
  if (!ResolveImageText(text, name)) return false;
  if (name.Find(u'.') < 0) {
    const UINT id = static_cast<UINT>(_wtoi(name));
    return target.SetImageFromResource(id, u"PNG") || target.SetImageFromResource(id, u"BMP");
  }
  return target.SetImageFromFile(name);
}
