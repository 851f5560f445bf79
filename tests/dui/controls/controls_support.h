// Shared pieces of the basic controls' tests: a program folder with a
// resource description of the test's own, the basic controls registered,
// a handler that records every control message, one that deletes the
// control it hears from, one that takes a control out of its parent,
// stand-in tab pages, pictures written as PNG files (solid state strips
// and scroll-bar grids), and pixel look-ups on the dialog window.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dui/controls/basic_controls.h"
#include "dui/core/dui_handler.h"
#include "dui/core/dui_weak_ref.h"
#include "platform/testing/pixels.h"
#include "tests/dui/core/fixtures/dialog_support.h"

namespace ctltest {

using namespace dlgtest;

struct Message {
  CString name;
  UINT msg = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  bool operator==(const Message&) const = default;
};
inline std::vector<Message>& Messages() {
  static std::vector<Message> messages;
  return messages;
}
// The numbers of the messages of one control, in order.
inline std::vector<UINT> MessagesOf(const CString& name) {
  std::vector<UINT> out;
  for (const Message& m : Messages())
    if (m.name == name) out.push_back(m.msg);
  return out;
}

// Registered with the runtime: it hears every control message no handler
// up the tree took.
class CRecordingHandler : public CDuiHandler {
 public:
  LRESULT OnDuiMessage(UINT, const CString& name, UINT msg, WPARAM wParam, LPARAM lParam) override {
    Messages().push_back({name, msg, wParam, lParam});
    return 0;
  }
};

// Deletes the control `target` of the dialog when it hears `message` from
// it, in the middle of the control's event: a control that touches itself
// afterwards reads freed memory (the sanitizer build reports it).
class CDeletingHandler : public CDuiHandler {
 public:
  CDeletingHandler(CDlgBase* dialog, const CString& target, UINT message)
      : dialog_(dialog), target_(target), message_(message) {}
  LRESULT OnDuiMessage(UINT, const CString& name, UINT msg, WPARAM, LPARAM) override {
    if (name != target_ || msg != message_) return 0;
    if (CDlgBase* owner = dialog_) delete owner->GetControl(name);
    return 0;
  }

 private:
  DuiWeakRef<CDlgBase> dialog_;
  CString target_;
  UINT message_;
};

// Takes `victim` out of its parent (the parent's RemoveControl) when it
// hears `message` from `trigger`, in the middle of that control's event.
class CRemovingHandler : public CDuiHandler {
 public:
  CRemovingHandler(CDlgBase* dialog, const CString& trigger, UINT message, const CString& victim)
      : dialog_(dialog), trigger_(trigger), message_(message), victim_(victim) {}
  LRESULT OnDuiMessage(UINT, const CString& name, UINT msg, WPARAM, LPARAM) override {
    if (name != trigger_ || msg != message_) return 0;
    CDlgBase* owner = dialog_;
    CControlBase* control = owner ? owner->GetControl(victim_) : nullptr;
    auto* parent = control ? dynamic_cast<CControlBase*>(control->GetParent()) : nullptr;
    if (parent) removed = parent->RemoveControl(control);
    return 0;
  }
  BOOL removed = FALSE;

 private:
  DuiWeakRef<CDlgBase> dialog_;
  CString trigger_;
  UINT message_;
  CString victim_;
};

// A tab page: a filled box that also answers to "div", as the tab controls
// look their pages up.
class CTestPage : public CTestBox {
 public:
  using CTestBox::CTestBox;
  static LPCWSTR GetClassNameStatic() { return u"div"; }
  LPCWSTR GetClassName() override { return u"div"; }
  BOOL MatchClassName(LPCWSTR name) override {
    return (name && CString(name) == u"div") || CTestBox::MatchClassName(name);
  }
};

// Makes `Page` the "div" of the runtime, also once the built-in "div" row
// has a creator of its own (an environment's `beforeRuntime`).
template <typename Page = CTestPage>
void UseStandInPages() {
  SetDefaultControlCreator(u"div", &DuiCreateControl<Page>);
}

inline std::uint32_t Argb(COLORREF color) {
  return 0xFF000000u | (GetRValue(color) << 16) | (GetGValue(color) << 8) | GetBValue(color);
}

// A picture of columns x rows cells, each cell one solid colour.
inline void WriteGrid(const duitest::ProgramFolder& folder, const std::string& relative, int columns, int rows,
                      int cellWidth, int cellHeight, const std::function<COLORREF(int column, int row)>& color) {
  t::PixelImage image;
  image.width = columns * cellWidth;
  image.height = rows * cellHeight;
  image.pixels.resize(static_cast<size_t>(image.width) * image.height);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      image.pixels[static_cast<size_t>(y) * image.width + x] = Argb(color(x / cellWidth, y / cellHeight));
  const std::string path = folder.LinuxPath() + "/" + relative;
  if (const size_t slash = relative.rfind('/'); slash != std::string::npos) folder.MakeFolder(relative.substr(0, slash));
  ASSERT_TRUE(t::WritePng(image, path)) << path;
}

// A strip of solid pictures side by side (a button's state pictures).
inline void WriteStrip(const duitest::ProgramFolder& folder, const std::string& relative, int width, int height,
                       const std::vector<COLORREF>& colors) {
  WriteGrid(folder, relative, static_cast<int>(colors.size()), 1, width, height,
            [&](int column, int) { return colors[static_cast<size_t>(column)]; });
}

inline std::string PngPath(const std::string& name) { return std::string(CONTROLS_PNG_DIR) + "/" + name; }

inline t::PixelImage Capture(HWND hwnd) {
  t::PixelImage image;
  EXPECT_TRUE(t::ReadWindowPixels(hwnd, true, image));
  return image;
}

// The bounding box of the pixels of exactly `color` inside `area` (empty
// when there are none).
inline CRect BoundsOf(const t::PixelImage& image, COLORREF color, const CRect& area) {
  CRect box;
  bool found = false;
  for (int y = std::max<int>(area.top, 0); y < std::min<int>(area.bottom, image.height); ++y) {
    for (int x = std::max<int>(area.left, 0); x < std::min<int>(area.right, image.width); ++x) {
      if (image.ColorAt(x, y) != color) continue;
      if (!found) box = CRect(x, y, x + 1, y + 1);
      box.left = std::min<int>(box.left, x);
      box.top = std::min<int>(box.top, y);
      box.right = std::max<int>(box.right, x + 1);
      box.bottom = std::max<int>(box.bottom, y + 1);
      found = true;
    }
  }
  return box;
}

// Pixels in `area` that are not `background`: the ink of text or shapes.
inline int InkCount(const t::PixelImage& image, COLORREF background, const CRect& area) {
  int count = 0;
  for (int y = std::max<int>(area.top, 0); y < std::min<int>(area.bottom, image.height); ++y)
    for (int x = std::max<int>(area.left, 0); x < std::min<int>(area.right, image.width); ++x)
      if (image.ColorAt(x, y) != background) ++count;
  return count;
}

// The runtime on a program folder with the given resource entries (or a
// skin archive "TQ.ui" with them), the basic controls, the dialog template,
// a recording handler and a clean input state on a standard monitor.
// `beforeRuntime`, when given, runs after the basic controls are registered
// and before the runtime copies the built-in rows (a test's stand-in for a
// built-in tag goes in there).
class ControlsEnvironment {
 public:
  explicit ControlsEnvironment(const std::string& resourceEntries = "", bool archive = false,
                               const std::vector<duitest::ZipItem>& archiveItems = {},
                               void (*beforeRuntime)() = nullptr) {
    RegisterBasicControls();
    if (beforeRuntime) beforeRuntime();
    Messages().clear();
    Seen() = Events{};
    const std::string resource = duitest::ResourceXml(resourceEntries);
    if (archive) {
      std::vector<duitest::ZipItem> items = archiveItems;
      items.push_back({"xml/resource.xml", resource});
      folder_.Write("TQ.ui", duitest::BuildZip(items));
      dui_ = std::make_unique<duitest::ScopedDui>(u"TQ.ui");
    } else {
      folder_.Write("xml/resource.xml", resource);
      dui_ = std::make_unique<duitest::ScopedDui>(u"");
    }
    (*dui_)->AddDuiHandler(new CRecordingHandler);
    SetUpDialogStage();
  }
  ~ControlsEnvironment() {
    TearDownDialogStage(dui_);
  }
  const duitest::ProgramFolder& Folder() const { return folder_; }
  DuiSystem& Dui() { return **dui_; }

 private:
  duitest::ProgramFolder folder_;
  std::unique_ptr<duitest::ScopedDui> dui_;
};

// A dialog of `body` (control elements) on a plain background.
inline std::unique_ptr<CDlgBase> MakeBodyDialog(const std::string& body, int width = 400, int height = 300,
                                                const std::string& base = "") {
  const std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><dlg name=\"dlg_controls\" width=\"" +
                          std::to_string(width) + "\" height=\"" + std::to_string(height) +
                          "\" crbk=\"202020\"><base>" + base + "</base><body>" + body + "</body></dlg>";
  return MakeDialog(CString(platform::Utf8ToUtf16(xml)));
}

inline constexpr COLORREF kDialogBack = RGB(0x20, 0x20, 0x20);

template <typename T>
T* ControlAs(CDlgBase& dialog, const CString& name) {
  CControlBase* control = dialog.GetControl(name);
  if (!control) control = dialog.GetBaseControl(name);
  return dynamic_cast<T*>(control);
}

}  // namespace ctltest
