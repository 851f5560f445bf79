#include "dui/advanced/bar_control_parts.h"

#include "dui/controls/image_text.h"
#include "dui/core/control_base_font.h"

namespace {

// String format flags: no clip, trailing spaces measured.
constexpr INT kTextFlags = 0x4800;

Gdiplus::StringAlignment AlignmentOf(UINT flags, UINT centre, UINT far) {
  if (flags == centre) return Gdiplus::StringAlignmentCenter;
  if (flags == far) return Gdiplus::StringAlignmentFar;
  return Gdiplus::StringAlignmentNear;
}

}  // namespace

HRESULT LoadBarImage(const CString& text, BOOL ecm, std::unique_ptr<Gdiplus::Image>& image, CSize& size) {
  image.reset(LoadImageText(text, ecm));
  size = image ? CSize(static_cast<int>(image->GetWidth()), static_cast<int>(image->GetHeight())) : CSize(0, 0);
  return image ? S_OK : E_FAIL;
}

void MakeBarTextFormat(Gdiplus::StringFormat& format, UINT alignment, UINT vAlignment) {
  format.SetAlignment(AlignmentOf(alignment, kDuiAlignCenter, kDuiAlignRight));
  format.SetLineAlignment(AlignmentOf(vAlignment, kDuiVAlignMiddle, kDuiVAlignBottom));
  format.SetFormatFlags(kTextFlags);
}
