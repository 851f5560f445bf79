// make_skin_images <folder>: draws every picture of the project's skins into
// <folder> as PNG files (and the tray icon as an ICO). Run by
// the build; the skin archives take the pictures from there.
//
// Button and edit pictures are strips of four cells side by side: normal,
// hover, pressed, disabled (the framework's state order).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "skins/image_maker/png_canvas.h"

namespace {

using namespace skin_images;

const Rgba kAccent = Hex("0C8BCF");
const Rgba kAccentLight = Hex("3AA8E6");
const Rgba kAccentDark = Hex("0A6FA5");
const Rgba kGrey = Hex("A3AEB2");
const Rgba kDisabled = Hex("5A6368");
const Rgba kWhite = Hex("FFFFFF");

std::string g_folder;
int g_failures = 0;

void Save(const Canvas& canvas, const std::string& name) {
  if (!canvas.WritePng(g_folder + "/" + name + ".png")) {
    std::fprintf(stderr, "make_skin_images: cannot write %s\n", name.c_str());
    ++g_failures;
  }
}

// Four cells of a glyph: the glyph is drawn at the cell's origin.
using Glyph = void (*)(Canvas& canvas, double x, Rgba colour, Rgba back);

void Strip(const std::string& name, int cellWidth, int height, Glyph glyph, Rgba normal, Rgba hover,
           Rgba pressed, Rgba back = Rgba{0, 0, 0, 0}, Rgba hoverBack = Rgba{0, 0, 0, 0}) {
  Canvas canvas(cellWidth * 4, height);
  const Rgba colours[4] = {normal, hover, pressed, kDisabled};
  const Rgba backs[4] = {back, hoverBack, hoverBack, back};
  for (int cell = 0; cell < 4; ++cell) glyph(canvas, cell * cellWidth, colours[cell], backs[cell]);
  Save(canvas, name);
}

// ---- message-box icons (32 x 32) -------------------------------------------

void Icons() {
  {
    Canvas c(32, 32);
    c.Fill(Disc(16, 16, 15), Hex("D9534F"));
    c.Fill(Union({Segment(10, 10, 22, 22, 2.2), Segment(22, 10, 10, 22, 2.2)}), kWhite);
    Save(c, "icon_error");
  }
  {
    Canvas c(32, 32);
    c.Fill(Disc(16, 16, 15), kAccent);
    c.Fill(Minus(Ring(16, 12, 3.5, 7.5), Rect(0, 12, 16, 32)), kWhite);
    c.Fill(Segment(19.5, 14, 16, 18.5, 2.0), kWhite);
    c.Fill(Segment(16, 18.5, 16, 20, 2.0), kWhite);
    c.Fill(Disc(16, 25, 2.2), kWhite);
    Save(c, "icon_question");
  }
  {
    Canvas c(32, 32);
    c.Fill(Union({Triangle(16, 2, 31, 29, 1, 29), Segment(16, 3, 30, 28, 1.0), Segment(16, 3, 2, 28, 1.0)}),
           Hex("F0AD4E"));
    c.Fill(Segment(16, 11, 16, 19, 2.0), kWhite);
    c.Fill(Disc(16, 24, 2.1), kWhite);
    Save(c, "icon_warn");
  }
  {
    Canvas c(32, 32);
    c.Fill(Disc(16, 16, 15), kAccent);
    c.Fill(Disc(16, 9, 2.2), kWhite);
    c.Fill(Segment(16, 14, 16, 24, 2.0), kWhite);
    Save(c, "icon_info");
  }
  {
    // The picture of a box without an icon type: the program's plain boxes
    // are notices and warnings ("手機號碼不能為空"), never a success, so an
    // amber "!" in a disc, not a tick.
    Canvas c(32, 32);
    c.Fill(Disc(16, 16, 15), Hex("F0AD4E"));
    c.Fill(Segment(16, 8, 16, 18, 2.2), kWhite);
    c.Fill(Disc(16, 23.5, 2.2), kWhite);
    Save(c, "icon_check");
  }
  {
    Canvas c(8, 8);
    c.Fill(Triangle(2, 1, 6.5, 4, 2, 7), kGrey);
    Save(c, "icon_arrow");
  }
}

// ---- logo and tray icon --------------------------------------------------------

// A spruce: three stacked green triangles on a trunk, in a rounded square.
void DrawLogo(Canvas& c, double size) {
  const double s = size / 64.0;
  c.Fill(RoundRect(0, 0, size, size, 12 * s), Hex("12324A"));
  c.Fill(Rect(29 * s, 46 * s, 35 * s, 56 * s), Hex("8B5A2B"));
  c.Fill(Triangle(32 * s, 30 * s, 50 * s, 48 * s, 14 * s, 48 * s), Hex("2E9E5B"));
  c.Fill(Triangle(32 * s, 19 * s, 46 * s, 36 * s, 18 * s, 36 * s), Hex("37B56A"));
  c.Fill(Triangle(32 * s, 8 * s, 42 * s, 24 * s, 22 * s, 24 * s), Hex("45C97A"));
}

void Logo() {
  Canvas logo(64, 64);
  DrawLogo(logo, 64);
  Save(logo, "logo");

  Canvas tray(32, 32);
  DrawLogo(tray, 32);
  std::ofstream out(g_folder + "/tray.ico", std::ios::binary);
  out << tray.IcoBytes();
  if (!out) ++g_failures;
}

// ---- login pictures ---------------------------------------------------------------

void TabUnderline(Canvas& c, double x, Rgba colour, Rgba) { c.Fill(Rect(x + 10, 36, x + 150, 38), colour); }
void TabUnderlineBold(Canvas& c, double x, Rgba colour, Rgba) { c.Fill(Rect(x + 10, 35, x + 150, 39), colour); }

void Eye(Canvas& c, double x, Rgba colour, Rgba, bool open) {
  c.Fill(EllipseRing(x + 10, 10, 8.5, 5.5, 1.6), colour);
  c.Fill(Disc(x + 10, 10, 2.6), colour);
  if (!open) c.Fill(Segment(x + 3, 17, x + 17, 3, 1.1), colour);
}
void EyeOpen(Canvas& c, double x, Rgba colour, Rgba back) { Eye(c, x, colour, back, true); }
void EyeClosed(Canvas& c, double x, Rgba colour, Rgba back) { Eye(c, x, colour, back, false); }

// An envelope: the "get the code" picture at the right of the mobile edit.
void Envelope(Canvas& c, double x, Rgba colour, Rgba) {
  c.Fill(Minus(RoundRect(x + 2, 4, x + 22, 17, 1.5), RoundRect(x + 3.6, 5.6, x + 20.4, 15.4, 0.5)), colour);
  c.Fill(Union({Segment(x + 3, 5, x + 12, 11.5, 0.8), Segment(x + 12, 11.5, x + 21, 5, 0.8)}), colour);
}

void Login() {
  Strip("login_tab_general", 160, 40, TabUnderline, kDisabled, kGrey, kGrey);
  Strip("login_tab_general_click", 160, 40, TabUnderlineBold, kAccent, kAccentLight, kAccentDark);
  Strip("login_tab_sms", 160, 40, TabUnderline, kDisabled, kGrey, kGrey);
  Strip("login_tab_sms_click", 160, 40, TabUnderlineBold, kAccent, kAccentLight, kAccentDark);
  Strip("login_eye_open", 20, 20, EyeOpen, kGrey, kWhite, kAccent);
  Strip("login_eye_close", 20, 20, EyeClosed, kGrey, kWhite, kAccent);
  Strip("login_getsmspwd", 24, 20, Envelope, kAccent, kAccentLight, kAccentDark);
  Strip("login_getsmspwd_unclick", 24, 20, Envelope, kDisabled, kDisabled, kDisabled);
}

// ---- window buttons (30 x 30 cells) ---------------------------------------------------

void Hover(Canvas& c, double x, Rgba back) {
  if (back.a > 0) c.Fill(Rect(x, 0, x + 30, 30), back);
}
void CloseGlyph(Canvas& c, double x, Rgba colour, Rgba back) {
  Hover(c, x, back);
  c.Fill(Union({Segment(x + 10, 10, x + 20, 20, 1.0), Segment(x + 20, 10, x + 10, 20, 1.0)}), colour);
}
void MinGlyph(Canvas& c, double x, Rgba colour, Rgba back) {
  Hover(c, x, back);
  c.Fill(Rect(x + 9, 19, x + 21, 21), colour);
}
void MaxGlyph(Canvas& c, double x, Rgba colour, Rgba back) {
  Hover(c, x, back);
  c.Fill(Minus(Rect(x + 9, 9, x + 21, 21), Rect(x + 10.5, 11.5, x + 19.5, 19.5)), colour);
}
void RestoreGlyph(Canvas& c, double x, Rgba colour, Rgba back) {
  Hover(c, x, back);
  c.Fill(Minus(Rect(x + 9, 12, x + 18, 21), Rect(x + 10.5, 14.5, x + 16.5, 19.5)), colour);
  c.Fill(Minus(Rect(x + 12, 9, x + 21, 18), Union({Rect(x + 13.5, 11.5, x + 19.5, 16.5), Rect(x + 9, 12, x + 18, 21)})),
         colour);
}
void MenuGlyph(Canvas& c, double x, Rgba colour, Rgba back) {
  Hover(c, x, back);
  for (double y : {10.0, 14.5, 19.0}) c.Fill(Rect(x + 9, y, x + 21, y + 1.6), colour);
}
void SkinGlyph(Canvas& c, double x, Rgba colour, Rgba back) {
  Hover(c, x, back);
  c.Fill(Union({Triangle(x + 9, 12, x + 13, 9, x + 13, 14), Triangle(x + 21, 12, x + 17, 9, x + 17, 14),
                Rect(x + 12, 9, x + 18, 21)}),
         colour);
}
void ModeGlyph(Canvas& c, double x, Rgba colour, Rgba back) {
  Hover(c, x, back);
  c.Fill(Minus(Rect(x + 8, 9, x + 22, 21), Rect(x + 9.5, 12, x + 20.5, 19.5)), colour);
  c.Fill(Rect(x + 15, 12, x + 16.2, 19.5), colour);
}
void ExpandGlyph(Canvas& c, double x, Rgba colour, Rgba back) {
  Hover(c, x, back);
  c.Fill(Union({Segment(x + 17, 9, x + 11, 15, 1.2), Segment(x + 11, 15, x + 17, 21, 1.2)}), colour);
}

void WindowButtons() {
  const Rgba hover = Hex("FFFFFF26"), closeHover = Hex("E81123");
  Strip("btn_close", 30, 30, CloseGlyph, kGrey, kWhite, kWhite, Rgba{0, 0, 0, 0}, closeHover);
  Strip("btn_min", 30, 30, MinGlyph, kGrey, kWhite, kWhite, Rgba{0, 0, 0, 0}, hover);
  Strip("btn_max", 30, 30, MaxGlyph, kGrey, kWhite, kWhite, Rgba{0, 0, 0, 0}, hover);
  Strip("btn_restore", 30, 30, RestoreGlyph, kGrey, kWhite, kWhite, Rgba{0, 0, 0, 0}, hover);
  Strip("btn_menu", 30, 30, MenuGlyph, kGrey, kWhite, kWhite, Rgba{0, 0, 0, 0}, hover);
  Strip("btn_skin", 30, 30, SkinGlyph, kGrey, kWhite, kWhite, Rgba{0, 0, 0, 0}, hover);
  Strip("btn_mode", 30, 30, ModeGlyph, kGrey, kWhite, kWhite, Rgba{0, 0, 0, 0}, hover);
  Strip("btn_expand", 30, 30, ExpandGlyph, kGrey, kWhite, kWhite, Rgba{0, 0, 0, 0}, hover);
}

// ---- split-page icons (24 x 24 cells) ----------------------------------------------------

// Page n of the split toolbar: a frame divided into the page's areas.
int g_splitPage = 1;
void SplitGlyph(Canvas& c, double x, Rgba colour, Rgba) {
  const double l = x + 3, t = 4, r = x + 21, b = 20;
  c.Fill(Minus(Rect(l, t, r, b), Rect(l + 1.4, t + 1.4, r - 1.4, b - 1.4)), colour);
  const int n = g_splitPage;
  // Columns and rows of the page, so that every page looks different.
  const int columns = n <= 3 ? n : (n <= 6 ? 2 : 3);
  const int rows = n <= 3 ? 1 : (n <= 6 ? n - 2 : n - 6);
  for (int i = 1; i < columns; ++i) {
    const double cx = l + (r - l) * i / columns;
    c.Fill(Rect(cx - 0.6, t, cx + 0.6, b), colour);
  }
  for (int j = 1; j < rows; ++j) {
    const double cy = t + (b - t) * j / rows;
    c.Fill(Rect(l, cy - 0.6, r, cy + 0.6), colour);
  }
}
void CustomGlyph(Canvas& c, double x, Rgba colour, Rgba) {
  c.Fill(Minus(Rect(x + 3, 4, x + 21, 20), Rect(x + 4.4, 5.4, x + 19.6, 18.6)), colour);
  c.Fill(Union({Segment(x + 8, 12, x + 16, 12, 1.0), Segment(x + 12, 8, x + 12, 16, 1.0)}), colour);
}

// The page shown: the same page on a tinted tile, so that the chosen
// button stands out from the other nine at rest.
void ChosenSplitGlyph(Canvas& c, double x, Rgba colour, Rgba back) {
  c.Fill(RoundRect(x + 0.5, 0.5, x + 23.5, 23.5, 3), back);
  SplitGlyph(c, x, colour, back);
}

void ChosenCustomGlyph(Canvas& c, double x, Rgba colour, Rgba back) {
  c.Fill(RoundRect(x + 0.5, 0.5, x + 23.5, 23.5, 3), back);
  CustomGlyph(c, x, colour, back);
}

void SplitIcons() {
  const Rgba tile = Hex("0C8BCF80");
  for (g_splitPage = 1; g_splitPage <= 10; ++g_splitPage) {
    char name[40];
    std::snprintf(name, sizeof name, "navi_style%02d", g_splitPage);
    Strip(name, 24, 24, SplitGlyph, kGrey, kWhite, kAccent);
    std::snprintf(name, sizeof name, "navi_style%02d_selected", g_splitPage);
    Strip(name, 24, 24, ChosenSplitGlyph, kWhite, kWhite, kWhite, tile, tile);
  }
  Strip("split_custom", 24, 24, CustomGlyph, kGrey, kWhite, kAccent);
  Strip("split_custom_selected", 24, 24, ChosenCustomGlyph, kWhite, kWhite, kWhite, tile, tile);
}

// ---- status bar order button (24 x 24 cells) ---------------------------------------------

void OrderOpen(Canvas& c, double x, Rgba colour, Rgba) {
  c.Fill(Triangle(x + 6, 15, x + 18, 15, x + 12, 8), colour);
}
void OrderClose(Canvas& c, double x, Rgba colour, Rgba) {
  c.Fill(Triangle(x + 6, 9, x + 18, 9, x + 12, 16), colour);
}

void StatusBar() {
  Strip("bt_openorder", 24, 24, OrderOpen, kGrey, kWhite, kAccent);
  Strip("bt_closeorder", 24, 24, OrderClose, kGrey, kWhite, kAccent);
}

// ---- scroll bar -----------------------------------------------------------------------

// The bar: four columns (track, thumb normal, hover, pressed) of three
// rows (top cap, middle, bottom cap), 10 x 10 each; the thumb's rounded
// ends fall into the caps.
void ScrollBar() {
  Canvas bar(40, 30);
  bar.Fill(RoundRect(3, 1, 7, 29, 2), Hex("FFFFFF14"));
  const Rgba thumbs[3] = {Hex("5A6368"), kGrey, kAccent};
  for (int column = 1; column < 4; ++column)
    bar.Fill(RoundRect(column * 10 + 2, 1, column * 10 + 8, 29, 3), thumbs[column - 1]);
  Save(bar, "scroll_v");
}

void ArrowUp(Canvas& c, double x, Rgba colour, Rgba) { c.Fill(Triangle(x + 5, 4, x + 9, 10, x + 1, 10), colour); }
void ArrowDown(Canvas& c, double x, Rgba colour, Rgba) { c.Fill(Triangle(x + 1, 4, x + 9, 4, x + 5, 10), colour); }

void ScrollArrows() {
  Strip("scroll_arrow_up", 10, 14, ArrowUp, Hex("5A6368"), kGrey, kAccent);
  Strip("scroll_arrow_down", 10, 14, ArrowDown, Hex("5A6368"), kGrey, kAccent);
}

// ---- window backgrounds of the skin chooser -------------------------------------------

// Vertical blends from a dark top to a lighter bottom. A window draws its
// picture from the top-left corner, unstretched, and fades the picture's
// lower edge into the picture's average colour below it: a band as wide
// as a large screen lies under the title bar and the toolbar.
void SkinBackgrounds() {
  const char* tops[4] = {"14171B", "0F2233", "10261C", "261A10"};
  const char* bottoms[4] = {"2B3139", "1F4A6B", "23503A", "4F3720"};
  constexpr int kWidth = 2560, kHeight = 160;
  for (int i = 0; i < 4; ++i) {
    Canvas c(kWidth, kHeight);
    const Rgba top = Hex(tops[i]), bottom = Hex(bottoms[i]);
    for (int y = 0; y < kHeight; ++y) {
      const double f = y / static_cast<double>(kHeight - 1);
      auto mix = [f](std::uint8_t a, std::uint8_t b) {
        return static_cast<std::uint8_t>(a + (b - a) * f + 0.5);
      };
      c.Fill(Rect(0, y, kWidth, y + 1), Rgba{mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b), 255});
    }
    Save(c, "skin_pic_" + std::to_string(i));
  }
}

// ---- progress bar ---------------------------------------------------------------------

// Track and fill of a thin bar, 12 x 6 with 3-pixel round ends that the
// bar keeps unstretched ("head-len").
void ProgressBar() {
  Canvas back(12, 6);
  back.Fill(RoundRect(0, 0, 12, 6, 3), Hex("3A4149"));
  Save(back, "progress_back");
  Canvas fore(12, 6);
  fore.Fill(RoundRect(0, 0, 12, 6, 3), kAccent);
  Save(fore, "progress_fore");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_skin_images <folder>\n");
    return 2;
  }
  g_folder = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(g_folder, ec);
  Icons();
  Logo();
  Login();
  WindowButtons();
  SplitIcons();
  StatusBar();
  ScrollBar();
  ScrollArrows();
  ProgressBar();
  SkinBackgrounds();
  return g_failures == 0 ? 0 : 1;
}
