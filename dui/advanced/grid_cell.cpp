// The grid cell's title storage and its extra record.
#include "dui/advanced/grid_cell.h"

#include <algorithm>
#include <cstring>

#include "dui/core/control_base.h"

// ---- title -----------------------------------------------------------------------------------------------

void GridCellTitle::Assign(std::u16string_view text) {
  // The old text isn't freed here, so the title must already be released. Seven units still fit in
  // place; an eighth sends the text to the heap.
  if (text.size() <= static_cast<size_t>(kInlineUnits)) {
    std::copy(text.begin(), text.end(), units_);
    size_ = static_cast<std::uint8_t>(text.size());
    return;
  }
  const auto length = static_cast<std::uint32_t>(text.size());
  char16_t* block = new char16_t[length];
  std::copy(text.begin(), text.end(), block);
  // units_ is only aligned for char16_t, so the address and length go in and out by memcpy. With
  // 8-byte pointers they take bytes 0 to 11 of the 14.
  std::memcpy(units_, &block, sizeof block);
  std::memcpy(reinterpret_cast<unsigned char*>(units_) + kHeapLength, &length, sizeof length);
  size_ = kOnHeap;
}

void GridCellTitle::Release() {
  if (size_ == kOnHeap) delete[] HeapUnits();
  // With the size at 0 a second Release does nothing, and Assign may follow.
  size_ = 0;
}

GridCellTitle::GridCellTitle(GridCellTitle&& other) noexcept { Take(other); }

GridCellTitle& GridCellTitle::operator=(GridCellTitle&& other) noexcept {
  // Moving a title onto itself would free its block and then take the dangling address.
  if (this != &other) {
    Release();
    Take(other);
  }
  return *this;
}

void GridCellTitle::Take(GridCellTitle& other) {
  // Copying the whole array serves both forms: it carries either the units or the block's address
  // and length.
  std::copy(std::begin(other.units_), std::end(other.units_), units_);
  size_ = other.size_;
  notes_ = other.notes_;
  shape_ = other.shape_;
  width_ = other.width_;
  number_ = other.number_;
  // The block, if any, is this title's now.
  other.size_ = 0;
  // The number and shape may stay behind, since GetNumber reads them only when the notes say they
  // are known.
  other.notes_ = 0;
  other.width_ = -1;
}

GridCellTitle& GridCellTitle::SetText(std::u16string_view text) {
  // The old block goes before `text` is read, so `text` must not view this title's own units.
  Release();
  Assign(text);
  notes_ = 0;
  width_ = -1;
  return *this;
}

// ---- cell --------------------------------------------------------------------------------------------------

struct GridCell::Extra {
  CString content;
  CString link;
  CString linkAction;
  std::unique_ptr<Gdiplus::Image> image;
  std::vector<DuiWeakRef<CControlBase>> controls;
  int imageIndex = -1;
  int imageWidth = 0;
  int imageHeight = 0;
  int underline = 0;
  mutable int contentWidth = -1;

  // A field added to the record has to be tested here too, or a setter may drop the record while
  // that field is set. contentWidth is left out: it is only a note on the content and must not
  // keep the record alive.
  bool Unset() const {
    return content.IsEmpty() && link.IsEmpty() && linkAction.IsEmpty() && !image && controls.empty() &&
           imageIndex == -1 && imageWidth == 0 && imageHeight == 0 && underline == 0;
  }
};

namespace {

const CString& NoText() {
  static const CString empty;
  return empty;
}

}  // namespace

// These four are defined here because destroying the unique_ptr needs the complete Extra.
GridCell::GridCell() = default;
GridCell::GridCell(GridCell&&) noexcept = default;
GridCell& GridCell::operator=(GridCell&&) noexcept = default;
GridCell::~GridCell() = default;

GridCell::Extra& GridCell::MakeExtra() {
  if (!extra_) extra_ = std::make_unique<Extra>();
  return *extra_;
}

void GridCell::DropExtraIfUnset() {
  if (extra_ && extra_->Unset()) extra_.reset();
}

const CString& GridCell::GetContent() const { return extra_ ? extra_->content : NoText(); }

void GridCell::SetContent(const CString& content) {
  // Clearing what was never set must not allocate a record.
  if (!extra_ && content.IsEmpty()) return;
  Extra& extra = MakeExtra();
  // Compared before the text is overwritten: setting the same text again keeps its measured width.
  if (extra.content != content) extra.contentWidth = -1;
  extra.content = content;
  // This may free the record, and with it anything `extra` or an earlier getter's reference points
  // to.
  DropExtraIfUnset();
}

const CString& GridCell::GetLink() const { return extra_ ? extra_->link : NoText(); }

void GridCell::SetLink(const CString& link) {
  if (!extra_ && link.IsEmpty()) return;
  MakeExtra().link = link;
  DropExtraIfUnset();
}

const CString& GridCell::GetLinkAction() const { return extra_ ? extra_->linkAction : NoText(); }

void GridCell::SetLinkAction(const CString& action) {
  if (!extra_ && action.IsEmpty()) return;
  MakeExtra().linkAction = action;
  DropExtraIfUnset();
}

int GridCell::GetImageIndex() const { return extra_ ? extra_->imageIndex : -1; }
Gdiplus::Image* GridCell::GetImage() const { return extra_ ? extra_->image.get() : nullptr; }
int GridCell::GetImageWidth() const { return extra_ ? extra_->imageWidth : 0; }
int GridCell::GetImageHeight() const { return extra_ ? extra_->imageHeight : 0; }

// All four values are replaced together, so a default passed for one clears it.
void GridCell::SetImage(int imageIndex, std::unique_ptr<Gdiplus::Image> image, int width, int height) {
  if (!extra_ && imageIndex == -1 && !image && width == 0 && height == 0) return;
  Extra& extra = MakeExtra();
  extra.imageIndex = imageIndex;
  extra.image = std::move(image);
  extra.imageWidth = width;
  extra.imageHeight = height;
  DropExtraIfUnset();
}

int GridCell::GetUnderline() const { return extra_ ? extra_->underline : 0; }

void GridCell::SetUnderline(int underline) {
  if (!extra_ && underline == 0) return;
  MakeExtra().underline = underline;
  DropExtraIfUnset();
}

std::span<const DuiWeakRef<CControlBase>> GridCell::GetControls() const {
  if (!extra_) return {};
  // The span views the vector itself, so a later AddControl can invalidate it.
  return extra_->controls;
}

void GridCell::AddControl(CControlBase* control) { MakeExtra().controls.emplace_back(control); }

// Without a record the second line is empty, hence 0 wide and not -1.
int GridCell::GetContentWidth() const { return extra_ ? extra_->contentWidth : 0; }

void GridCell::SetContentWidth(int width) const {
  if (extra_) extra_->contentWidth = width;
}
