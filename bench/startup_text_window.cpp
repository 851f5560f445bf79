// The start-up benchmark's second floor: the bare window of
// startup_bare_window.cpp that also draws the update dialog's own texts, the
// work of that first frame that no program showing this dialog can leave
// out, done by the plain libraries. The texts are the ones the dialog shows
// when it is first painted (its title, its subtitle and the two notes its
// handler writes before the window shows), in the faces, sizes, weights and
// colours the skin gives them, at the places its controls put them. The
// libraries are set up as the program sets them up: fontconfig's system
// configuration plus the program's fonts.conf beside this program (which
// maps the skin's Windows face onto the installed CJK face), one Pango font
// map for Cairo's FreeType fonts, Traditional Chinese, grey antialiasing,
// slight hinting with hinted metrics, 96 DPI. As the program does, the
// fonts load and the texts draw on a second thread while SDL sets itself up
// and the window is made; the frame is then copied into the window's
// surface and presented.
//
//   app_startup_text_window <width> <height>
#include <SDL.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

#include "platform/backend/sdl/sdl_hints.h"

namespace {

// The skin's dialog background and its "微軟正黑體" fonts: "default" 14 px,
// "big-16" 16 px and "headline" 22 px bold.
constexpr std::uint32_t kBackground = 0x1E2329;
constexpr const char* kFace = "微軟正黑體";

struct Label {
  std::string text;
  int left, top, right, bottom;  // the control's place; right and bottom
                                 // below 1 count from the dialog's edge
  double pixels;
  bool bold;
  std::uint32_t colour;
};

std::string FontsConf() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  std::string file(path, static_cast<std::size_t>(n));
  return file.substr(0, file.rfind('/') + 1) + "fonts.conf";
}

// "YYYY/MM/DD HH:MM:SS text", as the dialog's handler stamps its notes.
std::string Note(const char* text) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S ", &local);
  return stamp + std::string(text);
}

// Fills a width x height frame with the dialog's background and draws the
// texts into it, each vertically centred in its control and inset by the
// padding of a text drawn into a rectangle (a sixth of the em).
void DrawTexts(cairo_surface_t* frame, int width, int height) {
  FcConfig* config = FcInitLoadConfig();
  const std::string conf = FontsConf();
  FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(conf.c_str()), FcFalse);
  FcConfigBuildFonts(config);
  FcConfigSetCurrent(config);
  PangoFontMap* map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
  PangoContext* context = pango_font_map_create_context(map);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
  pango_cairo_context_set_resolution(context, 96);
  pango_context_set_language(context, pango_language_from_string("zh-tw"));

  const Label labels[] = {
      {"雲杉股市", 60, 12, -50, 48, 22, true, 0xE6E8EA},
      {"程式更新中，請稍候…", 28, 60, -28, 88, 16, false, 0x0C8BCF},
      {Note("開始更新"), 28, 96, -28, 120, 14, false, 0xA3AEB2},
      {Note("檔案更新伺服器 連線中....."), 28, 120, -28, 144, 14, false, 0xA3AEB2},
  };
  cairo_t* cr = cairo_create(frame);
  cairo_set_source_rgb(cr, (kBackground >> 16) / 255.0, ((kBackground >> 8) & 0xFF) / 255.0,
                       (kBackground & 0xFF) / 255.0);
  cairo_paint(cr);
  for (const Label& label : labels) {
    const int right = label.right < 1 ? width + label.right : label.right;
    const int bottom = label.bottom < 1 ? height + label.bottom : label.bottom;
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, kFace);
    pango_font_description_set_absolute_size(font, label.pixels * PANGO_SCALE);
    pango_font_description_set_weight(font, label.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, label.text.c_str(), -1);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    const double pad = label.pixels / 6;
    const double textHeight = logical.height / static_cast<double>(PANGO_SCALE);
    cairo_save(cr);
    cairo_rectangle(cr, label.left, label.top, right - label.left, bottom - label.top);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, (label.colour >> 16) / 255.0, ((label.colour >> 8) & 0xFF) / 255.0,
                         (label.colour & 0xFF) / 255.0);
    cairo_move_to(cr, label.left + pad, label.top + (bottom - label.top - textHeight) / 2);
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
    g_object_unref(layout);
    pango_font_description_free(font);
  }
  cairo_destroy(cr);
  cairo_surface_flush(frame);
  g_object_unref(context);
  g_object_unref(map);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const int width = std::atoi(argv[1]), height = std::atoi(argv[2]);
  if (width <= 0 || height <= 0) return 2;
  cairo_surface_t* frame = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  std::thread texts([&] { DrawTexts(frame, width, height); });

  platform::sdl::SetProgramHints();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  SDL_StopTextInput();
  SDL_Rect work{0, 0, width, height};
  if (SDL_GetDisplayUsableBounds(0, &work) != 0) SDL_GetDisplayBounds(0, &work);
  SDL_Window* window = SDL_CreateWindow("bare window with texts", work.x + (work.w - width) / 2,
                                        work.y + (work.h - height) / 2, width, height,
                                        SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN);
  if (!window) return 1;
  SDL_ShowWindow(window);
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (!surface) return 1;
  texts.join();
  SDL_Surface* source =
      SDL_CreateRGBSurfaceWithFormatFrom(cairo_image_surface_get_data(frame), width, height, 32,
                                         cairo_image_surface_get_stride(frame), SDL_PIXELFORMAT_RGB888);
  if (!source || SDL_BlitSurface(source, nullptr, surface, nullptr) != 0) return 1;
  SDL_UpdateWindowSurface(window);
  SDL_FreeSurface(source);
  cairo_surface_destroy(frame);
  SDL_Event event;
  while (SDL_WaitEvent(&event))
    if (event.type == SDL_QUIT) break;
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
