// Laid-out texts kept for their next drawing. A page's labels and a list's
// cells are drawn again at every repaint with the same font and text, and
// laying a short text out (itemising, shaping, breaking lines) costs
// several times drawing it. A layout is kept under everything it is built
// from, so no text is ever drawn with a layout made for another; the least
// recently used goes first. Not thread-safe: the text lock guards it.
#pragma once

#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/gdi/text_layout.h"

typedef struct _PangoLayout PangoLayout;

namespace platform {

struct KeptLayoutKey {
  std::u16string text;
  FontSpec font;
  // The options a layout is built from; the box's size only where the text
  // is wrapped or cut to it (elsewhere it only places the finished layout).
  double width = -1;
  double height = -1;
  double letterSpacing = 0;
  int tabChars = 0;
  bool wrap = false;
  bool wrapLongWords = false;
  bool singleLine = false;
  bool expandTabs = false;
  bool measureTrailingSpaces = false;
  TextHAlign align = TextHAlign::Left;
  TextEllipsis ellipsis = TextEllipsis::None;
  TextPrefix prefix = TextPrefix::None;

  KeptLayoutKey(const FontSpec& font, std::u16string_view text, const TextLayoutOptions& options);
  bool operator==(const KeptLayoutKey&) const = default;
};

struct KeptLayoutKeyHash {
  std::size_t operator()(const KeptLayoutKey& key) const noexcept;
};

class KeptLayouts {
 public:
  // Longer texts (an edit's contents, a message) are seldom drawn twice
  // alike and would hold much memory: they are not kept.
  static constexpr std::size_t kLongestText = 256;

  explicit KeptLayouts(std::size_t capacity) : capacity_(capacity) {}
  ~KeptLayouts();
  KeptLayouts(const KeptLayouts&) = delete;
  KeptLayouts& operator=(const KeptLayouts&) = delete;

  struct Found {
    PangoLayout* layout = nullptr;  // a reference of the caller's own; null: none kept
    bool widthSet = false;          // as the layout was built
  };
  Found Find(const KeptLayoutKey& key);
  // Keeps a reference of its own to `layout`, which must not change after.
  void Keep(const KeptLayoutKey& key, PangoLayout* layout, bool widthSet);

 private:
  struct Entry {
    PangoLayout* layout = nullptr;
    bool widthSet = false;
    std::list<const KeptLayoutKey*>::iterator use;
  };
  std::size_t capacity_;
  std::unordered_map<KeptLayoutKey, Entry, KeptLayoutKeyHash> entries_;
  std::list<const KeptLayoutKey*> uses_;  // most recent first
};

}  // namespace platform
