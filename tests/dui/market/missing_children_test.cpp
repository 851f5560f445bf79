// The composites with some of their built-in children's factories missing:
// the basic controls are there, the shapes and the market tags are not, so
// the announcement has no frame, lines or content pane. Nothing null is
// used and the rest keeps working.
#include <gtest/gtest.h>

#include "dui/controls/dui_text.h"
#include "dui/market/login_announcement.h"
#include "dui/market/slider_pane.h"
#include "tests/dui/controls/controls_support.h"

using namespace ctltest;

namespace {

TEST(MissingChildren, AnAnnouncementWithoutShapesOrContentPaneKeepsItsTitle) {
  ControlsEnvironment env;
  auto dialog = MakeBodyDialog("<div name=\"host\" pos=\"0,0,-0,-0\"/>");
  CControlBase* host = ControlAs<CControlBase>(*dialog, u"host");
  auto* box = new CDuiLoginAnnouncement(dialog->m_hWnd, host);
  host->AddControl(box);
  EXPECT_EQ(box->GetContentPane(), nullptr);
  ASSERT_NE(box->GetTitleArea(), nullptr);
  for (const char16_t* name : {u"rect.frame", u"line.sperate", u"panel.announcement", u"line.title"})
    EXPECT_EQ(box->GetControlByName(name), nullptr) << Narrow(name);
  DuiXmlDocument document;
  ASSERT_TRUE(document.LoadString(
      u"<announcement pos=\"10,10,300,200\" title_height=\"40\" title_clr=\"FF0000\">"
      u"<rect name=\"rect.frame\"/><slider_pane name=\"panel.announcement\"/>"
      u"<text name=\"text.title\" title=\"Notices\"/></announcement>"));
  EXPECT_TRUE(box->Load(document.Child(u"announcement")));
  EXPECT_EQ(box->GetTitleArea()->GetPosText(), u"1,1,-1,40");
  EXPECT_EQ(dynamic_cast<CDuiText*>(box->GetControlByName(u"text.title"))->GetTitle(), u"Notices");
  EXPECT_EQ(box->GetControlByName(u"panel.announcement"), nullptr);
  dialog->UpdateAllControls();
  ::InvalidateRect(dialog->m_hWnd, nullptr, FALSE);
  t::PumpUntilIdle();
  dialog.reset();
  t::PumpUntilIdle();
}

}  // namespace
