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
  // The project's bound on what the kept layouts hold, beside their count.
  // A label or a list's cell holds about 1.2 KiB, so the 512 texts the
  // count allows fit in a third of it; a text of 256 characters wrapped
  // into a box a few words wide holds 26 KiB (45 lines), and 512 of those
  // held 13 MiB under the count alone.
  static constexpr std::size_t kByteBudget = std::size_t{2} << 20;

  explicit KeptLayouts(std::size_t capacity, std::size_t byteBudget = kByteBudget)
      : capacity_(capacity), byteBudget_(byteBudget) {}
  ~KeptLayouts();
  KeptLayouts(const KeptLayouts&) = delete;
  KeptLayouts& operator=(const KeptLayouts&) = delete;

  struct Found {
    PangoLayout* layout = nullptr;  // a reference of the caller's own; null: none kept
    bool widthSet = false;          // as the layout was built
  };
  Found Find(const KeptLayoutKey& key);
  // Keeps a reference of its own to `layout`, which must not change after,
  // and tells whether it did. A key that does not equal itself (a size or a
  // spacing that is no number) would never be found again, and a layout
  // that holds more than the whole budget would push out everything else:
  // neither is kept.
  bool Keep(const KeptLayoutKey& key, PangoLayout* layout, bool widthSet);
  void Clear();

  std::size_t Capacity() const { return capacity_; }
  std::size_t Count() const { return uses_.size(); }
  std::size_t Bytes() const { return bytes_; }

 private:
  struct Entry {
    KeptLayoutKey key;
    PangoLayout* layout = nullptr;
    bool widthSet = false;
    std::size_t bytes = 0;
  };
  using Use = std::list<Entry>::iterator;
  // The index refers to the keys inside the entries. An entry is looked up
  // for its eviction by its own key's address, so the eviction finds it
  // whatever the key's values compare as.
  struct KeyRef {
    const KeptLayoutKey* key;
  };
  struct KeyRefHash {
    std::size_t operator()(const KeyRef& ref) const noexcept { return KeptLayoutKeyHash()(*ref.key); }
  };
  struct KeyRefEqual {
    bool operator()(const KeyRef& a, const KeyRef& b) const { return a.key == b.key || *a.key == *b.key; }
  };
  void Drop(Use use);

  std::size_t capacity_;
  std::size_t byteBudget_;
  std::size_t bytes_ = 0;
  std::list<Entry> uses_;  // most recent first
  std::unordered_map<KeyRef, Use, KeyRefHash, KeyRefEqual> index_;
};

// What a laid-out text holds in memory, estimated (see the definition).
std::size_t EstimateLayoutBytes(PangoLayout* layout);

}  // namespace platform
