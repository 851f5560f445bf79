// The grid's cell record (GridCell) and its title (GridCellTitle).
//
// A table of a million rows of short numbers is the case the cell is sized
// for: such a cell holds its title in place (no heap block of its own), the
// grid's notes on that title, a colour and three flags. Everything most
// cells leave unset (the second line, the link and its action, the image,
// the underline, the hosted controls) lives in one extra record that a cell
// allocates only when one of them is set, and gives back when all are unset
// again. The cell's rectangle is not stored: it is its column's rectangle
// across and its row's down (CDuiGridCtrl::GetCellRect).
//
// UI thread only.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "dui/core/dui_weak_ref.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/mfc/cstring.h"

class CControlBase;

// A cell's title: a text that reads as a CString. A title of up to
// kInlineUnits UTF-16 units is kept in the record itself; a longer one in
// one heap block of its units. It also keeps what the grid works out from
// the text, so that neither a sort nor a frame repeats that work for a
// title that did not change: the number the numeric sort reads from it and
// its width in the content font. Any new text forgets both.
class GridCellTitle {
 public:
  // What the numeric sort found in the text (see grid_sort.cpp).
  struct Number {
    double value = 0;     // the leading number of the text without noise
    bool numeric = true;  // only number characters besides the noise
    bool noisy = false;   // holds characters the sort leaves out
    // The layout of the text without noise when it is a plain number (a
    // sign, digits and a point; 0 for any other text): two plain texts
    // with equal values and layouts are the same text.
    std::uint16_t shape = 0;
  };

  // The longest title kept without a heap block.
  static constexpr int kInlineUnits = 7;

  GridCellTitle() = default;
  GridCellTitle(const CString& text) { Assign(text.View()); }
  GridCellTitle(LPCWSTR text) { Assign(text ? std::u16string_view(text) : std::u16string_view()); }
  GridCellTitle(const GridCellTitle& other) { Assign(other.View()); }
  GridCellTitle(GridCellTitle&& other) noexcept;
  GridCellTitle& operator=(GridCellTitle&& other) noexcept;
  GridCellTitle& operator=(const GridCellTitle& other) {
    if (this != &other) SetText(other.View());
    return *this;
  }
  ~GridCellTitle() { Release(); }
  GridCellTitle& operator=(const CString& text) { return SetText(text.View()); }
  GridCellTitle& operator=(LPCWSTR text) {
    return SetText(text ? std::u16string_view(text) : std::u16string_view());
  }

  // The text, read where it lies; valid until the title changes.
  std::u16string_view View() const {
    if (size_ != kOnHeap) return std::u16string_view(units_, size_);
    std::uint32_t length = 0;
    std::memcpy(&length, reinterpret_cast<const unsigned char*>(units_) + kHeapLength, sizeof length);
    return std::u16string_view(HeapUnits(), length);
  }
  CString Get() const { return CString(View()); }
  operator CString() const { return Get(); }
  bool IsEmpty() const { return size_ == 0; }
  int GetLength() const { return static_cast<int>(View().size()); }
  friend bool operator==(const GridCellTitle& a, const CString& b) { return a.View() == b.View(); }

  // The grid's notes on the text: the number (false until recorded) and
  // the width in the content font (-1 until recorded).
  bool GetNumber(Number& number) const {
    if (!(notes_ & kNumberKnown)) return false;
    number.value = number_;
    number.numeric = (notes_ & kNumeric) != 0;
    number.noisy = (notes_ & kNoisy) != 0;
    number.shape = shape_;
    return true;
  }
  void SetNumber(const Number& number) const {
    number_ = number.value;
    shape_ = number.shape;
    notes_ = static_cast<std::uint8_t>(kNumberKnown | (number.numeric ? kNumeric : 0) | (number.noisy ? kNoisy : 0));
  }
  int GetWidth() const { return width_; }
  void SetWidth(int width) const { width_ = width; }

 private:
  static constexpr std::uint8_t kNumberKnown = 1;
  static constexpr std::uint8_t kNumeric = 2;
  static constexpr std::uint8_t kNoisy = 4;
  // size_ of a title held in a heap block; where in units_ that block's
  // length lies (its address comes first).
  static constexpr std::uint8_t kOnHeap = 0xFF;
  static constexpr size_t kHeapLength = sizeof(char16_t*);

  GridCellTitle& SetText(std::u16string_view text);
  // Takes `text` into an empty (released) title.
  void Assign(std::u16string_view text);
  void Release();
  // Takes `other`'s text and notes; `other` is left empty.
  void Take(GridCellTitle& other);
  const char16_t* HeapUnits() const {
    const char16_t* block = nullptr;
    std::memcpy(&block, units_, sizeof block);
    return block;
  }

  // In place: the units in units_ and their count in size_. In a heap
  // block (size_ kOnHeap): units_ holds the block's address and length.
  char16_t units_[kInlineUnits] = {};
  std::uint8_t size_ = 0;
  mutable std::uint8_t notes_ = 0;
  mutable std::uint16_t shape_ = 0;
  mutable int width_ = -1;
  mutable double number_ = 0;
};
static_assert(sizeof(char16_t*) + sizeof(std::uint32_t) <= sizeof(char16_t) * GridCellTitle::kInlineUnits,
              "a heap title's address and length fit where its units would be");

// A grid cell. title, textColor and the three flags are plain fields; the
// rest are read and set through the accessors below (unset reads give the
// defaults: empty texts, image index -1, no image, size 0, underline 0, no
// controls).
struct GridCell {
  GridCell();
  GridCell(GridCell&&) noexcept;
  GridCell& operator=(GridCell&&) noexcept;
  ~GridCell();

  GridCellTitle title;           // first line and sort key
  Gdiplus::ARGB textColor = 0;   // 0: none
  bool titleCut : 1 = false;     // set by drawing
  bool contentCut : 1 = false;   // set by drawing
  bool useTitleFont : 1 = false;

  // The second line: when not empty (and there is no link) the title takes
  // the upper half of the row and this the lower half.
  const CString& GetContent() const;
  void SetContent(const CString& content);
  // Shown instead of the title.
  const CString& GetLink() const;
  void SetLink(const CString& link);
  // Queued when the cell is clicked.
  const CString& GetLinkAction() const;
  void SetLinkAction(const CString& action);
  // A frame of the control's image strip (-1 none), or the cell's own
  // picture, and the size drawn.
  int GetImageIndex() const;
  Gdiplus::Image* GetImage() const;
  int GetImageWidth() const;
  int GetImageHeight() const;
  void SetImage(int imageIndex, std::unique_ptr<Gdiplus::Image> image, int width, int height);
  // 1: drawn with the underlined content font.
  int GetUnderline() const;
  void SetUnderline(int underline);
  // Child controls hosted in the cell; the grid owns them as its children.
  std::span<const DuiWeakRef<CControlBase>> GetControls() const;
  void AddControl(CControlBase* control);

  // The grid's note of the second line's width in the content font: -1
  // until recorded for this text (an empty text is 0 wide).
  int GetContentWidth() const;
  void SetContentWidth(int width) const;

 private:
  struct Extra;
  Extra& MakeExtra();
  // Gives the extra record back once nothing in it is set.
  void DropExtraIfUnset();
  std::unique_ptr<Extra> extra_;
};
