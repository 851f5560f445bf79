#include "platform/gdi/kept_layouts.h"

#include <pango/pango.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>

namespace platform {

KeptLayoutKey::KeptLayoutKey(const FontSpec& f, std::u16string_view t, const TextLayoutOptions& o)
    : text(t),
      font(f),
      letterSpacing(o.letterSpacing),
      tabChars(o.tabChars),
      wrap(o.wrap),
      wrapLongWords(o.wrapLongWords),
      singleLine(o.singleLine),
      expandTabs(o.expandTabs),
      measureTrailingSpaces(o.measureTrailingSpaces),
      align(o.align),
      ellipsis(o.ellipsis),
      prefix(o.prefix) {
  if (o.width >= 0 && (o.wrap || o.ellipsis != TextEllipsis::None)) {
    width = o.width;
    if (o.wrap && o.ellipsis != TextEllipsis::None) height = o.height;
  }
}

std::size_t KeptLayoutKeyHash::operator()(const KeptLayoutKey& key) const noexcept {
  std::size_t hash = std::hash<std::u16string>()(key.text);
  const auto mix = [&hash](std::size_t value) { hash ^= value + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2); };
  mix(std::hash<std::u16string>()(key.font.face));
  mix(std::hash<double>()(key.font.pixelSize));
  mix(static_cast<std::size_t>(key.font.weight));
  mix(std::hash<double>()(key.width));
  return hash;
}

KeptLayouts::~KeptLayouts() { Clear(); }

void KeptLayouts::Clear() {
  index_.clear();
  for (Entry& entry : uses_) g_object_unref(entry.layout);
  uses_.clear();
  bytes_ = 0;
}

KeptLayouts::Found KeptLayouts::Find(const KeptLayoutKey& key) {
  const auto it = index_.find(KeyRef{&key});
  if (it == index_.end()) return {};
  const Use use = it->second;
  uses_.splice(uses_.begin(), uses_, use);
  return {static_cast<PangoLayout*>(g_object_ref(use->layout)), use->widthSet};
}

void KeptLayouts::Drop(Use use) {
  index_.erase(KeyRef{&use->key});
  g_object_unref(use->layout);
  bytes_ -= use->bytes;
  uses_.erase(use);
}

bool KeptLayouts::Keep(const KeptLayoutKey& key, PangoLayout* layout, bool widthSet) {
  if (capacity_ == 0 || !layout || key.text.size() > kLongestText) return false;
  // Every value of the key compared with itself: one that is no number
  // (NaN) never compares equal, so no later text would find the layout.
  if (!(key == key)) return false;
  const std::size_t bytes =
      EstimateLayoutBytes(layout) + sizeof(Entry) + (key.text.size() + key.font.face.size()) * sizeof(char16_t);
  if (bytes > byteBudget_) return false;
  if (const auto it = index_.find(KeyRef{&key}); it != index_.end()) Drop(it->second);
  uses_.push_front(Entry{key, static_cast<PangoLayout*>(g_object_ref(layout)), widthSet, bytes});
  index_.emplace(KeyRef{&uses_.front().key}, uses_.begin());
  bytes_ += bytes;
  while (uses_.size() > capacity_ || bytes_ > byteBudget_) Drop(std::prev(uses_.end()));
  return true;
}

// Estimated from Pango's public structures: the text and its character
// attributes, and for each line its runs with their items, glyphs and
// cluster indexes as allocated; the layout object at its registered
// instance size. Each allocation counts with the allocator's word and
// rounding (kBlockOverhead, glibc's malloc on x86-64). What Pango keeps out
// of sight is allowed for by amounts measured against the heap with Pango
// 1.50 (GLib's slices taken from malloc), where the estimate came within a
// tenth of what 512 labels, or 512 texts of 256 characters on one line or
// wrapped over 6 to 50, held: kHiddenPerLayout for the attribute list and
// font description a layout copies, kHiddenPerLine for the cached extents
// and offsets beside a line and its item. The fonts are left out: the font
// map shares them between all texts.
std::size_t EstimateLayoutBytes(PangoLayout* layout) {
  constexpr std::size_t kBlockOverhead = 16;
  constexpr std::size_t kHiddenPerLayout = 160;
  constexpr std::size_t kHiddenPerLine = 64;
  const auto block = [](std::size_t bytes) { return bytes + kBlockOverhead; };
  static const std::size_t objectBytes = [] {
    GTypeQuery query;
    g_type_query(PANGO_TYPE_LAYOUT, &query);
    return static_cast<std::size_t>(query.instance_size);
  }();
  std::size_t total = block(objectBytes) + kHiddenPerLayout;
  total += block(std::strlen(pango_layout_get_text(layout)) + 1);
  int attrCount = 0;
  pango_layout_get_log_attrs_readonly(layout, &attrCount);
  total += block(static_cast<std::size_t>(attrCount) * sizeof(PangoLogAttr));
  for (GSList* line = pango_layout_get_lines_readonly(layout); line; line = line->next) {
    total += block(sizeof(GSList)) + block(sizeof(PangoLayoutLine)) + kHiddenPerLine;
    for (GSList* node = static_cast<PangoLayoutLine*>(line->data)->runs; node; node = node->next) {
      const auto* run = static_cast<const PangoGlyphItem*>(node->data);
      // `space`: the glyph arrays as allocated, which grow by doubling.
      const auto glyphs = static_cast<std::size_t>(std::max(run->glyphs->num_glyphs, run->glyphs->space));
      total += block(sizeof(GSList)) + block(sizeof(PangoGlyphItem)) + block(sizeof(PangoItem)) +
               block(sizeof(PangoGlyphString)) + block(glyphs * sizeof(PangoGlyphInfo)) + block(glyphs * sizeof(gint));
      total += g_slist_length(run->item->analysis.extra_attrs) * (block(sizeof(GSList)) + block(sizeof(PangoAttrInt)));
    }
  }
  return total;
}

}  // namespace platform
