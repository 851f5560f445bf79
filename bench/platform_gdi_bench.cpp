// The full repaint of a skinned dialog of 1280x800 with 200 text labels
// and 50 pictures, and GDI's costs of blitting and filling the whole
// surface.
//
// BM_DialogFullRepaint builds the dialog from skin XML ("text" and "img"
// controls, the labels, places and font below) and times what a repaint
// costs the user: invalidate the whole client area and let WM_PAINT draw
// every control through CDlgBase's paint path, the labels and pictures from
// the looks they keep. Its floor does the same work with Cairo alone
// (KeptLookRepaint): each label's and picture's look made once in a surface
// of its own, then per round the background filled, the 250 looks copied to
// their places and the whole picture copied onto a second surface, as a
// repaint copies its back buffer onto the window; "x_kept_looks" is the
// dialog's time over that floor's.
//
// BM_DialogFullRerender marks every control's look out of date first, as a
// skin or colour change does (and as every label of a live quote panel is),
// so every label lays out and draws its text again. Its floor is the same
// picture drawn by Cairo and Pango directly (BM_CairoPangoFullRepaint): the
// background, the 200 texts laid out and drawn in the labels' face, size,
// box, centring and ellipsis with the program's font options (grey
// antialiasing, slight hinting, hinted metrics, 96 dpi, Traditional
// Chinese), the 50 pictures decoded once and painted, then the whole picture
// copied onto a second surface; "x_cairo_pango" is the dialog's time over
// that floor's. A label draws its text into a surface of its own, after a
// copy of what lies under it, and copies that back to its place (a picture
// does the same): "x_look_copies" is the dialog's time over the same floor
// drawn that way, with those two copies per control.
//
// Each dialog round and its floor's are taken in turn under the same load;
// "pictures_loaded" counts the dialog's pictures that found their file (50
// unless the setup failed).
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dui/advanced/advanced_controls.h"
#include "dui/controls/basic_controls.h"
#include "dui/core/control_base_font.h"
#include "dui/core/dlg_base.h"
#include "dui/core/dui_system.h"
#include "platform/base/paths.h"
#include "platform/base/utf.h"
#include "platform/gdi/gdi.h"

namespace {

constexpr int kWidth = 1280, kHeight = 800;
constexpr int kLabels = 200, kPictures = 50, kPictureSize = 48;
constexpr int kFontPixels = 14;
constexpr const char* kFace = "微軟正黑體";
constexpr UINT kTemplateId = 102;

struct Surface {
  Surface(int w, int h) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    old = SelectObject(dc, bitmap);
  }
  ~Surface() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
  void* bits = nullptr;
};

// The labels and the picture of both repaints.
std::vector<std::u16string> Labels() {
  std::vector<std::u16string> labels;
  for (int i = 0; i < kLabels; ++i) labels.push_back(u"台積電 " + std::u16string(1, u'0' + i % 10) + u"33.5 +1.2%");
  return labels;
}

void FillPicture(void* bits, int stride) {
  for (int y = 0; y < kPictureSize; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<unsigned char*>(bits) + y * stride);
    for (int x = 0; x < kPictureSize; ++x) row[x] = x < kPictureSize / 2 ? 0x80400000u : 0xFF00A0FFu;  // premultiplied
  }
}

RECT LabelRect(int i) { return {(i % 8) * 160, (i / 8) * 32, (i % 8) * 160 + 150, (i / 8) * 32 + 30}; }
POINT PicturePlace(int i) { return {(i % 10) * 120, 400 + (i / 10) * 60}; }

// A throw-away program folder holding the picture as a PNG file, which the
// dialog's pictures load through the skin's file search and the floor
// decodes once.
class PictureFolder {
 public:
  PictureFolder() {
    char pattern[] = "/tmp/gdi_bench_XXXXXX";
    if (const char* made = ::mkdtemp(pattern)) folder_ = made;
    cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kPictureSize, kPictureSize);
    cairo_surface_flush(picture);
    FillPicture(cairo_image_surface_get_data(picture), cairo_image_surface_get_stride(picture));
    cairo_surface_mark_dirty(picture);
    cairo_surface_write_to_png(picture, PngPath().c_str());
    cairo_surface_destroy(picture);
  }
  ~PictureFolder() {
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }
  const std::string& Folder() const { return folder_; }
  std::string PngPath() const { return folder_ + "/picture.png"; }

 private:
  std::string folder_;
};

PictureFolder& Pictures() {
  static PictureFolder folder;
  return folder;
}

// The dialog's skin: a dark background, the labels (white, single line,
// vertically centred, cut with an ellipsis) and the pictures at their
// natural size.
CString DialogXml() {
  std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><dlg name=\"dlg_bench\" width=\"" +
                    std::to_string(kWidth) + "\" height=\"" + std::to_string(kHeight) + "\" crbk=\"202020\"><body>";
  const std::vector<std::u16string> labels = Labels();
  for (int i = 0; i < kLabels; ++i) {
    const RECT r = LabelRect(i);
    xml += "<text name=\"label." + std::to_string(i) + "\" pos=\"" + std::to_string(r.left) + "," +
           std::to_string(r.top) + "," + std::to_string(r.right) + "," + std::to_string(r.bottom) + "\" title=\"" +
           platform::Utf16ToUtf8(labels[static_cast<size_t>(i)]) + "\" fontname=\"" + kFace + "\" fontwidth=\"" +
           std::to_string(kFontPixels) + "\" crtext=\"E6E6E6\" valign=\"middle\" single-line=\"1\" ellipsis=\"1\"/>";
  }
  for (int i = 0; i < kPictures; ++i) {
    const POINT at = PicturePlace(i);
    xml += "<img name=\"picture." + std::to_string(i) + "\" pos=\"" + std::to_string(at.x) + "," +
           std::to_string(at.y) + "," + std::to_string(at.x + kPictureSize) + "," +
           std::to_string(at.y + kPictureSize) + "\" image=\"picture.png\" img-count=\"1\"/>";
  }
  xml += "</body></dlg>";
  return CString(platform::Utf8ToUtf16(xml));
}

// The runtime and the shown dialog, made once for the whole program.
CDlgBase* Dialog() {
  static CDlgBase* dialog = [] {
    ::setenv("PLATFORM_BACKEND", "headless", 0);
    platform::SetProgramFolderForTests(platform::Utf8ToUtf16(Pictures().Folder()));
    RegisterBasicControls();
    RegisterAdvancedControls();
    RegisterDuiDialogTemplate(kTemplateId);
    DuiSystem::Instance();
    auto* made = new CDlgBase(kTemplateId, nullptr, TRUE);
    made->SetXmlContent(DialogXml());
    made->Create(kTemplateId, nullptr);
    ::SetWindowPos(made->m_hWnd, nullptr, 0, 0, kWidth, kHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    made->ShowWindow(SW_SHOWNORMAL);
    made->UpdateWindow();
    return made;
  }();
  return dialog;
}

int PicturesLoaded(CDlgBase& dialog) {
  int loaded = 0;
  for (int i = 0; i < kPictures; ++i) {
    CString name;
    name.Format(u"picture.%d", i);
    if (auto* picture = dynamic_cast<CControlBaseFont*>(dialog.GetControl(name)); picture && picture->GetImage())
      ++loaded;
  }
  return loaded;
}

// The same picture with Cairo and Pango called directly: one layout reused
// for every label, made on a context with the program's font options.
class CairoPangoRepaint {
 public:
  // With `throughLooks`, each label's text and each picture is drawn into a
  // surface of the control's size after a copy of what lies under it, and
  // copied back, as the label's own drawing does.
  explicit CairoPangoRepaint(bool throughLooks = false) {
    canvas_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    window_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    picture_ = cairo_image_surface_create_from_png(Pictures().PngPath().c_str());
    cr_ = cairo_create(canvas_);
    copy_ = cairo_create(window_);
    cairo_set_operator(copy_, CAIRO_OPERATOR_SOURCE);
    layout_ = pango_cairo_create_layout(cr_);
    PangoContext* context = pango_layout_get_context(layout_);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    pango_cairo_context_set_resolution(context, 96);
    pango_context_set_language(context, pango_language_from_string("zh-tw"));
    pango_layout_context_changed(layout_);
    // The family the project's font configuration gives the label's face.
    PangoFontDescription* font = pango_font_description_from_string("Noto Sans CJK TC");
    pango_font_description_set_absolute_size(font, kFontPixels * PANGO_SCALE);
    pango_layout_set_font_description(layout_, font);
    pango_font_description_free(font);
    pango_layout_set_width(layout_, (LabelRect(0).right - LabelRect(0).left) * PANGO_SCALE);
    pango_layout_set_ellipsize(layout_, PANGO_ELLIPSIZE_END);
    pango_layout_set_single_paragraph_mode(layout_, TRUE);
    for (const std::u16string& label : Labels()) labels_.push_back(platform::Utf16ToUtf8(label));
    if (!throughLooks) return;
    for (int i = 0; i < kLabels; ++i) looks_.push_back(Look::Of(LabelRect(i)));
    for (int i = 0; i < kPictures; ++i) {
      const POINT at = PicturePlace(i);
      looks_.push_back(Look::Of({at.x, at.y, at.x + kPictureSize, at.y + kPictureSize}));
    }
  }
  ~CairoPangoRepaint() {
    for (Look& look : looks_) look.Free();
    g_object_unref(layout_);
    cairo_destroy(copy_);
    cairo_destroy(cr_);
    cairo_surface_destroy(picture_);
    cairo_surface_destroy(window_);
    cairo_surface_destroy(canvas_);
  }
  CairoPangoRepaint(const CairoPangoRepaint&) = delete;
  CairoPangoRepaint& operator=(const CairoPangoRepaint&) = delete;

  // The picture the last Draw made.
  cairo_surface_t* Canvas() const { return canvas_; }

 private:
  // A control's own surface: what lies under it copied in, drawn on, and
  // copied back to its place.
  struct Look {
    static Look Of(RECT r) {
      cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, r.right - r.left, r.bottom - r.top);
      return {surface, cairo_create(surface), r};
    }
    cairo_t* Begin(cairo_surface_t* under) {
      cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
      cairo_set_source_surface(cr, under, -place.left, -place.top);
      cairo_paint(cr);
      cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
      return cr;
    }
    void End(cairo_t* to) {
      cairo_surface_flush(surface);
      cairo_set_operator(to, CAIRO_OPERATOR_SOURCE);
      cairo_set_source_surface(to, surface, place.left, place.top);
      cairo_rectangle(to, place.left, place.top, place.right - place.left, place.bottom - place.top);
      cairo_fill(to);
      cairo_set_operator(to, CAIRO_OPERATOR_OVER);
    }
    void Free() {
      cairo_destroy(cr);
      cairo_surface_destroy(surface);
    }
    cairo_surface_t* surface;
    cairo_t* cr;
    RECT place;
  };
  std::vector<Look> looks_;

 public:

  void Draw() {
    cairo_set_source_rgb(cr_, 32 / 255.0, 32 / 255.0, 32 / 255.0);
    cairo_paint(cr_);
    for (int i = 0; i < kLabels; ++i) {
      const RECT r = LabelRect(i);
      Look* look = looks_.empty() ? nullptr : &looks_[static_cast<size_t>(i)];
      cairo_t* cr = look ? look->Begin(canvas_) : cr_;
      const double x = look ? 0 : r.left, y = look ? 0 : r.top;
      cairo_set_source_rgb(cr, 230 / 255.0, 230 / 255.0, 230 / 255.0);
      const std::string& label = labels_[static_cast<size_t>(i)];
      pango_layout_set_text(layout_, label.c_str(), static_cast<int>(label.size()));
      int width = 0, height = 0;
      pango_layout_get_pixel_size(layout_, &width, &height);
      cairo_move_to(cr, x, y + (r.bottom - r.top - height) / 2);
      pango_cairo_show_layout(cr, layout_);
      if (look) look->End(cr_);
    }
    for (int i = 0; i < kPictures; ++i) {
      const POINT at = PicturePlace(i);
      Look* look = looks_.empty() ? nullptr : &looks_[static_cast<size_t>(kLabels + i)];
      cairo_t* cr = look ? look->Begin(canvas_) : cr_;
      cairo_set_source_surface(cr, picture_, look ? 0 : at.x, look ? 0 : at.y);
      cairo_paint(cr);
      if (look) look->End(cr_);
    }
    cairo_surface_flush(canvas_);
    cairo_set_source_surface(copy_, canvas_, 0, 0);
    cairo_paint(copy_);
    cairo_surface_flush(window_);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(window_));
  }

 private:
  cairo_surface_t* canvas_;
  cairo_surface_t* window_;
  cairo_surface_t* picture_;
  cairo_t* cr_;
  cairo_t* copy_;
  PangoLayout* layout_;
  std::vector<std::string> labels_;
};

// The repaint of kept looks with Cairo alone: every label's text and every
// picture drawn once over the background into a surface of the control's
// size, then per round the background, a copy of each look to its place
// and the copy of the whole picture.
class KeptLookRepaint {
 public:
  KeptLookRepaint() {
    CairoPangoRepaint texts;
    texts.Draw();
    canvas_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    window_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cr_ = cairo_create(canvas_);
    copy_ = cairo_create(window_);
    cairo_set_operator(copy_, CAIRO_OPERATOR_SOURCE);
    for (int i = 0; i < kLabels; ++i) {
      const RECT r = LabelRect(i);
      looks_.push_back({Cut(texts.Canvas(), r), r.left, r.top});
    }
    for (int i = 0; i < kPictures; ++i) {
      const POINT at = PicturePlace(i);
      looks_.push_back({Cut(texts.Canvas(), {at.x, at.y, at.x + kPictureSize, at.y + kPictureSize}), at.x, at.y});
    }
  }
  ~KeptLookRepaint() {
    for (const Look& look : looks_) cairo_surface_destroy(look.surface);
    cairo_destroy(copy_);
    cairo_destroy(cr_);
    cairo_surface_destroy(window_);
    cairo_surface_destroy(canvas_);
  }
  KeptLookRepaint(const KeptLookRepaint&) = delete;
  KeptLookRepaint& operator=(const KeptLookRepaint&) = delete;

  void Draw() {
    cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgb(cr_, 32 / 255.0, 32 / 255.0, 32 / 255.0);
    cairo_paint(cr_);
    for (const Look& look : looks_) {
      cairo_set_source_surface(cr_, look.surface, look.x, look.y);
      cairo_rectangle(cr_, look.x, look.y, cairo_image_surface_get_width(look.surface),
                      cairo_image_surface_get_height(look.surface));
      cairo_fill(cr_);
    }
    cairo_surface_flush(canvas_);
    cairo_set_source_surface(copy_, canvas_, 0, 0);
    cairo_paint(copy_);
    cairo_surface_flush(window_);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(window_));
  }

 private:
  struct Look {
    cairo_surface_t* surface;
    int x, y;
  };
  // The part of the drawn picture under a control, as its look.
  static cairo_surface_t* Cut(cairo_surface_t* from, RECT r) {
    cairo_surface_t* look = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, r.right - r.left, r.bottom - r.top);
    cairo_t* cr = cairo_create(look);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, from, -r.left, -r.top);
    cairo_paint(cr);
    cairo_destroy(cr);
    return look;
  }

  cairo_surface_t* canvas_;
  cairo_surface_t* window_;
  cairo_t* cr_;
  cairo_t* copy_;
  std::vector<Look> looks_;
};

using Clock = std::chrono::steady_clock;

// A floor of a dialog measure and the counter of the dialog's time over it.
struct Floor {
  const char* ratio;
  std::function<void()> draw;
  Clock::duration time{};
};

// Each iteration repaints the dialog (timed), then draws each floor with the
// timer paused.
template <typename Prepare>
void MeasureDialog(benchmark::State& state, Prepare prepare, std::vector<Floor> floors) {
  CDlgBase* dialog = Dialog();
  if (!dialog || !dialog->m_hWnd) return state.SkipWithError("the dialog was not created");
  auto repaint = [&] {
    prepare(*dialog);
    dialog->Invalidate(FALSE);
    dialog->UpdateWindow();
  };
  repaint();
  for (Floor& floor : floors) floor.draw();
  Clock::duration dialogTime{};
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    repaint();
    dialogTime += Clock::now() - start;
    state.PauseTiming();
    for (Floor& floor : floors) {
      const Clock::time_point floorStart = Clock::now();
      floor.draw();
      floor.time += Clock::now() - floorStart;
    }
    state.ResumeTiming();
  }
  for (const Floor& floor : floors)
    if (floor.time.count() > 0)
      state.counters[floor.ratio] = static_cast<double>(dialogTime.count()) / static_cast<double>(floor.time.count());
  state.counters["pictures_loaded"] = PicturesLoaded(*dialog);
}

void BM_DialogFullRepaint(benchmark::State& state) {
  KeptLookRepaint kept;
  MeasureDialog(state, [](CDlgBase&) {}, {{"x_kept_looks", [&] { kept.Draw(); }}});
}
BENCHMARK(BM_DialogFullRepaint)->Unit(benchmark::kMillisecond);

void BM_DialogFullRerender(benchmark::State& state) {
  CairoPangoRepaint plain, throughLooks(true);
  MeasureDialog(state, [](CDlgBase& dialog) { dialog.UpdateAllControls(); },
                {{"x_cairo_pango", [&] { plain.Draw(); }}, {"x_look_copies", [&] { throughLooks.Draw(); }}});
}
BENCHMARK(BM_DialogFullRerender)->Unit(benchmark::kMillisecond);

// The floors on their own.
void BM_KeptLookFullRepaint(benchmark::State& state) {
  KeptLookRepaint floor;
  for (auto _ : state) floor.Draw();
}
BENCHMARK(BM_KeptLookFullRepaint)->Unit(benchmark::kMillisecond);

void BM_CairoPangoFullRepaint(benchmark::State& state) {
  CairoPangoRepaint floor;
  for (auto _ : state) floor.Draw();
}
BENCHMARK(BM_CairoPangoFullRepaint)->Unit(benchmark::kMillisecond);

void BM_GdiBitBltWholeSurface(benchmark::State& state) {
  Surface from(kWidth, kHeight), to(kWidth, kHeight);
  for (auto _ : state) BitBlt(to.dc, 0, 0, kWidth, kHeight, from.dc, 0, 0, SRCCOPY);
}
BENCHMARK(BM_GdiBitBltWholeSurface)->Unit(benchmark::kMicrosecond);

void BM_GdiFillWholeSurface(benchmark::State& state) {
  Surface canvas(kWidth, kHeight);
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  RECT all{0, 0, kWidth, kHeight};
  for (auto _ : state) FillRect(canvas.dc, &all, brush);
  DeleteObject(brush);
}
BENCHMARK(BM_GdiFillWholeSurface)->Unit(benchmark::kMicrosecond);

// The blit's floor: the same pixels filled and copied with no drawing layer.
void BM_RawFillAndCopy(benchmark::State& state) {
  std::vector<std::uint32_t> a(static_cast<size_t>(kWidth) * kHeight), b(a.size());
  for (auto _ : state) {
    std::fill(a.begin(), a.end(), 0xFF010203u);
    std::memcpy(b.data(), a.data(), a.size() * 4);
    benchmark::DoNotOptimize(b.data());
  }
}
BENCHMARK(BM_RawFillAndCopy)->Unit(benchmark::kMicrosecond);

}  // namespace
