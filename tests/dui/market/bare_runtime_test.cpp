// The market controls in a runtime where no control library registered
// anything: every built-in child of the composites is missing, a slider
// pane cannot make its "div" items and the item panel has no move buttons.
// Nothing null is used; operations that need the missing pieces do nothing.
#include <gtest/gtest.h>

#include "dui/market/login_announcement.h"
#include "dui/market/market_controls.h"
#include "dui/market/opt_combo_box.h"
#include "dui/market/search_box.h"
#include "dui/market/slider_pane.h"
#include "dui/market/stack_panel.h"
#include "dui/market/stk_mini.h"
#include "tests/dui/core/fixtures/dialog_support.h"

using namespace dlgtest;

namespace {

// Fixture with a stage dialog whose one testbox, the host, takes the controls that a test builds.
// RegisterMarketControls is left to the one test that measures it, so elsewhere the factory lacks
// the market tags as well as "div".
class BareRuntime : public ::testing::Test {
 protected:
  // The resource file is put in place before the runtime starts, and the testbox tag has to be
  // registered before MakeDialog parses the XML that uses it.
  BareRuntime() {
    folder_.Write("xml/resource.xml", duitest::ResourceXml(""));
    dui_ = std::make_unique<duitest::ScopedDui>(u"");
    SetUpDialogStage();
    RegisterTestControls();
    dialog_ = MakeDialog(
        u"<?xml version=\"1.0\" encoding=\"utf-8\"?><dlg name=\"dlg_bare\" width=\"300\" height=\"200\">"
        u"<base></base><body><testbox name=\"host\" pos=\"0,0,-0,-0\"/></body></dlg>");
    host_ = dialog_->GetControl(u"host");
  }
  // The dialog goes first, while the runtime it was made in still exists; left to the member
  // destructors it would outlive TearDownDialogStage.
  ~BareRuntime() override {
    dialog_.reset();
    TearDownDialogStage(dui_);
  }
  // Builds T directly instead of through the factory, which knows none of these classes here, and
  // hangs it under the host. Callers never delete the returned pointer.
  template <typename T>
  T* Add() {
    auto* control = new T(dialog_->m_hWnd, host_);
    host_->AddControl(control);
    return control;
  }

  duitest::ProgramFolder folder_;
  std::unique_ptr<duitest::ScopedDui> dui_;
  std::unique_ptr<CDlgBase> dialog_;
  CControlBase* host_ = nullptr;
};

TEST_F(BareRuntime, CompositesWithoutTheirChildrenDoNothingHarmful) {
  auto* box = Add<CDuiLoginAnnouncement>();
  EXPECT_EQ(box->GetTitleArea(), nullptr);
  EXPECT_EQ(box->GetContentPane(), nullptr);
  // Attributes for the missing title area are still accepted with 1, and the height is kept by the
  // box itself, as GetTitleHeight shows below.
  EXPECT_EQ(box->SetAttribute(u"title_height", u"40", TRUE), 1);
  EXPECT_EQ(box->SetAttribute(u"title_clr", u"FF0000", TRUE), 1);
  EXPECT_EQ(box->GetTitleHeight(), 40);
  box->SetRect(CRect(0, 0, 200, 150));

  auto* pane = Add<CSliderPane>();
  DuiXmlDocument document;
  // Three items are asked for, but each needs a "div" the factory can't make, so the count stays
  // 0. That puts indexes 0 and 1 below out of range for SwapItems and StartDrag.
  ASSERT_TRUE(document.LoadString(
      u"<slider_pane pos=\"0,0,200,100\" item-count=\"3\"><div name=\"template\" pos=\"0,0,-0,20\"/></slider_pane>"));
  pane->Load(document.Child(u"slider_pane"));
  EXPECT_EQ(pane->GetItemObjectCount(), 0);
  EXPECT_EQ(pane->CreateItem(), nullptr);
  pane->SwapItems(0, 1);
  EXPECT_FALSE(pane->StartDrag(0));
  pane->OnItemClick(CPoint(10, 10));
  pane->UpdateHoverItem(CPoint(10, 10));

  auto* items = Add<CDuiStackItemPanel>();
  EXPECT_EQ(items->GetPreviousButton(), nullptr);
  EXPECT_EQ(items->GetBehindButton(), nullptr);
  items->SetAttribute(u"leftright", u"1", TRUE);
  items->SetRect(CRect(0, 100, 100, 130));
  items->OnPositionChange();
  items->ScrollItems(CDuiStackItemPanel::Behind);
  items->ScrollItems(CDuiStackItemPanel::Previous);
  EXPECT_EQ(items->GetScrollOffset(), 0);
  items->OnLButtonDown(0, CPoint(95, 110));
  items->OnLButtonUp(0, CPoint(95, 110));
  items->OnMouseMove(0, CPoint(95, 110));

  auto* combo = Add<CDuiOptComboBox>();
  EXPECT_EQ(combo->GetArrow(), nullptr);
  EXPECT_EQ(combo->GetComboBox(), nullptr);
  combo->SetRect(CRect(0, 130, 100, 150));
  combo->OnLButtonDown(0, CPoint(90, 140));
  combo->OnControlMouseMove(0, CPoint(50, 140));
  combo->UpdateArrowDirection();
  rapidjson::Document layout;
  // MemberCount is valid only on a JSON object, so the layout becomes an empty one first; a combo
  // without its inner box adds no member to it.
  layout.SetObject();
  combo->SaveToJson(layout, layout.GetAllocator());
  EXPECT_EQ(layout.MemberCount(), 0u);

  auto* search = Add<CDuiAlertSearchBox>();
  EXPECT_EQ(search->GetEdit(), nullptr);
  search->SetAttribute(u"crback", u"0D90D6", FALSE);
  search->SetRect(CRect(100, 0, 200, 30));
  search->DoSearch();
  search->AutoSearch();
  search->RestoreDefaultText();
  search->UpdateCancelButton();
  // With no edit or cancel button to send them, the child messages are passed in by hand.
  search->OnEditMessage(CTRL_MSG_EDIT_TEXT_CHANGE, 0, 0);
  search->OnCancelMessage(CTRL_MSG_BUTTON_UP, 0, 0);

  // No dialog above the strip: nobody is asked for its handler.
  CDuiStkMini strip(nullptr, nullptr);
  EXPECT_EQ(strip.SetAttribute(u"inittyps", u"all", TRUE), 1);

  ::InvalidateRect(dialog_->m_hWnd, nullptr, FALSE);
  // Runs the paint requested above while the incomplete controls are still in the dialog, so
  // drawing is covered too.
  t::PumpUntilIdle();
}

TEST_F(BareRuntime, TheRegistrarAddsTheMarketTagsOnly) {
  // Counted before registering because the stage's own tags are already in the factory; only the
  // growth is compared.
  const int before = (*dui_)->GetControlFactoryCount();
  ASSERT_EQ((*dui_)->CreateControlByName(u"stkmini", nullptr, nullptr), nullptr);
  RegisterMarketControls();
  struct Row {
    const char16_t* tag;
    // The direct parent's class name: object_spane gives slider_pane, not the div beneath that.
    const char16_t* base;
  };
  const Row rows[] = {{u"slider_pane", u"div"},       {u"stack_panel", u"div"},
                      {u"search_box", u"controlfont"},
                      {u"arrow", u"control"},         {u"optcombobox", u"controlfont"},
                      {u"object_spane", u"slider_pane"}, {u"alert_searchbox", u"search_box"},
                      {u"stackitem_panel", u"stack_panel"}, {u"pie_chart", u"control"},
                      {u"round_button", u"button"},   {u"tag_button", u"button"},
                      {u"cycle_panel", u"div"},       {u"tradestrategy_buysell_history", u"div"},
                      {u"main_force_5_days_title", u"div"}, {u"main_force_5_days_panel", u"slider_pane"},
                      {u"main_force_invest_prefer_win_rate", u"controlfont"},
                      {u"announcement", u"div"},      {u"stkmini", u"div"},
                      {u"flashorder_quotedetail_item", u"controlfont"}};
  // With 19 rows the factory must grow by exactly 19, so a newly registered market tag fails here
  // until it gets a row.
  EXPECT_EQ((*dui_)->GetControlFactoryCount(), before + static_cast<int>(std::size(rows)));
  for (const Row& row : rows) {
    std::unique_ptr<CControlBase> control((*dui_)->CreateControlByName(row.tag, nullptr, nullptr));
    ASSERT_NE(control, nullptr) << Narrow(row.tag);
    EXPECT_EQ(CString(control->GetClassName()), row.tag);
    EXPECT_EQ(CString(control->GetBaseClassName()), row.base) << Narrow(row.tag);
    EXPECT_TRUE(control->MatchClassName(row.tag)) << Narrow(row.tag);
    EXPECT_TRUE(control->MatchClassName(row.base)) << Narrow(row.tag);
  }
  // Exact tags only.
  for (const char16_t* tag : {u"Slider_Pane", u"STACK_PANEL", u"announcement ", u"stkMini", u"div", u"Search_Box"})
    EXPECT_EQ((*dui_)->CreateControlByName(tag, nullptr, nullptr), nullptr) << Narrow(tag);
}

}  // namespace
