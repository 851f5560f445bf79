// Pango text layout over a fontconfig configuration of our own: the system
// configuration plus the project's fonts.conf, which maps the Windows faces
// the skins name onto installed fonts. One font map for the process; Pango is
// not thread-safe, so every entry point holds one lock.
#include "platform/gdi/text_layout.h"

#include <cairo.h>
#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>

#include "platform/base/utf.h"
#include "platform/gdi/font_preload.h"
#include "platform/gdi/kept_layouts.h"
#include "platform/testing/text_measure.h"

namespace platform {
namespace {

std::mutex& TextMutex() {
  static std::mutex m;
  return m;
}

bool FileExists(const std::string& path) { return !path.empty() && access(path.c_str(), R_OK) == 0; }

std::string DirOf(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string FindFontsConf() {
  if (const char* env = std::getenv("PLATFORM_FONTS_CONF"); env && *env) return FileExists(env) ? env : "";
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n > 0) {
    buf[n] = 0;
    std::string candidate = DirOf(buf) + "/fonts.conf";
    if (FileExists(candidate)) return candidate;
  }
  // Beside the platform library (tests and tools in the same program folder).
  Dl_info info;
  if (dladdr(reinterpret_cast<void*>(&FontsConfPath), &info) && info.dli_fname) {
    std::string candidate = DirOf(info.dli_fname) + "/fonts.conf";
    if (FileExists(candidate)) return candidate;
  }
  return "";
}

struct FontEngine {
  FcConfig* config = nullptr;
  std::string confPath;
  PangoFontMap* fontMap = nullptr;
  PangoContext* smooth = nullptr;
  PangoContext* mono = nullptr;
  PangoLanguage* language = nullptr;
  struct KeptMetrics {
    FontMetricsPx metrics;
    bool widths = false;  // averageCharWidth and maxCharWidth measured
  };
  std::map<std::tuple<std::u16string, long, int, bool>, KeptMetrics> metricsCache;
  // A layout of each context kept between texts (see BuiltLayout).
  PangoLayout* spareSmooth = nullptr;
  PangoLayout* spareMono = nullptr;
  // The texts drawn and measured lately, laid out (see LayOutLocked). The
  // main window and its ten split pages draw about 130 different texts.
  KeptLayouts kept{512};
};

PangoContext* NewContext(PangoFontMap* map, bool antialias, PangoLanguage* language) {
  PangoContext* ctx = pango_font_map_create_context(map);
  cairo_font_options_t* fo = cairo_font_options_create();
  cairo_font_options_set_antialias(fo, antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
  cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_ON);
  cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_SLIGHT);
  pango_cairo_context_set_font_options(ctx, fo);
  cairo_font_options_destroy(fo);
  pango_cairo_context_set_resolution(ctx, 96);
  pango_context_set_language(ctx, language);
  return ctx;
}

// Call with the lock held.
FontEngine& TheFontEngine() {
  static FontEngine* engine = [] {
    auto* e = new FontEngine;
    e->config = FcInitLoadConfig();  // the system configuration, fonts not yet scanned
    e->confPath = FindFontsConf();
    if (!e->confPath.empty())
      FcConfigParseAndLoad(e->config, reinterpret_cast<const FcChar8*>(e->confPath.c_str()), FcFalse);
    FcConfigBuildFonts(e->config);
    // The process's current configuration, so the font map starts on it and
    // anything else that asks fontconfig sees the same faces.
    FcConfigSetCurrent(e->config);
    e->fontMap = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    // Han characters take their Traditional Chinese forms.
    e->language = pango_language_from_string("zh-tw");
    e->smooth = NewContext(e->fontMap, true, e->language);
    e->mono = NewContext(e->fontMap, false, e->language);
    return e;
  }();
  return *engine;
}

// The em size a font is laid out at: below a pixel (0 and negative sizes
// too) it is one pixel, and so is a size that is no number, which a
// comparison or a clamp would let through.
double UsablePixelSize(double px) { return std::isnan(px) ? 1.0 : std::clamp(px, 1.0, 4096.0); }

// Pixels in Pango units, kept to what Pango's int fields hold (about two
// million pixels either way); a length that is no number counts as none.
int PangoUnits(double px) {
  constexpr double kLargest = static_cast<double>(INT_MAX / PANGO_SCALE);
  if (std::isnan(px)) return 0;
  return static_cast<int>(std::clamp(px, -kLargest, kLargest) * PANGO_SCALE);
}

PangoFontDescription* Describe(const FontSpec& f) {
  PangoFontDescription* desc = pango_font_description_new();
  std::u16string face = f.face;
  if (!face.empty() && face[0] == u'@') face.erase(0, 1);  // vertical-writing variants
  std::string family = face.empty() ? std::string("MS Shell Dlg") : Utf16ToUtf8(face);
  pango_font_description_set_family(desc, family.c_str());
  pango_font_description_set_absolute_size(desc, UsablePixelSize(f.pixelSize) * PANGO_SCALE);
  int weight = f.weight <= 0 ? 400 : std::clamp(f.weight, 100, 1000);
  pango_font_description_set_weight(desc, static_cast<PangoWeight>(weight));
  pango_font_description_set_style(desc, f.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  return desc;
}

// UTF-16 -> UTF-8 keeping, for every UTF-16 unit, the byte offset where its
// character starts (plus one entry for the end).
std::string EncodeWithOffsets(std::u16string_view text, std::vector<int>& offsets) {
  std::string out;
  offsets.assign(text.size() + 1, 0);
  size_t i = 0;
  while (i < text.size()) {
    char32_t cp = text[i];
    size_t units = 1;
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      units = 2;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    for (size_t k = 0; k < units; ++k) offsets[i + k] = static_cast<int>(out.size());
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    i += units;
  }
  offsets[text.size()] = static_cast<int>(out.size());
  return out;
}

double MeasureWidthLocked(PangoContext* ctx, PangoFontDescription* desc, const char* utf8) {
  PangoLayout* layout = pango_layout_new(ctx);
  pango_layout_set_font_description(layout, desc);
  pango_layout_set_text(layout, utf8, -1);
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  g_object_unref(layout);
  return logical.width / static_cast<double>(PANGO_SCALE);
}

// `widths`: with the average and widest character widths, which take
// measuring sample characters in the font; without them they are 0.
bool MetricsLocked(const FontSpec& f, FontMetricsPx& out, bool widths = true) {
  FontEngine& e = TheFontEngine();
  auto key = std::make_tuple(f.face, std::lround(UsablePixelSize(f.pixelSize) * 64), f.weight, f.italic);
  auto it = e.metricsCache.find(key);
  if (it == e.metricsCache.end()) {
    PangoFontDescription* desc = Describe(f);
    PangoFont* font = pango_context_load_font(e.smooth, desc);
    pango_font_description_free(desc);
    if (!font) return false;
    PangoFontMetrics* m = pango_font_get_metrics(font, e.language);
    FontMetricsPx r;
    r.ascent = pango_font_metrics_get_ascent(m) / static_cast<double>(PANGO_SCALE);
    r.descent = pango_font_metrics_get_descent(m) / static_cast<double>(PANGO_SCALE);
    r.height = r.ascent + r.descent;
    r.emSize = UsablePixelSize(f.pixelSize);
    pango_font_metrics_unref(m);
    PangoFontDescription* used = pango_font_describe(font);
    if (const char* fam = pango_font_description_get_family(used)) r.resolvedFamily = Utf8ToUtf16(fam);
    pango_font_description_free(used);
    g_object_unref(font);
    it = e.metricsCache.emplace(key, FontEngine::KeptMetrics{r, false}).first;
  }
  FontEngine::KeptMetrics& kept = it->second;
  if (widths && !kept.widths) {
    PangoFontDescription* desc = Describe(f);
    kept.metrics.averageCharWidth =
        MeasureWidthLocked(e.smooth, desc, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ") / 52;
    kept.metrics.maxCharWidth =
        std::max(MeasureWidthLocked(e.smooth, desc, "W"), MeasureWidthLocked(e.smooth, desc, "\xE5\x9C\x8B"));
    pango_font_description_free(desc);
    kept.widths = true;
  }
  out = kept.metrics;
  if (!widths) out.averageCharWidth = out.maxCharWidth = 0;
  return true;
}

// The layout of one text, built with the lock held and used until the
// lock's call returns. A label repaint lays out one text after another:
// each context keeps its last layout for the next text instead of making
// and freeing one per text, and every property a text sets is set again.
struct BuiltLayout {
  PangoLayout* layout = nullptr;
  PangoLayout** spare = nullptr;  // where the layout goes back to
  bool widthSet = false;
  BuiltLayout() = default;
  BuiltLayout(const BuiltLayout&) = delete;
  BuiltLayout& operator=(const BuiltLayout&) = delete;
  ~BuiltLayout() {
    if (!layout) return;
    if (spare && !*spare) {
      *spare = layout;
    } else {
      g_object_unref(layout);
    }
  }
};

// The context's kept layout with every property a text sets back at its
// default, or a new one.
PangoLayout* TakeLayout(PangoContext* context, PangoLayout*& spare) {
  PangoLayout* layout = spare;
  spare = nullptr;
  if (!layout) return pango_layout_new(context);
  pango_layout_set_tabs(layout, nullptr);
  pango_layout_set_width(layout, -1);
  pango_layout_set_height(layout, -1);
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
  pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_NONE);
  return layout;
}

void BuildLayoutLocked(BuiltLayout& built, const FontSpec& f, std::u16string_view text, const TextLayoutOptions& o) {
  FontEngine& e = TheFontEngine();
  std::u16string t;
  t.reserve(text.size());
  for (char16_t c : text) {
    if (o.singleLine && (c == u'\r' || c == u'\n')) continue;
    t += c;
  }
  if (!o.measureTrailingSpaces) {
    std::u16string trimmed;
    size_t start = 0;
    while (start <= t.size()) {
      size_t nl = t.find(u'\n', start);
      size_t end = nl == std::u16string::npos ? t.size() : nl;
      size_t last = end;
      while (last > start && (t[last - 1] == u' ' || t[last - 1] == u'\r')) --last;
      trimmed.append(t, start, last - start);
      if (nl == std::u16string::npos) break;
      trimmed += u'\n';
      start = nl + 1;
    }
    t.swap(trimmed);
  }
  // Mnemonic prefixes: "&x" shows x (underlined unless hidden), "&&" shows "&".
  std::vector<size_t> mnemonics;  // indexes into the stripped text
  if (o.prefix != TextPrefix::None) {
    std::u16string stripped;
    for (size_t i = 0; i < t.size(); ++i) {
      if (t[i] == u'&') {
        if (i + 1 < t.size() && t[i + 1] == u'&') {
          stripped += u'&';
          ++i;
        } else if (i + 1 < t.size()) {
          if (o.prefix == TextPrefix::Show) mnemonics.push_back(stripped.size());
        }
        continue;
      }
      stripped += t[i];
    }
    t.swap(stripped);
  }
  std::vector<int> offsets;
  std::string utf8 = EncodeWithOffsets(t, offsets);

  PangoLayout*& spare = f.antialias ? e.spareSmooth : e.spareMono;
  PangoLayout* layout = TakeLayout(f.antialias ? e.smooth : e.mono, spare);
  built.layout = layout;
  built.spare = &spare;
  PangoFontDescription* desc = Describe(f);
  pango_layout_set_font_description(layout, desc);
  pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
  PangoAttrList* attrs = pango_attr_list_new();
  if (f.underline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  if (f.strikeout) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
  if (const int spacing = PangoUnits(o.letterSpacing); spacing != 0)
    pango_attr_list_insert(attrs, pango_attr_letter_spacing_new(spacing));
  for (size_t index : mnemonics) {
    if (index >= t.size()) continue;
    PangoAttribute* a = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
    a->start_index = static_cast<guint>(offsets[index]);
    size_t next = index + 1;
    while (next < t.size() && offsets[next] == offsets[index]) ++next;
    a->end_index = static_cast<guint>(offsets[next]);
    pango_attr_list_insert(attrs, a);
  }
  pango_layout_set_attributes(layout, attrs);
  pango_attr_list_unref(attrs);
  // Tab stops count only for a text with tabs; they take the font's
  // character widths.
  if (o.expandTabs && t.find(u'\t') != std::u16string::npos) {
    FontMetricsPx m;
    double avg = MetricsLocked(f, m) ? m.averageCharWidth : f.pixelSize / 2;
    PangoTabArray* tabs = pango_tab_array_new(1, FALSE);
    pango_tab_array_set_tab(tabs, 0, PANGO_TAB_LEFT, PangoUnits(avg * std::max(1, o.tabChars)));
    pango_layout_set_tabs(layout, tabs);
    pango_tab_array_free(tabs);
  }
  pango_font_description_free(desc);
  if (o.width >= 0 && (o.wrap || o.ellipsis != TextEllipsis::None)) {
    pango_layout_set_width(layout, PangoUnits(o.width));
    built.widthSet = true;
    if (o.wrap) pango_layout_set_wrap(layout, o.wrapLongWords ? PANGO_WRAP_WORD_CHAR : PANGO_WRAP_WORD);
    switch (o.ellipsis) {
      case TextEllipsis::None: break;
      case TextEllipsis::End:
      case TextEllipsis::Word: pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END); break;
      case TextEllipsis::Path: pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_MIDDLE); break;
    }
    if (o.ellipsis != TextEllipsis::None && o.wrap && o.height >= 0)
      pango_layout_set_height(layout, PangoUnits(o.height));
  }
  pango_layout_set_alignment(layout, o.align == TextHAlign::Center  ? PANGO_ALIGN_CENTER
                                     : o.align == TextHAlign::Right ? PANGO_ALIGN_RIGHT
                                                                    : PANGO_ALIGN_LEFT);
}

// The layout of a text drawn or measured: the one kept for the same text,
// font and options, or one built now and kept. Either is only read.
void LayOutLocked(BuiltLayout& built, const FontSpec& f, std::u16string_view text, const TextLayoutOptions& o) {
  if (text.size() > KeptLayouts::kLongestText) return BuildLayoutLocked(built, f, text, o);
  KeptLayouts& kept = TheFontEngine().kept;
  const KeptLayoutKey key(f, text, o);
  if (const KeptLayouts::Found found = kept.Find(key); found.layout) {
    built.layout = found.layout;
    built.widthSet = found.widthSet;
    return;
  }
  BuildLayoutLocked(built, f, text, o);
  // A kept layout must not be taken again as a context's spare; one not
  // kept is used for this text alone and may be.
  if (kept.Keep(key, built.layout, built.widthSet)) built.spare = nullptr;
}

// Result and the layout origin relative to the box's top-left corner.
TextLayoutResult Place(const BuiltLayout& built, const TextLayoutOptions& o, double& originX, double& originY) {
  TextLayoutResult r;
  PangoRectangle logical;
  pango_layout_get_extents(built.layout, nullptr, &logical);
  r.width = logical.width / static_cast<double>(PANGO_SCALE);
  r.height = logical.height / static_cast<double>(PANGO_SCALE);
  r.lineCount = pango_layout_get_line_count(built.layout);
  r.baseline = pango_layout_get_baseline(built.layout) / static_cast<double>(PANGO_SCALE);
  r.ellipsized = pango_layout_is_ellipsized(built.layout);
  // A box without a finite size places the text at its corner.
  double dx = 0, dy = 0;
  if (!built.widthSet && o.width >= 0 && std::isfinite(o.width)) {
    if (o.align == TextHAlign::Center) dx = (o.width - r.width) / 2;
    if (o.align == TextHAlign::Right) dx = o.width - r.width;
  }
  if (o.height >= 0 && std::isfinite(o.height)) {
    if (o.valign == TextVAlign::Center) dy = (o.height - r.height) / 2;
    if (o.valign == TextVAlign::Bottom) dy = o.height - r.height;
  }
  if (o.pixelSnap) {
    dx = std::floor(dx);
    dy = std::floor(dy);
  }
  originX = dx;
  originY = dy;
  r.left = dx + logical.x / static_cast<double>(PANGO_SCALE);
  r.top = dy + logical.y / static_cast<double>(PANGO_SCALE);
  return r;
}

}  // namespace

std::jthread PreloadFonts(std::vector<PreloadFont> fonts) {
  return std::jthread([fonts = std::move(fonts)] {
    pthread_setname_np(pthread_self(), "font preload");
    // The face's file and the size's font set load with its metrics; the
    // renderer's glyph cache fills with the glyphs given, and only those:
    // sample characters at every size, and their outlines (which only text
    // drawn as a path needs), were work for glyphs the first window never
    // showed, done on the cores SDL's set-up needed.
    constexpr int kRegular = 400, kBold = 700;
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 32, 32);
    cairo_t* cr = cairo_create(scratch);
    for (const PreloadFont& f : fonts) {
      const FontSpec font{f.face, f.pixels, f.bold ? kBold : kRegular};
      FontMetricsPx metrics;
      GetFontLineMetrics(font, metrics);
      if (!f.glyphs.empty()) DrawTextLayout(cr, 0, 0, font, f.glyphs, TextLayoutOptions{});
    }
    cairo_destroy(cr);
    cairo_surface_destroy(scratch);
  });
}

std::string FontsConfPath() {
  std::lock_guard<std::mutex> lock(TextMutex());
  return TheFontEngine().confPath;
}

bool GetFontMetrics(const FontSpec& font, FontMetricsPx& out) {
  std::lock_guard<std::mutex> lock(TextMutex());
  return MetricsLocked(font, out);
}

bool GetFontLineMetrics(const FontSpec& font, FontMetricsPx& out) {
  std::lock_guard<std::mutex> lock(TextMutex());
  return MetricsLocked(font, out, false);
}

TextLayoutResult MeasureTextLayout(const FontSpec& font, std::u16string_view text, const TextLayoutOptions& options) {
  std::lock_guard<std::mutex> lock(TextMutex());
  BuiltLayout built;
  LayOutLocked(built, font, text, options);
  double ox, oy;
  return Place(built, options, ox, oy);
}

TextLayoutResult DrawTextLayout(cairo_t* cr, double x, double y, const FontSpec& font, std::u16string_view text,
                                const TextLayoutOptions& options) {
  std::lock_guard<std::mutex> lock(TextMutex());
  BuiltLayout built;
  LayOutLocked(built, font, text, options);
  double ox, oy;
  TextLayoutResult r = Place(built, options, ox, oy);
  if (cr) {
    cairo_move_to(cr, x + ox, y + oy);
    pango_cairo_show_layout(cr, built.layout);
    cairo_new_path(cr);
  }
  return r;
}

TextLayoutResult AppendTextLayoutPath(cairo_t* cr, double x, double y, const FontSpec& font,
                                      std::u16string_view text, const TextLayoutOptions& options) {
  std::lock_guard<std::mutex> lock(TextMutex());
  BuiltLayout built;
  BuildLayoutLocked(built, font, text, options);
  double ox, oy;
  TextLayoutResult r = Place(built, options, ox, oy);
  if (cr) {
    cairo_move_to(cr, x + ox, y + oy);
    pango_cairo_layout_path(cr, built.layout);
  }
  return r;
}

namespace {

// Marks a character whose edges only Pango itself can tell (see below).
constexpr int kAskPango = INT_MIN;

// The right edge (Pango units, layout co-ordinates) of the character that
// starts at each byte of the layout's text, as pango_layout_index_to_pos
// gives it, found in one walk over the glyph clusters: asking Pango
// character by character walks the line each time, which makes a long line
// quadratic. A character whose cluster holds other characters, or that is
// not a place for the cursor on its own (combining marks, clusters of
// several letters), is marked kAskPango: Pango shares such a cluster out by
// grapheme, and the caller asks Pango for those few. Bytes past the text
// (trailing blanks the layout left out) get the line's end.
std::vector<int> CharacterRightEdgesLocked(PangoLayout* layout) {
  const char* text = pango_layout_get_text(layout);
  const int length = static_cast<int>(std::strlen(text));
  std::vector<int> right(static_cast<size_t>(length) + 1, kAskPango);
  if (pango_layout_get_line_count(layout) != 1) return right;
  int attrCount = 0;
  const PangoLogAttr* attrs = pango_layout_get_log_attrs_readonly(layout, &attrCount);
  const int charCount = attrCount - 1;
  std::vector<int> charAt(static_cast<size_t>(length) + 1, -1);  // character number of each first byte
  int chars = 0;
  for (const char* p = text; p < text + length; p = g_utf8_next_char(p)) charAt[p - text] = chars++;
  if (chars != charCount) return right;
  const auto cursorAt = [&](int c) { return c >= charCount || attrs[c].is_cursor_position; };

  PangoLayoutIter* iter = pango_layout_get_iter(layout);
  PangoRectangle line;
  pango_layout_iter_get_line_extents(iter, nullptr, &line);
  pango_layout_iter_free(iter);
  int runX = line.x;
  struct Cluster {
    int start;  // byte offset in the run
    int left, right;
  };
  std::vector<Cluster> clusters;
  for (GSList* node = pango_layout_get_line_readonly(layout, 0)->runs; node; node = node->next) {
    const auto* run = static_cast<const PangoGlyphItem*>(node->data);
    const PangoGlyphString* glyphs = run->glyphs;
    const PangoItem* item = run->item;
    clusters.clear();
    int x = 0;
    for (int i = 0; i < glyphs->num_glyphs;) {
      const int start = glyphs->log_clusters[i];
      int width = 0;
      for (; i < glyphs->num_glyphs && glyphs->log_clusters[i] == start; ++i) width += glyphs->glyphs[i].geometry.width;
      clusters.push_back({start, std::min(x, x + width), std::max(x, x + width)});
      x += width;
    }
    std::sort(clusters.begin(), clusters.end(), [](const Cluster& a, const Cluster& b) { return a.start < b.start; });
    for (size_t k = 0; k < clusters.size(); ++k) {
      const int start = item->offset + clusters[k].start;
      const int end = item->offset + (k + 1 < clusters.size() ? clusters[k + 1].start : item->length);
      // A cluster split over the run (same start twice) is left to Pango.
      if ((k > 0 && clusters[k - 1].start == clusters[k].start) ||
          (k + 1 < clusters.size() && clusters[k + 1].start == clusters[k].start))
        continue;
      if (start < 0 || end > length || start >= end) continue;
      const int c = charAt[start];
      if (c < 0 || g_utf8_next_char(text + start) != text + end || !cursorAt(c) || !cursorAt(c + 1)) continue;
      right[start] = runX + clusters[k].right;
    }
    runX += pango_glyph_string_get_width(const_cast<PangoGlyphString*>(glyphs));
  }
  right[length] = runX;
  return right;
}

std::vector<double> MeasureCharacterEndsLocked(const FontSpec& font, std::u16string_view text, double letterSpacing,
                                               bool askPangoForEach) {
  TextLayoutOptions o;
  o.singleLine = true;
  o.letterSpacing = letterSpacing;
  BuiltLayout built;
  BuildLayoutLocked(built, font, text, o);
  std::u16string t;
  for (char16_t c : text)
    if (c != u'\r' && c != u'\n') t += c;
  std::vector<int> offsets;
  EncodeWithOffsets(t, offsets);
  std::vector<int> rightEdges = CharacterRightEdgesLocked(built.layout);
  if (askPangoForEach) std::fill(rightEdges.begin(), rightEdges.end(), kAskPango);
  const int lastByte = static_cast<int>(rightEdges.size()) - 1;
  std::vector<double> ends(text.size(), 0);
  double maxEnd = 0;
  size_t ti = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' || text[i] == u'\n') {
      ends[i] = maxEnd;
      continue;
    }
    const int index = offsets[ti];
    const int known = rightEdges[std::min(index, lastByte)];
    if (known != kAskPango) {
      maxEnd = std::max(maxEnd, known / static_cast<double>(PANGO_SCALE));
    } else {
      PangoRectangle pos;
      pango_layout_index_to_pos(built.layout, index, &pos);
      double a = pos.x / static_cast<double>(PANGO_SCALE);
      double b = (pos.x + pos.width) / static_cast<double>(PANGO_SCALE);
      maxEnd = std::max({maxEnd, a, b});
    }
    ends[i] = maxEnd;
    ++ti;
  }
  return ends;
}

}  // namespace

std::vector<double> MeasureCharacterEnds(const FontSpec& font, std::u16string_view text, double letterSpacing) {
  std::lock_guard<std::mutex> lock(TextMutex());
  return MeasureCharacterEndsLocked(font, text, letterSpacing, false);
}

namespace testing {

KeptLayoutsHeld HeldByKeptLayouts() {
  std::lock_guard<std::mutex> lock(TextMutex());
  const KeptLayouts& kept = TheFontEngine().kept;
  return {kept.Count(), kept.Capacity(), kept.Bytes(), KeptLayouts::kByteBudget};
}

void ForgetKeptLayouts() {
  std::lock_guard<std::mutex> lock(TextMutex());
  TheFontEngine().kept.Clear();
}

std::vector<double> MeasureCharacterEndsOneByOne(const FontSpec& font, std::u16string_view text,
                                                 double letterSpacing) {
  std::lock_guard<std::mutex> lock(TextMutex());
  return MeasureCharacterEndsLocked(font, text, letterSpacing, true);
}

}  // namespace testing

}  // namespace platform

#if defined(__SANITIZE_ADDRESS__)
// Fontconfig keeps patterns behind offset-encoded pointers that the leak
// checker cannot follow, so everything the font caches hold looks leaked.
// The SDL back end talks to D-Bus (input methods, screen saver), and libdbus
// keeps a block for the life of the process.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}
#endif
