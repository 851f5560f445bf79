// Shared pieces of the grid's tests: a dialog holding one grid from XML,
// row and item element builders, and points inside rows, cells and the
// header in the dialog's client coordinates.
#pragma once

#include <string>

#include "dui/advanced/grid_ctrl.h"
#include "tests/dui/advanced/advanced_support.h"

namespace gridtest {

using namespace advtest;

// `count` rows of `items` items each: item j of row i has the title
// "r<i>c<j>".
inline std::string Rows(int count, int items, const std::string& rowAttributes = "") {
  std::string xml;
  for (int i = 0; i < count; ++i) {
    xml += "<row id=\"" + std::to_string(i) + "\" " + rowAttributes + ">";
    for (int j = 0; j < items; ++j)
      xml += "<item title=\"r" + std::to_string(i) + "c" + std::to_string(j) + "\"/>";
    xml += "</row>";
  }
  return xml;
}

inline std::string Columns(int count, int width) {
  std::string xml;
  for (int j = 0; j < count; ++j)
    xml += "<column title=\"C" + std::to_string(j) + "\" width=\"" + std::to_string(width) + "\"/>";
  return xml;
}

// A 500 x 400 dialog with one grid named "grid" (id 10) at (10, 10), 400 x
// 300 unless `pos` says otherwise.
class GridFixture : public ::testing::Test {
 protected:
  explicit GridFixture(const std::string& resources = "") : env_(resources) {}

  CDuiGridCtrl* Build(const std::string& attributes, const std::string& children,
                      const std::string& pos = "10,10,410,310") {
    grid_ = nullptr;
    dialog_.reset();
    t::PumpUntilIdle();
    dialog_ = MakeBodyDialog("<gridctrl name=\"grid\" id=\"10\" pos=\"" + pos + "\" " + attributes + ">" + children +
                                 "</gridctrl>",
                             500, 400);
    grid_ = ControlAs<CDuiGridCtrl>(*dialog_, u"grid");
    EXPECT_NE(grid_, nullptr);
    RepaintAll(*dialog_);
    return grid_;
  }

  // The middle of cell (row, column) as the grid shows it now.
  CPoint CellPoint(int row, int column) const {
    const GridCell* cell = grid_->GetSubItem(row, column);
    EXPECT_NE(cell, nullptr) << row << "," << column;
    if (!cell) return CPoint();
    const CRect rc = grid_->GetRect();
    const CRect place = grid_->GetCellRect(row, column);
    const int pageShift = grid_->IsPaging() ? (grid_->GetCurrentPage() - 1) * 10 * grid_->GetRowHeight() : 0;
    return CPoint(rc.left + (place.left + place.right) / 2 - grid_->GetScrollX(),
                  rc.top + grid_->GetHeaderHeight() + (place.top + place.bottom) / 2 - grid_->GetScrollY() - pageShift);
  }
  // The middle of the title of column `column`.
  CPoint TitlePoint(int column) const {
    const GridColumn* info = grid_->GetColumnInfo(column);
    const CRect rc = grid_->GetRect();
    return CPoint(rc.left + (info->rect.left + info->rect.right) / 2, rc.top + grid_->GetHeaderHeight() / 2);
  }
  // The middle of the check box of row `row` (drawn at least once).
  CPoint CheckPoint(int row) {
    const GridRow* info = grid_->GetRowInfo(row);
    const CRect rc = grid_->GetRect();
    return CPoint(rc.left + info->checkRect.CenterPoint().x,
                  rc.top + grid_->GetHeaderHeight() + info->checkRect.CenterPoint().y - grid_->GetScrollY());
  }

  void Move(CPoint point) {
    t::MouseMove(dialog_->m_hWnd, point);
    t::PumpUntilIdle();
  }
  void Press(CPoint point, platform::MouseButton button = platform::MouseButton::Left) {
    t::MouseDown(dialog_->m_hWnd, point, button);
    t::PumpUntilIdle();
  }
  void Release(CPoint point, platform::MouseButton button = platform::MouseButton::Left) {
    t::MouseUp(dialog_->m_hWnd, point, button);
    t::PumpUntilIdle();
  }
  // A click of its own: never the second half of a double-click.
  void Click(CPoint point) {
    t::AdvanceTime(1000);
    Move(point);
    Press(point);
    Release(point);
  }

  // The messages the grid's handler heard, in order.
  static std::vector<Message> GridMessages() {
    std::vector<Message> out;
    for (const Message& m : Messages())
      if (m.name == u"grid") out.push_back(m);
    return out;
  }

  AdvancedEnvironment env_;
  std::unique_ptr<CDlgBase> dialog_;
  CDuiGridCtrl* grid_ = nullptr;
};

}  // namespace gridtest
