// Sorting the grid by a title click and from code: the three-way cycle with
// its sort marks read back in pixels and the default-order call, the
// numeric test, the partition order of equal keys, the module's compare
// routine, excluded columns and columns with hosted controls; and cell
// links, whose actions run as queued tasks only when the filter lets them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>

#include "dui/core/dui_handler.h"
#include "tests/dui/advanced/grid_support.h"

using namespace gridtest;

namespace {

// Row ids in display order, joined.
std::string Order(CDuiGridCtrl& grid) {
  std::string ids;
  for (int r = 0; r < grid.GetRowCount(); ++r) {
    if (r) ids += ",";
    ids += dlgtest::Narrow(grid.GetRowInfo(r)->id);
  }
  return ids;
}

// Rows with the given ids and titles in column 0 (column 1 "x").
std::string TitledRows(const std::vector<std::pair<std::string, std::string>>& rows) {
  std::string xml;
  for (const auto& [id, title] : rows)
    xml += "<row id=\"" + id + "\"><item title=\"" + title + "\"/><item title=\"x\"/></row>";
  return xml;
}

class NameRecorder : public CDuiHandler {
 public:
  LRESULT OnDuiMessage(UINT, const CString& name, UINT, WPARAM, LPARAM) override {
    names.push_back(name);
    return 0;
  }
  std::vector<CString> names;
};

class GridSort : public GridFixture {
 protected:
  GridSort()
      : GridFixture("<res type=\"xml\" name=\"dlg_news\" file=\"xml\\dlg_news.xml\"/>") {}
};

TEST_F(GridSort, FourClicksSortUpDownDefaultAndUpWithTheirMarks) {
  const COLORREF frames[8] = {RGB(200, 0, 0), RGB(200, 0, 1), RGB(200, 0, 2), RGB(200, 0, 3),
                              RGB(0, 200, 0), RGB(200, 0, 5), RGB(200, 0, 6), RGB(200, 0, 7)};
  WriteStrip(env_.Folder(), "sort.png", 10, 10, std::vector<COLORREF>(std::begin(frames), std::end(frames)));
  Build("header-height=\"30\" row-height=\"30\" sort-click=\"1\" img-header-sort=\"sort.png\"",
        Columns(2, 100) + TitledRows({{"b", "beta"}, {"a", "alpha"}, {"c", "gamma"}}));
  // The mark's middle: right-aligned in column 0, centred plus one.
  const CPoint mark(grid_->GetRect().left + 100 - 5, grid_->GetRect().top + (30 - 10) / 2 + 1 + 5);
  struct Step {
    int state;
    std::string order;
    bool askedForDefault;
    COLORREF markColor;  // 0: none of the strip's colours
  } steps[] = {
      {1, "a,b,c", false, frames[4]},
      {0, "c,b,a", false, frames[0]},
      {2, "c,b,a", true, 0},
      {1, "a,b,c", false, frames[4]},
  };
  for (const Step& s : steps) {
    Messages().clear();
    Click(TitlePoint(0));
    RepaintAll(*dialog_);
    EXPECT_EQ(grid_->GetSortColumn(), 0);
    EXPECT_EQ(grid_->GetSortState(), s.state);
    EXPECT_EQ(Order(*grid_), s.order) << s.state;
    // No handler on the grid's parent: every handler hears it.
    EXPECT_EQ(!MessagesOf(u"sort.default.data").empty(), s.askedForDefault) << s.state;
    const COLORREF shown = Capture(dialog_->m_hWnd).ColorAt(mark.x, mark.y);
    if (s.markColor) {
      EXPECT_EQ(shown, s.markColor) << s.state;
    } else {
      for (const COLORREF frame : frames) EXPECT_NE(shown, frame) << s.state;
    }
  }
}

TEST_F(GridSort, TheDefaultOrderGoesToTheParentsHandlerWhenItHasOne) {
  Build("header-height=\"30\" sort-click=\"1\"", Columns(2, 100) + Rows(3, 2));
  NameRecorder parentHandler;
  dialog_->SetDuiHandler(&parentHandler);
  Messages().clear();
  EXPECT_EQ(grid_->SortByColumn(1, 2), 1);
  EXPECT_EQ(parentHandler.names, std::vector<CString>{u"sort.default.data"});
  EXPECT_TRUE(MessagesOf(u"sort.default.data").empty());
  dialog_->SetDuiHandler(nullptr);
}

TEST_F(GridSort, NumericColumnsSortByTheirNumbers) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> rows;
    std::string ascending;
  } cases[] = {
      {"a thousands comma and a percent sign", {{"a", "1,200"}, {"b", "35%"}, {"c", "200"}}, "b,c,a"},
      {"signs, decimals, times and an empty title",
       {{"a", "-5"}, {"b", "7.5"}, {"c", ""}, {"d", "10:30"}, {"e", "+3"}},
       "a,c,e,b,d"},
      {"one word makes it text", {{"a", "1,200"}, {"b", "35%"}, {"c", "n/a"}}, "a,b,c"},
      {"texts compare case and all", {{"a", "b"}, {"b", "B"}, {"c", "a"}}, "b,c,a"},
  };
  for (const Case& c : cases) {
    Build("header-height=\"30\"", Columns(2, 100) + TitledRows(c.rows));
    EXPECT_EQ(grid_->SortByColumn(0, 1), 1);
    EXPECT_EQ(Order(*grid_), c.ascending) << c.what;
  }
}

TEST_F(GridSort, EqualKeysAreNeverSwappedWithEachOther) {
  // The partition's own order: an always-swapping sort, or a stable one,
  // would give another.
  Build("header-height=\"30\"",
        Columns(2, 100) + TitledRows({{"0", "b"}, {"1", "a"}, {"2", "b"}, {"3", "a"}, {"4", "b"}}));
  grid_->SortByColumn(0, 1);
  EXPECT_EQ(Order(*grid_), "3,1,0,2,4");
}

TEST_F(GridSort, EqualNumbersStayWhereThePartitionLeavesThem) {
  // Equal stripped texts ("2" and "2%", "1,0" and "10") are never swapped;
  // equal numbers written differently ("1", "1.0", "1.00", "02") are.
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"0", "2"}, {"1", "1.0"}, {"2", "2"},    {"3", "1"},    {"4", "1,0"}, {"5", "1.0"},
      {"6", "2%"}, {"7", "1"},  {"8", "02"},   {"9", "1.00"}, {"10", "2"},  {"11", "1"}};
  Build("header-height=\"30\"", Columns(2, 100) + TitledRows(rows));
  grid_->SortByColumn(0, 1);
  EXPECT_EQ(Order(*grid_), "7,5,11,9,1,3,6,0,8,2,10,4");
  Build("header-height=\"30\"", Columns(2, 100) + TitledRows(rows));
  grid_->SortByColumn(0, 0);
  EXPECT_EQ(Order(*grid_), "4,6,8,10,2,0,11,9,3,1,7,5");
}

// The grid's partition sort written out over whole rows, as the numeric
// sort is defined: key = the number of the title without ",", "/", ":",
// line feed and "%"; keys with equal stripped texts are never swapped.
std::vector<std::string> ReferenceNumberSort(std::vector<std::pair<std::string, std::string>> rows, bool ascending) {
  auto stripped = [](const std::string& title) {
    std::string out;
    for (const char c : title)
      if (c != ',' && c != '/' && c != ':' && c != '\n' && c != '%') out += c;
    return out;
  };
  auto number = [&](const std::string& title) { return std::strtod(stripped(title).c_str(), nullptr); };
  auto before = [&](const std::string& a, const std::string& b) {
    return ascending ? number(a) < number(b) : number(b) < number(a);
  };
  std::function<void(int, int)> sort = [&](int lo, int hi) {
    const std::string pivot = rows[static_cast<size_t>((lo + hi) / 2)].second;
    int i = lo;
    int j = hi;
    while (i <= j) {
      while (i < hi && before(rows[static_cast<size_t>(i)].second, pivot)) ++i;
      while (j > lo && before(pivot, rows[static_cast<size_t>(j)].second)) --j;
      if (i <= j) {
        if (stripped(rows[static_cast<size_t>(i)].second) != stripped(rows[static_cast<size_t>(j)].second))
          std::swap(rows[static_cast<size_t>(i)], rows[static_cast<size_t>(j)]);
        ++i;
        --j;
      }
    }
    if (lo < j) sort(lo, j);
    if (i < hi) sort(i, hi);
  };
  if (rows.size() > 1) sort(0, static_cast<int>(rows.size()) - 1);
  std::vector<std::string> ids;
  for (const auto& row : rows) ids.push_back(row.first);
  return ids;
}

std::vector<std::string> Ids(CDuiGridCtrl& grid) {
  std::vector<std::string> ids;
  for (int r = 0; r < grid.GetRowCount(); ++r) ids.push_back(dlgtest::Narrow(grid.GetRowInfo(r)->id));
  return ids;
}

TEST_F(GridSort, ManyEqualNumbersWrittenInManyWaysSortAsThePartitionDoes) {
  // The sort tells equal texts from equal numbers written otherwise without
  // reading the texts where it can: every way of writing a number must
  // still end where the partition over whole rows puts it, sort after sort.
  const std::vector<std::string> titles = {
      "1.5", "1.50", "01.5", "+1.5", "1,5", "15", "1.5%", "-1.5", "-01.50", "2", "2.0", "02", "2:00", "200%",
      "", ".", "-", "0", "-0", "+0", "0.0", "1234567890.12345", "1234567890.123456", "12345678901234567",
      "12345678901234568", " 2", "2 ", "1.5.0", "1-5", "30", "1 5",
      // Plain numbers of up to 15 digits that differ only far right: each
      // must read as the C library reads it.
      "0.1", "0.10000000000001", "0.09999999999999", "123456.789012345", "123,456.789012344",
      "-999999999999999", "999999999999999", ".000000000000001", "0.000000000000001", "-1,085.00", "+60.00"};
  for (const unsigned seed : {1u, 2u, 3u}) {
    std::mt19937 random(seed);
    std::vector<std::pair<std::string, std::string>> rows;
    for (int i = 0; i < 80; ++i)
      rows.push_back({std::to_string(i), titles[random() % titles.size()]});
    Build("header-height=\"30\"", Columns(2, 100) + TitledRows(rows));
    std::vector<std::pair<std::string, std::string>> shown = rows;
    for (const int state : {1, 0, 1, 1, 0}) {
      const std::vector<std::string> expected = ReferenceNumberSort(shown, state == 1);
      grid_->SortByColumn(0, state);
      ASSERT_EQ(Ids(*grid_), expected) << "seed " << seed << " state " << state;
      std::vector<std::pair<std::string, std::string>> next;
      for (const std::string& id : expected)
        next.push_back(*std::find_if(shown.begin(), shown.end(), [&](const auto& row) { return row.first == id; }));
      shown = next;
    }
  }
}

TEST_F(GridSort, ATitleChangedAfterASortSortsByItsNewNumber) {
  struct Case {
    const char* what;
    std::function<void(CDuiGridCtrl&)> change;
    std::string ascending;
  } cases[] = {
      {"assigned through the cell", [](CDuiGridCtrl& grid) { grid.GetSubItem(0, 0)->title = CString(u"100"); },
       "b,c,a"},
      {"set with SetSubItem", [](CDuiGridCtrl& grid) { grid.SetSubItem(0, 0, u"100"); }, "b,c,a"},
      {"a word makes the column text", [](CDuiGridCtrl& grid) { grid.GetSubItem(0, 0)->title = u"x"; }, "b,c,a"},
      {"a title copied from another",
       [](CDuiGridCtrl& grid) { grid.GetSubItem(0, 0)->title = grid.GetSubItem(2, 0)->title; }, "b,a,c"},
  };
  for (const Case& c : cases) {
    Build("header-height=\"30\"", Columns(2, 100) + TitledRows({{"a", "1"}, {"b", "5"}, {"c", "9"}}));
    grid_->SortByColumn(0, 1);
    ASSERT_EQ(Order(*grid_), "a,b,c") << c.what;
    c.change(*grid_);
    grid_->SortByColumn(0, 1);
    EXPECT_EQ(Order(*grid_), c.ascending) << c.what;
  }
}

TEST_F(GridSort, SortedRowsAndTheirCellsStandWhereTheirNewPlacesAre) {
  Build("header-height=\"30\" row-height=\"20\" scroll-width=\"10\"",
        Columns(3, 60) + TitledRows({{"a", "3"}, {"b", "1"}, {"c", "2"}}));
  for (const int state : {1, 0}) {
    grid_->SortByColumn(0, state);
    for (int r = 0; r < grid_->GetRowCount(); ++r) {
      const GridRow* row = grid_->GetRowInfo(r);
      EXPECT_EQ(row->rect, CRect(0, r * 20, 400 - 10, r * 20 + 20)) << state << " row " << r;
      for (int j = 0; j < static_cast<int>(row->cells.size()); ++j)
        EXPECT_EQ(grid_->GetCellRect(r, j), CRect(j * 60, r * 20, j * 60 + 60, r * 20 + 20))
            << state << " row " << r << " cell " << j;
    }
    // A click lands on the row now shown there.
    Messages().clear();
    Click(CellPoint(0, 1));
    Click(CellPoint(0, 1));
    EXPECT_EQ(dlgtest::Narrow(grid_->GetRowInfo(grid_->GetHoverRow())->id), state == 1 ? "b" : "a");
  }
}

int g_nullCells = 0;
int ByLength(const GridCell* a, const GridCell* b) {
  if (!a || !b) {
    ++g_nullCells;
    return 0;
  }
  return a->title.GetLength() - b->title.GetLength();
}

TEST_F(GridSort, TheModulesCompareRoutineTogglesUpAndDownAndNeverGetsNull) {
  Build("header-height=\"30\" row-height=\"30\" sort-click=\"1\"",
        Columns(2, 100) + TitledRows({{"a", "xxx"}, {"b", "x"}, {"c", "xx"}}) + "<row id=\"d\"/>");
  grid_->SetSortCompare(&ByLength);
  g_nullCells = 0;
  const struct {
    int state;
    std::string order;
  } steps[] = {{1, "d,b,c,a"}, {0, "a,c,b,d"}, {1, "d,b,c,a"}};
  for (const auto& s : steps) {
    Click(TitlePoint(0));
    EXPECT_EQ(grid_->GetSortState(), s.state);
    EXPECT_EQ(Order(*grid_), s.order) << s.state;
  }
  EXPECT_EQ(g_nullCells, 0) << "a row without the cell passes an empty one";
}

TEST_F(GridSort, ExcludedColumnsAndColumnsWithHostedControlsDoNotSort) {
  const std::string rows = "<row id=\"b\"><item title=\"2\"><text name=\"t1\" title=\"t\"/></item><item title=\"2\"/></row>"
                           "<row id=\"a\"><item title=\"1\"/><item title=\"1\"/></row>";
  struct Case {
    const char* what;
    std::string columns;
    std::vector<int> excluded;
    int column;
    std::string order;
  } cases[] = {
      {"a column hosting a control", Columns(2, 100), {}, 0, "b,a"},
      {"unless it allows it", "<column title=\"A\" width=\"100\" controlSort=\"1\"/><column title=\"B\" width=\"100\"/>",
       {}, 0, "a,b"},
      {"an excluded column", Columns(2, 100), {1}, 1, "b,a"},
      {"another column", Columns(2, 100), {}, 1, "a,b"},
  };
  for (const Case& c : cases) {
    Build("header-height=\"30\" row-height=\"30\" sort-click=\"1\"", c.columns + rows);
    grid_->SetNoSortColumns(c.excluded);
    Click(TitlePoint(c.column));
    EXPECT_EQ(Order(*grid_), c.order) << c.what;
  }
}

// "dlg:" opens its dialog modally: while it lives, a timer records the
// dialog once it shows and ends it, so that the modal loop returns.
class NewsCloser {
 public:
  NewsCloser() {
    Seen() = false;
    timer_ = ::SetTimer(nullptr, 0, 1, &Tick);
  }
  ~NewsCloser() { ::KillTimer(nullptr, timer_); }
  NewsCloser(const NewsCloser&) = delete;
  NewsCloser& operator=(const NewsCloser&) = delete;
  static bool& Seen() {
    static bool seen = false;
    return seen;
  }

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    DuiSystem* dui = DuiSystem::GetInstancePtr();
    for (int i = dui ? dui->GetDuiDialogCount() - 1 : -1; i >= 0; --i) {
      CDlgBase* box = dui->GetDuiDialogAt(i);
      if (!box || box->GetXmlFile().Find(u"dlg_news") < 0 || !box->IsInitialized() || !box->m_hWnd) continue;
      Seen() = true;
      box->EndDialog(IDCANCEL);
      return;
    }
  }
  UINT_PTR timer_ = 0;
};

TEST_F(GridSort, ADlgLinkOpensItsDialogThroughTheTaskAndARunLinkStartsNothing) {
  env_.Folder().Write("xml/dlg_news.xml",
                      "<?xml version=\"1.0\" encoding=\"utf-8\"?><dlg name=\"dlg_news\" width=\"200\" height=\"100\">"
                      "<base></base><body></body></dlg>");
  Build("header-height=\"30\" row-height=\"30\" down-row=\"1\"",
        Columns(2, 100) +
            "<row><item link=\"news\" linkaction=\"dlg:dlg_news\"/><item link=\"calc\" linkaction=\"run:calc.exe\"/></row>");
  env_.Dui().AddDuiDialog(dialog_.get());
  duitest::CapturedLog log(env_.Folder());
  NewsCloser closer;

  Messages().clear();
  Click(CellPoint(0, 1));
  EXPECT_EQ(GridMessages(), (std::vector<Message>{{u"grid", 1, 0, 1}, {u"grid", 2, 0, 1}}))
      << "the handler still hears the press";
  EXPECT_NE(log.Text().find("the link action \"run:calc.exe\" of row 0, link 1 is not run"), std::string::npos)
      << log.Text();
  // Whatever the worker had, it has handed back by now: nothing opened.
  for (int i = 0; i < 20; ++i) {
    t::PumpUntilIdle();
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
  EXPECT_FALSE(NewsCloser::Seen());

  Click(CellPoint(0, 0));
  // The task worker hands the action back to the UI thread in its own time.
  for (int i = 0; i < 500 && !NewsCloser::Seen(); ++i) {
    t::PumpUntilIdle();
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  EXPECT_TRUE(NewsCloser::Seen()) << "the dlg: link opened its dialog";
  env_.Dui().ForgetDialog(dialog_.get());
  t::PumpUntilIdle();
}

}  // namespace
