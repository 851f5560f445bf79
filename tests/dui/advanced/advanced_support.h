// Shared pieces of the advanced controls' tests: the basic controls'
// environment with this library's controls registered first, pictures
// drawn pixel by pixel into PNG files of the program folder, and dialogs
// of any root attributes.
#pragma once

#include <functional>
#include <string>

#include "dui/advanced/advanced_controls.h"
#include "tests/dui/controls/controls_support.h"

namespace advtest {

using namespace ctltest;

// The rows are filled before the runtime of the environment copies them.
struct AdvancedRegistration {
  AdvancedRegistration() { RegisterAdvancedControls(); }
};

class AdvancedEnvironment : private AdvancedRegistration, public ControlsEnvironment {
 public:
  explicit AdvancedEnvironment(const std::string& resourceEntries = "") : ControlsEnvironment(resourceEntries) {}
};

// A width x height picture whose pixel (x, y) is color(x, y), opaque.
inline void WritePicture(const duitest::ProgramFolder& folder, const std::string& relative, int width, int height,
                         const std::function<COLORREF(int x, int y)>& color) {
  t::PixelImage image;
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.pixels[static_cast<size_t>(y) * width + x] = Argb(color(x, y));
  ASSERT_TRUE(t::WritePng(image, folder.LinuxPath() + "/" + relative)) << relative;
}

// A dialog whose root element carries `rootAttributes` besides its size and
// background colour.
inline std::unique_ptr<CDlgBase> MakeRootDialog(const std::string& rootAttributes, const std::string& body,
                                                int width = 400, int height = 300) {
  const std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><dlg name=\"dlg_advanced\" width=\"" +
                          std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" crbk=\"202020\" " +
                          rootAttributes + "><base></base><body>" + body + "</body></dlg>";
  return MakeDialog(CString(platform::Utf8ToUtf16(xml)));
}

// Repaints the whole dialog with every cached drawing out of date.
inline void RepaintAll(CDlgBase& dialog) {
  dialog.UpdateAllControls();
  ::InvalidateRect(dialog.m_hWnd, nullptr, FALSE);
  t::PumpUntilIdle();
}

}  // namespace advtest
