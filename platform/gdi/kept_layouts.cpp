#include "platform/gdi/kept_layouts.h"

#include <pango/pango.h>

#include <functional>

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

KeptLayouts::~KeptLayouts() {
  for (auto& [key, entry] : entries_) g_object_unref(entry.layout);
}

KeptLayouts::Found KeptLayouts::Find(const KeptLayoutKey& key) {
  const auto it = entries_.find(key);
  if (it == entries_.end()) return {};
  uses_.splice(uses_.begin(), uses_, it->second.use);
  return {static_cast<PangoLayout*>(g_object_ref(it->second.layout)), it->second.widthSet};
}

void KeptLayouts::Keep(const KeptLayoutKey& key, PangoLayout* layout, bool widthSet) {
  if (capacity_ == 0 || !layout || key.text.size() > kLongestText) return;
  const auto [it, added] = entries_.try_emplace(key);
  if (!added) {
    g_object_unref(it->second.layout);
    uses_.erase(it->second.use);
  }
  it->second.layout = static_cast<PangoLayout*>(g_object_ref(layout));
  it->second.widthSet = widthSet;
  uses_.push_front(&it->first);
  it->second.use = uses_.begin();
  while (entries_.size() > capacity_) {
    const KeptLayoutKey* oldest = uses_.back();
    uses_.pop_back();
    const auto gone = entries_.find(*oldest);
    g_object_unref(gone->second.layout);
    entries_.erase(gone);
  }
}

}  // namespace platform
