/*
 * Loads a bar's picture along with its pixel size, and turns the control's alignment flags into
 * GDI+ string alignment.
 */
#include "dui/advanced/bar_control_parts.h"

#include "dui/controls/image_text.h"
#include "dui/core/control_base_font.h"
#include "dui/core/draw_helpers.h"

namespace {

// String format flags: no clip, trailing spaces measured.
constexpr INT kTextFlags = 0x4800;

}  // namespace

HRESULT LoadBarImage(const CString& text, BOOL ecm, std::unique_ptr<Gdiplus::Image>& image, CSize& size) {
  // The image takes ownership of the returned pointer.
  image.reset(LoadImageText(text, ecm));
  // A failed load gives 0 x 0, so the size never describes a picture that is gone.
  size = image ? CSize(static_cast<int>(image->GetWidth()), static_cast<int>(image->GetHeight())) : CSize(0, 0);
  return image ? S_OK : E_FAIL;
}

void MakeBarTextFormat(Gdiplus::StringFormat& format, UINT alignment, UINT vAlignment) {
  format.SetAlignment(StringAlignmentOf(alignment, kDuiAlignCenter, kDuiAlignRight));
  format.SetLineAlignment(StringAlignmentOf(vAlignment, kDuiVAlignMiddle, kDuiVAlignBottom));
  format.SetFormatFlags(kTextFlags);
}
