// The list's model on a real dialog: rows from XML with their images,
// colours, checks and links, the insertion rules, the row layout and the
// scroll range, and the answers of its attributes, bad values included.
#include "dui/advanced/list_ctrl.h"
#include "dui/advanced/tree_ctrl.h"

#include "dui/controls/dui_scroll.h"
#include "tests/dui/advanced/advanced_support.h"

namespace {

using namespace advtest;

constexpr char kResources[] =
    "<res type='str' name='APP_NAME' value='TradeShell'/>"
    "<res type='img' name='IDB_DOT' file='dot.png'/>"
    "<res type='font' name='big' font='Arial' size='20' bold='true'/>";

class ListModel : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteStrip(env_.Folder(), "strip.png", 16, 12, {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(9, 9, 9)});
    WriteStrip(env_.Folder(), "check.png", 10, 10,
               {RGB(1, 1, 1), RGB(2, 2, 2), RGB(3, 3, 3), RGB(4, 4, 4), RGB(5, 5, 5), RGB(6, 6, 6)});
    WriteStrip(env_.Folder(), "dot.png", 10, 8, {RGB(200, 0, 200)});
    dialog_ = MakeBodyDialog(
        "<listctrl name='list' pos='10,10,310,210' row-height='40' image='strip.png' img-count='4'"
        " img-check='check.png' font-title='big' crtext='FF102030'>"
        "<row id='r0' title='[APP_NAME] one' time='10:00' check='' image='2'/>"
        "<row id='r1' title='two' check='1' image='dot.png' right-img='skin:IDB_DOT' crtext='FF0000FF'"
        " crback='00FF00' link1='L1' linkaction1='dlg:dlg_x' link2='L2' linkaction2='link:https://a.example'/>"
        "<row id='r2' title='three' check='0' image='missing.png' right-img='skin:UNKNOWN'/>"
        "</listctrl>");
    list_ = ControlAs<CDuiListCtrl>(*dialog_, u"list");
    ASSERT_NE(list_, nullptr);
  }
  int Append(const CString& id, const CString& content = CString()) {
    return list_->InsertRow(-1, id, u"t", content, u"", -1, 0, u"", -1, u"", u"", u"", u"", u"", -1, 0);
  }
  std::vector<CString> Ids() {
    std::vector<CString> ids;
    for (int i = 0; i < list_->GetRowCount(); ++i) ids.push_back(list_->GetRow(i)->id);
    return ids;
  }

  AdvancedEnvironment env_{kResources};
  std::unique_ptr<CDlgBase> dialog_;
  CDuiListCtrl* list_ = nullptr;
};

TEST_F(ListModel, RowsFromXml) {
  ASSERT_EQ(list_->GetRowCount(), 3);
  EXPECT_TRUE(list_->MatchClassName(u"listctrl"));
  EXPECT_TRUE(list_->MatchClassName(u"div"));
  EXPECT_EQ(CString(list_->GetBaseClassName()), u"div");

  const ListRow& r0 = *list_->GetRow(0);
  EXPECT_EQ(r0.id, u"r0");
  EXPECT_EQ(r0.title, u"TradeShell one");  // string references expanded
  EXPECT_EQ(r0.time, u"10:00");
  EXPECT_EQ(r0.check, -1);                 // an empty "check": no box
  EXPECT_EQ(r0.imageIndex, 2);             // a strip frame, in the strip's frame size
  EXPECT_EQ(r0.image, nullptr);
  EXPECT_EQ(CSize(r0.imageWidth, r0.imageHeight), CSize(16, 12));
  EXPECT_FALSE(r0.hasTextColor);
  EXPECT_FALSE(r0.hasBackColor);
  EXPECT_EQ(r0.hoverLink, -1);

  const ListRow& r1 = *list_->GetRow(1);
  EXPECT_EQ(r1.check, 1);
  EXPECT_EQ(r1.imageIndex, -1);
  ASSERT_NE(r1.image, nullptr);  // a file
  EXPECT_EQ(CSize(r1.imageWidth, r1.imageHeight), CSize(10, 8));
  ASSERT_NE(r1.rightImage, nullptr);  // a skin naming a file
  EXPECT_EQ(CSize(r1.rightImageWidth, r1.rightImageHeight), CSize(10, 8));
  EXPECT_TRUE(r1.hasTextColor);
  EXPECT_EQ(r1.textColor, 0xFF0000FFu);
  EXPECT_TRUE(r1.hasBackColor);
  EXPECT_EQ(r1.backColor, 0xFF00FF00u);
  EXPECT_EQ(r1.link1, u"L1");
  EXPECT_EQ(r1.linkAction1, u"dlg:dlg_x");
  EXPECT_EQ(r1.link2, u"L2");
  EXPECT_EQ(r1.linkAction2, u"link:https://a.example");

  // A picture that does not load and a skin name that is not declared leave
  // the row without those images.
  const ListRow& r2 = *list_->GetRow(2);
  EXPECT_EQ(r2.check, 0);
  EXPECT_EQ(r2.image, nullptr);
  EXPECT_EQ(CSize(r2.imageWidth, r2.imageHeight), CSize(0, 0));
  EXPECT_EQ(r2.rightImage, nullptr);
  EXPECT_EQ(r2.rightImageIndex, -1);

  EXPECT_EQ(list_->GetTitleFontSize(), 20);
  EXPECT_EQ(list_->GetTitleFontStyle(), 1);
  EXPECT_EQ(list_->GetCheckFrameSize(), CSize(10, 10));  // six frames
  EXPECT_TRUE(list_->IsSingleLine());
}

TEST_F(ListModel, InsertionOrderAndLayout) {
  EXPECT_EQ(list_->InsertRow(1, u"a", u"t", u"", u"", -1, 0, u"", -1, u"", u"", u"", u"", u"", -1, 0), 1);
  EXPECT_EQ(Append(u"b"), 4);
  EXPECT_EQ(list_->InsertRow(99, u"c", u"t", u"", u"", -1, 0, u"", -1, u"", u"", u"", u"", u"", -1, 0), 5);
  EXPECT_EQ(list_->InsertRow(0, u"d", u"t", u"", u"", -1, 0, u"", -1, u"", u"", u"", u"", u"", -1, 0), 0);
  EXPECT_EQ(Ids(), (std::vector<CString>{u"d", u"r0", u"a", u"r1", u"r2", u"b", u"c"}));
  EXPECT_TRUE(list_->IsSingleLine());

  // Row i spans i x row height, as wide as the control less the scroll width.
  for (int i = 0; i < list_->GetRowCount(); ++i)
    EXPECT_EQ(list_->GetRow(i)->rect, CRect(0, i * 40, 300 - 8, (i + 1) * 40)) << i;
  CDuiScrollVertical* bar = list_->GetVScrollBar();
  EXPECT_TRUE(bar->GetVisible());  // 7 x 40 > 200
  EXPECT_EQ(bar->GetScrollMaxRange(), 280);
  EXPECT_EQ(bar->GetRect(), CRect(302, 10, 310, 210));

  // One row with content switches the list to two lines for good.
  Append(u"e", u"second line");
  EXPECT_FALSE(list_->IsSingleLine());
  Append(u"f");
  EXPECT_FALSE(list_->IsSingleLine());
}

TEST_F(ListModel, FewRowsHideTheBar) {
  EXPECT_FALSE(list_->GetVScrollBar()->GetVisible());  // 3 x 40 < 200
  EXPECT_EQ(list_->GetVScrollBar()->GetScrollMaxRange(), 120);
}

TEST_F(ListModel, AttributeAnswers) {
  const struct {
    const char16_t* name;
    const char16_t* value;
    BOOL loading;
    HRESULT result;
  } rows[] = {
      {u"img-check", u"check.png", TRUE, 1},
      {u"img-check", u"check.png", FALSE, 0},
      {u"img-sep", u"skin:IDB_DOT", TRUE, 1},
      {u"font-title", u"big", TRUE, 1},
      {u"font-title", u"big", FALSE, 0},
      {u"font-title", u"nope", TRUE, E_FAIL},
      {u"font-title", u"", TRUE, E_FAIL},
      {u"crtext", u"FF00FF00", FALSE, 1},
      {u"row-height", u"30", FALSE, 1},
      {u"down-row", u"1", FALSE, 1},
      {u"single-check", u"true", FALSE, 0},
      {u"scroll-width", u"8", FALSE, 0},  // the panel's
      {u"no-such-attribute", u"1", FALSE, E_FAIL},
  };
  for (const auto& row : rows)
    EXPECT_EQ(list_->SetAttribute(row.name, row.value, row.loading), row.result)
        << Narrow(row.name) << "=" << Narrow(row.value);
  EXPECT_EQ(list_->GetTitleFontSize(), 20);  // unknown names changed nothing
}

TEST_F(ListModel, SingleCheckValues) {
  const struct {
    const char16_t* value;
    BOOL on;
  } rows[] = {{u"true", TRUE}, {u"2", TRUE}, {u"0", FALSE}, {u"yes", FALSE}, {u"-1", FALSE}, {u"1", TRUE}};
  for (const auto& row : rows) {
    list_->SetAttribute(u"single-check", row.value, FALSE);
    EXPECT_EQ(list_->IsSingleCheck(), row.on) << Narrow(row.value);
  }
}

TEST_F(ListModel, ImagesThatDoNotLoad) {
  // A value that names nothing is refused and keeps the picture; one that
  // names a picture that does not load answers E_FAIL and leaves none (the
  // old one went first). "777" names a program resource ("PNG", then
  // "BMP"); none exists here. The list goes on working.
  const struct {
    const char16_t* value;
    bool kept;
  } rows[] = {{u"", true}, {u"skin:UNKNOWN", true}, {u"missing.png", false}, {u"777", false}};
  for (const auto& row : rows) {
    ASSERT_EQ(list_->SetAttribute(u"img-check", u"check.png", TRUE), 1);
    EXPECT_EQ(list_->SetAttribute(u"img-check", row.value, TRUE), E_FAIL) << Narrow(row.value);
    EXPECT_EQ(list_->GetCheckImage() != nullptr, row.kept) << Narrow(row.value);
  }
  EXPECT_EQ(list_->SetAttribute(u"img-sep", u"missing.png", TRUE), E_FAIL);
  EXPECT_EQ(Append(u"after"), 3);
  RepaintAll(*dialog_);
  ClickAt(dialog_->m_hWnd, CPoint(50, 30));
}

TEST_F(ListModel, IndexesOutOfRange) {
  EXPECT_EQ(list_->GetRow(-1), nullptr);
  EXPECT_EQ(list_->GetRow(3), nullptr);
  const int position = list_->GetVScrollBar()->GetScrollCurrentPos();
  list_->EnsureRowVisible(-1);
  list_->EnsureRowVisible(3);
  EXPECT_EQ(list_->GetVScrollBar()->GetScrollCurrentPos(), position);
}

// The scroll bars carry ids 1 and 2; a child of the list or the tree that
// carries one of them keeps its own place when the control is laid out.
TEST(ListAndTreeLayout, ChildrenWithTheBarsIdsKeepTheirPlaces) {
  AdvancedEnvironment env;
  auto dialog = MakeBodyDialog(
      "<listctrl name='list' pos='10,10,310,210'><button name='listOne' id='1' pos='5,5,45,25'/></listctrl>"
      "<treectrl name='tree' pos='10,220,310,380'><column title='C' width='600'/>"
      "<button name='treeOne' id='1' pos='5,5,45,25'/><button name='treeTwo' id='2' pos='50,5,90,25'/>"
      "</treectrl>",
      400, 400);
  auto* list = ControlAs<CDuiListCtrl>(*dialog, u"list");
  auto* tree = ControlAs<CDuiTreeCtrl>(*dialog, u"tree");
  ASSERT_TRUE(list && tree);
  const struct {
    CDuiPanel* owner;
    const char16_t* child;
    CRect place;
  } cases[] = {
      {list, u"listOne", CRect(15, 15, 55, 35)},
      {tree, u"treeOne", CRect(15, 225, 55, 245)},
      {tree, u"treeTwo", CRect(60, 225, 100, 245)},
  };
  for (const auto& c : cases) {
    c.owner->SetRect(c.owner->GetRect());
    CControlBase* child = c.owner->GetControlByName(c.child);
    ASSERT_TRUE(child) << Narrow(c.child);
    EXPECT_EQ(child->GetRect(), c.place) << Narrow(c.child);
  }
  EXPECT_EQ(list->GetVScrollBar()->GetRect().left, 310 - list->GetScrollWidth());
  EXPECT_EQ(tree->GetHScrollBar()->GetRect().bottom, 380);
}

}  // namespace
