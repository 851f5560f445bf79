// Column widths of the grid and the tree from skins: the input is a
// "gridctrl" or "treectrl" element with its "column" children, loaded as
// the dialog builder loads it; the control is then laid out at a few sizes
// and a module's width changes are replayed from the input's own widths.
// Every column edge stays within the control coordinate bound.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dui/advanced/grid_ctrl.h"
#include "dui/advanced/tree_ctrl.h"
#include "dui/core/control_base.h"
#include "dui/core/control_position.h"
#include "dui/core/dui_xml.h"
#include "fuzz/support/dui_support.h"
#include "fuzz/support/fuzz_support.h"

namespace {

const CRect kSizes[] = {CRect(0, 0, 0, 0), CRect(10, 20, 1290, 820), CRect(-5, -5, 5, 5)};

void CheckEdges(const CRect& rect) {
  FUZZ_CHECK(std::abs(rect.left) <= kDuiMaxCoordinate && std::abs(rect.right) <= kDuiMaxCoordinate);
}

void Grid(CControlBase& parent, const DuiXmlNode& element) {
  auto* grid = new CDuiGridCtrl(nullptr, &parent);
  parent.AddControl(grid);
  grid->Load(element);
  for (const CRect& size : kSizes) {
    grid->SetRect(size);
    grid->GetTotalColumnWidth();
    for (int i = 0; i < grid->GetColumnCount(); ++i) {
      CheckEdges(grid->GetColumnInfo(i)->rect);
      grid->GetColumnEffectiveWidth(i);
    }
  }
  for (int i = 0; i + 1 < grid->GetColumnCount(); ++i)
    grid->SetColumnWidth(i, grid->GetColumnInfo(i + 1)->width, grid->GetColumnInfo(i)->width);
  for (int i = 0; i < grid->GetColumnCount(); ++i) CheckEdges(grid->GetColumnInfo(i)->rect);
}

void Tree(CControlBase& parent, const DuiXmlNode& element) {
  auto* tree = new CDuiTreeCtrl(nullptr, &parent);
  parent.AddControl(tree);
  tree->Load(element);
  for (const CRect& size : kSizes) {
    tree->SetRect(size);
    tree->GetTotalColumnWidth();
    for (int i = 0; i < tree->GetColumnCount(); ++i) CheckEdges(tree->GetColumn(i)->rect);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Dui();  // titles and images are looked up in its tables
  DuiXmlDocument document;
  if (!document.LoadBuffer(data, size)) return 0;
  CControlBase parent(nullptr, nullptr);
  parent.SetRect(CRect(0, 0, 300, 200));
  if (DuiXmlNode grid = document.Child(u"gridctrl"); grid.IsValid()) Grid(parent, grid);
  if (DuiXmlNode tree = document.Child(u"treectrl"); tree.IsValid()) Tree(parent, tree);
  return 0;
}
