// The split layout in real dialogs: panes and bars laid out by percent and
// pixel sizes (read back from the window's pixels), dividers dragged with
// the mouse within the length, the minimum and the maximum, the cursor
// over a bar, the saved layout and its restore, the reset of nested
// layouts, and bad attributes and layout JSON.
#include <gtest/gtest.h>

#include <rapidjson/document.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "dui/advanced/dui_layout.h"
#include "dui/controls/dui_panel.h"
#include "dui/core/dui_log.h"
#include "platform/user/input.h"
#include "platform/user/screens.h"
#include "tests/dui/advanced/advanced_support.h"

namespace {

using namespace advtest;

constexpr COLORREF kSplit = RGB(0x30, 0x90, 0xE0);
constexpr COLORREF kThumb = RGB(0xF0, 0xD0, 0x20);
constexpr COLORREF kFirst = RGB(0xA0, 0x30, 0x30);
constexpr COLORREF kSecond = RGB(0x30, 0xA0, 0x30);
constexpr COLORREF kThird = RGB(0x30, 0x30, 0xA0);

// A pane filled with one colour.
std::string Pane(const std::string& attributes, COLORREF color) {
  char fill[8];
  std::snprintf(fill, sizeof fill, "%02X%02X%02X", GetRValue(color), GetGValue(color), GetBValue(color));
  return "<layout-div " + attributes + "><rect pos=\"0,0,-0,-0\" color=\"" + fill + "\"/></layout-div>";
}

class LayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The split picture is 6 wide and 4 high: bars are 4 thick across a
    // "horizontal" layout and 6 across a "vertical" one.
    WriteStrip(env_.Folder(), "split.png", 6, 4, {kSplit});
    WriteStrip(env_.Folder(), "thumb.png", 20, 2, {kThumb});
  }
  ~LayoutTest() override {
    dialog_.reset();
    t::PumpUntilIdle();
  }
  CDuiLayout* Make(const std::string& body, int width, int height, const char16_t* name = u"split") {
    dialog_ = MakeBodyDialog(body, width, height);
    hwnd_ = dialog_->m_hWnd;
    auto* layout = ControlAs<CDuiLayout>(*dialog_, name);
    EXPECT_NE(layout, nullptr);
    return layout;
  }
  // 600 high inside the dialog: the first pane 30 %, the second the rest.
  CDuiLayout* MakePercentLayout(const std::string& extra = "") {
    return Make("<layout name=\"split\" pos=\"10,10,-10,-10\" layout-type=\"horizontal\" img-split=\"split.png\""
                " img-thumb=\"thumb.png\" " + extra + ">" +
                    Pane("name=\"top\" div-pos=\"%30\"", kFirst) + Pane("name=\"bottom\" div-pos=\"%70\"", kSecond) +
                    "</layout>",
                420, 620);
  }
  // The dialog is 800 high; the layout 780.
  CDuiLayout* MakePixelLayout() {
    return Make("<layout name=\"split\" pos=\"10,10,-10,-10\" layout-type=\"horizontal\" img-split=\"split.png\">" +
                    Pane("name=\"a\" div-pos=\"200\" reset_pos=\"120\" min-pos=\"50\" max-pos=\"-100\"", kFirst) +
                    Pane("name=\"b\" div-pos=\"%50\"", kSecond) + Pane("name=\"c\"", kThird) + "</layout>",
                420, 800);
  }
  void Drag(CPoint from, CPoint to) {
    t::AdvanceTime(1000);
    t::MouseMove(hwnd_, from);
    t::PumpUntilIdle();
    t::MouseDown(hwnd_, from);
    t::PumpUntilIdle();
    t::MouseMove(hwnd_, to);
    t::PumpUntilIdle();
    t::MouseUp(hwnd_, to);
    t::PumpUntilIdle();
  }
  static std::string Saved(CDuiLayout* layout) {
    rapidjson::Document document;
    document.SetObject();
    layout->SaveToJson(document, document.GetAllocator());
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    document.Accept(writer);
    return buffer.GetString();
  }
  static void Restore(CDuiLayout* layout, const std::string& json) {
    rapidjson::Document document;
    document.Parse(json.c_str());
    ASSERT_FALSE(document.HasParseError()) << json;
    layout->LoadFromJson(document);
  }
  static std::vector<int> Sizes(CDuiLayout* layout) {
    std::vector<int> sizes;
    for (int i = 0; i < layout->GetDivisionCount(); ++i) sizes.push_back(layout->GetDivisionPos(layout->GetDivision(i)));
    return sizes;
  }

  AdvancedEnvironment env_;
  std::unique_ptr<CDlgBase> dialog_;
  HWND hwnd_ = nullptr;
};

TEST_F(LayoutTest, PanesAndBarsFollowTheSizes) {
  CDuiLayout* layout = MakePercentLayout();
  ASSERT_EQ(layout->GetDivisionCount(), 2);
  EXPECT_TRUE(layout->IsLoaded());
  EXPECT_EQ(layout->GetSplitWidth(), 4);
  // 30 % of 600 is 180: the pane ends one pixel before its bar.
  EXPECT_EQ(layout->GetPane(0)->GetRect(), CRect(10, 10, 410, 189));
  EXPECT_EQ(layout->GetDivision(0).barRect, CRect(10, 190, 410, 194));
  EXPECT_EQ(layout->GetDivision(0).thumbRect, CRect(200, 191, 220, 193));
  // The last pane runs to the layout's end; its bar lies past it.
  EXPECT_EQ(layout->GetPane(1)->GetRect(), CRect(10, 194, 410, 610));
  EXPECT_EQ(layout->GetDivision(1).barRect, CRect(10, 614, 410, 618));

  const t::PixelImage shot = Capture(hwnd_);
  const CRect area = layout->GetRect();
  EXPECT_EQ(BoundsOf(shot, kFirst, area), CRect(10, 10, 410, 189));
  EXPECT_EQ(shot.ColorAt(100, 189), kDialogBack);
  EXPECT_EQ(BoundsOf(shot, kSplit, area), CRect(10, 190, 410, 194));
  EXPECT_EQ(BoundsOf(shot, kThumb, area), CRect(200, 191, 220, 193));
  EXPECT_EQ(BoundsOf(shot, kSecond, area), CRect(10, 194, 410, 610));
}

TEST_F(LayoutTest, APercentPaneDraggedStaysAShareWhenTheLayoutGrows) {
  CDuiLayout* layout = MakePercentLayout();
  // From the bar's first row (no move at the press) to 240 below the pane's top.
  Drag(CPoint(100, 190), CPoint(100, 250));
  // Released on the bar that followed the pointer.
  EXPECT_EQ(layout->GetDividerState(), CDuiLayout::OverThumb);
  EXPECT_EQ(layout->GetDragIndex(), -1);
  EXPECT_DOUBLE_EQ(layout->GetDivision(0).position.number, 40.0);
  EXPECT_EQ(layout->GetDivision(0).pixelPosition, -1);
  EXPECT_EQ(Sizes(layout)[0], 240);
  EXPECT_EQ(BoundsOf(Capture(hwnd_), kSplit, layout->GetRect()), CRect(10, 250, 410, 254));

  Messages().clear();
  ::SetWindowPos(hwnd_, nullptr, 0, 0, 420, 820, SWP_NOMOVE | SWP_NOZORDER);
  t::PumpUntilIdle();
  ASSERT_EQ(layout->GetRect(), CRect(10, 10, 410, 810));
  EXPECT_EQ(Sizes(layout)[0], 320);
  EXPECT_EQ(BoundsOf(Capture(hwnd_), kSplit, layout->GetRect()), CRect(10, 330, 410, 334));
  // The handler hears the new size.
  std::vector<Message> sizes;
  for (const Message& m : Messages())
    if (m.name == u"split") sizes.push_back(m);
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(sizes.back(), (Message{u"split", MSG_CONTROL_SIZE, 400, 800}));

  rapidjson::Document saved;
  saved.Parse(Saved(layout).c_str());
  ASSERT_TRUE(saved.IsObject());
  const rapidjson::Value& divisions = saved["split"]["layout-div"];
  ASSERT_EQ(divisions.Size(), 2u);
  EXPECT_STREQ(divisions[0]["name"].GetString(), "top");
  EXPECT_STREQ(divisions[0]["pos"].GetString(), "40.000000%");
  EXPECT_STREQ(divisions[1]["pos"].GetString(), "70.000000%");
  // Each pane's own layout sits in its entry.
  EXPECT_TRUE(divisions[0]["top"].IsObject());
}

// A share is kept as a number with six decimals: every pixel a divider is
// dragged to must come back as that pixel, on screen and from the saved text.
TEST_F(LayoutTest, APercentPaneLandsAndComesBackOnTheDraggedPixel) {
  CDuiLayout* layout = MakePercentLayout();
  std::vector<int> missed, missedAfterRestore;
  for (int pixel = 0; pixel <= 600; ++pixel) {
    layout->MoveDivision(0, pixel);
    if (Sizes(layout)[0] != pixel) missed.push_back(pixel);
    const std::string saved = Saved(layout);
    layout->MoveDivision(0, 300);
    Restore(layout, saved);
    if (Sizes(layout)[0] != pixel) missedAfterRestore.push_back(pixel);
  }
  EXPECT_EQ(missed, std::vector<int>{});
  EXPECT_EQ(missedAfterRestore, std::vector<int>{});
}

TEST_F(LayoutTest, MovesStopAtTheLengthTheMinimumAndTheMaximum) {
  // Layout 780 long, its parent (the dialog) 800 high. Pane a: "min-pos"
  // 50, "max-pos" "-100"; b: none; the extra panes carry one maximum each.
  CDuiLayout* layout =
      Make("<layout name=\"split\" pos=\"10,10,-10,-10\" layout-type=\"horizontal\" img-split=\"split.png\">" +
               Pane("name=\"a\" div-pos=\"100\" min-pos=\"50\" max-pos=\"-100\"", kFirst) +
               Pane("name=\"b\" div-pos=\"100\"", kSecond) + Pane("name=\"c\" div-pos=\"100\" max-pos=\"%50\"", kThird) +
               Pane("name=\"d\" div-pos=\"100\" max-pos=\"300\"", kFirst) +
               Pane("name=\"e\" div-pos=\"100\" max-pos=\"|100\"", kSecond) + Pane("name=\"f\"", kThird) + "</layout>",
           420, 800);
  struct Case {
    int index;
    int position;
    int expected;
  };
  const Case cases[] = {
      {0, 750, 700}, {0, 20, 50},   {0, 900, 700},  // the maximum wins over the length
      {0, 300, 300}, {1, 900, 780}, {1, -30, 0},    {1, 500, 500},
      {2, 500, 400}, {3, 500, 300}, {3, 200, 200},  {4, 700, 700},  // "|" sets no limit
  };
  for (const Case& c : cases) {
    EXPECT_EQ(layout->MoveDivision(c.index, c.position), c.expected) << c.index << " to " << c.position;
    EXPECT_EQ(Sizes(layout)[static_cast<size_t>(c.index)], c.expected) << c.index << " to " << c.position;
  }
  // Out of range: nothing moves, the position comes back.
  const std::vector<int> before = Sizes(layout);
  EXPECT_EQ(layout->MoveDivision(6, 123), 123);
  EXPECT_EQ(layout->MoveDivision(-1, 55), 55);
  EXPECT_EQ(Sizes(layout), before);
}

TEST_F(LayoutTest, DragsStopAtTheLimits) {
  CDuiLayout* layout = MakePixelLayout();
  struct Case {
    int to;  // window y of the release
    int size;
  };
  // Pane a starts at y 10; its bar follows the pointer.
  const Case cases[] = {{790, 700}, {15, 50}, {310, 300}, {-40, 50}};
  for (const Case& c : cases) {
    const int barTop = layout->GetDivision(0).barRect.top;
    Drag(CPoint(100, barTop), CPoint(100, c.to));
    EXPECT_EQ(Sizes(layout)[0], c.size) << c.to;
    EXPECT_EQ(layout->GetDivision(0).pixelPosition, c.size) << c.to;
    EXPECT_EQ(BoundsOf(Capture(hwnd_), kSplit, CRect(10, 10, 410, 10 + c.size + 4)).top, 10 + c.size) << c.to;
  }
  // Pane b (no limits): below the layout's end it stops at the length,
  // above its own top at 0.
  const int top = layout->GetPane(1)->GetRect().top;
  Drag(CPoint(100, layout->GetDivision(1).barRect.top), CPoint(100, top - 100));
  EXPECT_EQ(Sizes(layout)[1], 0);
  EXPECT_EQ(layout->GetDivision(1).barRect.top, top);
  Drag(CPoint(100, top), CPoint(100, 1200));
  EXPECT_EQ(Sizes(layout)[1], 780);
}

TEST_F(LayoutTest, BarsAreAsThickAsTheSplitPicture) {
  const std::string panes = Pane("name=\"p1\" div-pos=\"60\"", kFirst) + Pane("name=\"p2\"", kSecond);
  Make("<layout name=\"h\" pos=\"10,10,190,290\" layout-type=\"horizontal\" img-split=\"split.png\">" + panes +
           "</layout><layout name=\"v\" pos=\"200,10,380,290\" layout-type=\"vertical\" img-split=\"split.png\">" +
           panes + "</layout><layout name=\"w\" pos=\"390,10,570,290\" layout-type=\"vertical\" split-width=\"9\""
           " img-split=\"split.png\">" + panes + "</layout>",
       580, 300, u"h");
  const struct {
    const char16_t* name;
    int width;
    CRect bar;
  } rows[] = {
      {u"h", 4, CRect(10, 70, 190, 74)},     // the picture's height
      {u"v", 6, CRect(260, 10, 266, 290)},   // its width
      {u"w", 9, CRect(450, 10, 459, 290)},   // "split-width" wins
  };
  const t::PixelImage shot = Capture(hwnd_);
  for (const auto& row : rows) {
    auto* layout = ControlAs<CDuiLayout>(*dialog_, row.name);
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->GetSplitWidth(), row.width) << Narrow(row.name);
    EXPECT_EQ(layout->GetDivision(0).barRect, row.bar) << Narrow(row.name);
    EXPECT_EQ(BoundsOf(shot, kSplit, layout->GetRect()), row.bar) << Narrow(row.name);
  }
}

TEST_F(LayoutTest, WithoutImmediateThePanesMoveAtTheRelease) {
  CDuiLayout* layout = MakePercentLayout("split-imm=\"false\"");
  EXPECT_FALSE(layout->IsImmediate());
  t::AdvanceTime(1000);
  t::MouseMove(hwnd_, CPoint(100, 190));
  t::MouseDown(hwnd_, CPoint(100, 190));
  t::PumpUntilIdle();
  EXPECT_EQ(layout->GetDividerState(), CDuiLayout::Dragging);
  for (int y : {230, 300, 250}) {
    t::MouseMove(hwnd_, CPoint(100, y));
    t::PumpUntilIdle();
    EXPECT_EQ(Sizes(layout)[0], 180) << y;
  }
  EXPECT_EQ(BoundsOf(Capture(hwnd_), kSplit, layout->GetRect()).top, 190);
  t::MouseUp(hwnd_, CPoint(100, 250));
  t::PumpUntilIdle();
  EXPECT_EQ(Sizes(layout)[0], 240);
  EXPECT_DOUBLE_EQ(layout->GetDivision(0).position.number, 40.0);
  EXPECT_EQ(BoundsOf(Capture(hwnd_), kSplit, layout->GetRect()).top, 250);
}

TEST_F(LayoutTest, TheCursorShowsTheDividerUnderIt) {
  CDuiLayout* layout = MakePercentLayout();
  const HCURSOR sizeNS = ::LoadCursorW(nullptr, IDC_SIZENS);
  const HCURSOR arrow = ::LoadCursorW(nullptr, IDC_ARROW);
  const struct {
    CPoint at;
    BOOL over;
    int state;
    HCURSOR cursor;
  } rows[] = {
      {CPoint(50, 191), TRUE, CDuiLayout::NoDivider, sizeNS},   // bar
      {CPoint(210, 192), TRUE, CDuiLayout::OverThumb, sizeNS},  // thumb
      {CPoint(50, 100), FALSE, CDuiLayout::NoDivider, arrow},   // pane
      {CPoint(50, 189), FALSE, CDuiLayout::NoDivider, arrow},   // between pane and bar
      {CPoint(50, 193), TRUE, CDuiLayout::NoDivider, sizeNS},
  };
  for (const auto& row : rows) {
    t::MouseMove(hwnd_, row.at);
    t::PumpUntilIdle();
    EXPECT_EQ(layout->IsOverDivider(), row.over) << row.at.y;
    EXPECT_EQ(layout->GetDividerState(), row.state) << row.at.y;
    EXPECT_EQ(::GetCursor(), row.cursor) << row.at.y;
  }
  // Across a "vertical" layout the cursor sizes west-east.
  Make("<layout name=\"split\" pos=\"10,10,-10,-10\" layout-type=\"vertical\" img-split=\"split.png\">" +
           Pane("name=\"l\" div-pos=\"100\"", kFirst) + Pane("name=\"r\"", kSecond) + "</layout>",
       400, 300);
  t::MouseMove(hwnd_, CPoint(112, 50));
  t::PumpUntilIdle();
  EXPECT_EQ(::GetCursor(), ::LoadCursorW(nullptr, IDC_SIZEWE));
}

TEST_F(LayoutTest, APixelPaneSavesItsDragAndMinusOneUntilDragged) {
  CDuiLayout* layout = MakePixelLayout();
  EXPECT_NE(Saved(layout).find("{\"name\":\"a\",\"pos\":\"-1\""), std::string::npos) << Saved(layout);
  EXPECT_NE(Saved(layout).find("{\"name\":\"b\",\"pos\":\"50.000000%\""), std::string::npos);
  const std::string untouched = Saved(layout);

  Drag(CPoint(100, 210), CPoint(100, 260));
  EXPECT_EQ(Sizes(layout)[0], 250);
  const std::string dragged = Saved(layout);
  EXPECT_NE(dragged.find("{\"name\":\"a\",\"pos\":\"250\""), std::string::npos) << dragged;

  // "-1" gives the skin's size back; the dragged layout comes back whole.
  Restore(layout, untouched);
  EXPECT_EQ(Sizes(layout)[0], 200);
  EXPECT_EQ(layout->GetDivision(0).pixelPosition, -1);
  Restore(layout, dragged);
  EXPECT_EQ(Sizes(layout)[0], 250);
  EXPECT_EQ(BoundsOf(Capture(hwnd_), kSplit, layout->GetRect()).top, 260);
  // A hidden layout writes nothing.
  layout->SetVisible(FALSE);
  EXPECT_EQ(Saved(layout), "{}");
}

TEST_F(LayoutTest, RestoringSkipsWhatDoesNotFit) {
  struct Case {
    const char* json;
    std::vector<int> sizes;  // a, b
  };
  const std::vector<int> skin{200, 390};
  const Case cases[] = {
      {"[1]", skin},
      {"{\"split\":[1]}", skin},
      {"{\"split\":{}}", skin},
      {"{\"split\":{\"layout-div\":{\"name\":\"a\",\"pos\":\"10\"}}}", skin},
      {"{\"split\":{\"layout-div\":[1,\"x\",null,[]]}}", skin},
      {"{\"split\":{\"layout-div\":[{\"name\":\"nobody\",\"pos\":\"10\"}]}}", skin},
      {"{\"split\":{\"layout-div\":[{\"name\":5,\"pos\":\"10\"}]}}", skin},
      {"{\"split\":{\"layout-div\":[{\"name\":\"a\",\"pos\":5}]}}", skin},
      {"{\"split\":{\"layout-div\":[{\"name\":\"a\"}]}}", skin},
      {"{\"other\":{\"layout-div\":[{\"name\":\"a\",\"pos\":\"10\"}]}}", skin},
      // An empty text is no size.
      {"{\"split\":{\"layout-div\":[{\"name\":\"a\",\"pos\":\"\"}]}}", skin},
      // What does fit: pixels, a share.
      {"{\"split\":{\"layout-div\":[{\"name\":\"a\",\"pos\":\"10\"},{\"name\":\"b\",\"pos\":\"25%\"}]}}", {10, 195}},
  };
  for (const Case& c : cases) {
    CDuiLayout* layout = MakePixelLayout();
    Restore(layout, c.json);
    const std::vector<int> sizes = Sizes(layout);
    EXPECT_EQ(std::vector<int>(sizes.begin(), sizes.begin() + 2), c.sizes) << c.json;
  }
}

// A stored size outside its range gives its pane the skin's size, also
// after a restore had sized it otherwise, and that size is what is saved
// next; sizes at the edges of their ranges are taken.
TEST_F(LayoutTest, AStoredSizeOutOfItsRangeGivesThePaneTheSkinsSize) {
  const int longest = ::GetSystemMetrics(SM_CYMAXTRACK);
  struct Case {
    std::string a, b;        // the stored "pos" of panes a and b
    std::vector<int> sizes;  // a, b
  };
  const std::vector<int> skin{200, 390};
  const Case cases[] = {
      {"nan%", "nan%", skin},
      {"-nan%", "inf%", skin},
      {"infinity%", "-inf%", skin},
      {"1e999%", "-1e999%", skin},
      {"-0.5%", "100.5%", skin},
      {"-2", "-1000000", skin},
      {"99999999999", "2147483647", skin},
      {std::to_string(longest + 1), "-2147483648", skin},
      // At the edges: none of the layout, all of it, no pixels, the longest.
      {"0%", "100%", {0, 780}},
      {"0", std::to_string(longest), {0, longest}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a + " " + c.b);
    CDuiLayout* layout = MakePixelLayout();
    Restore(layout, R"({"split":{"layout-div":[{"name":"a","pos":"30%"},{"name":"b","pos":"150"}]}})");
    ASSERT_EQ(Sizes(layout)[0], 234);
    const std::string stored =
        R"({"split":{"layout-div":[{"name":"a","pos":")" + c.a + R"("},{"name":"b","pos":")" + c.b + R"("}]}})";
    Restore(layout, stored);
    const std::vector<int> sizes = Sizes(layout);
    EXPECT_EQ(std::vector<int>(sizes.begin(), sizes.begin() + 2), c.sizes);
    if (c.sizes == skin) {
      const std::string saved = Saved(layout);
      EXPECT_NE(saved.find(R"({"name":"a","pos":"-1")"), std::string::npos) << saved;
      EXPECT_NE(saved.find(R"({"name":"b","pos":"50.000000%")"), std::string::npos) << saved;
    }
  }
}

// Stored pixels are taken only as a whole number, and a stored share only
// as a decimal number before "%", as the layout writes them; any other text
// gives the pane the skin's size with a log line, and what is saved next is
// the skin's "-1", never the "0" or "0.000000%" such a text would read as.
TEST_F(LayoutTest, StoredSizesThatAreNoNumberAsWrittenGiveTheSkinsSize) {
  const int longest = ::GetSystemMetrics(SM_CYMAXTRACK);
  struct Case {
    std::string pos;    // the stored "pos" of pane a (the skin's: 200 pixels)
    int size;           // a's size after the restore
    std::string saved;  // a's "pos" saved next; "-1": the skin's size
  };
  const std::string big = 99999 <= longest ? "99999" : "-1";
  const Case cases[] = {
      // Pixels.
      {"abc", 200, "-1"},
      {"", 200, "-1"},
      {"12px", 200, "-1"},
      {" 12", 200, "-1"},
      {"12 ", 200, "-1"},
      {"+12", 200, "-1"},
      {"-", 200, "-1"},
      {"1.5", 200, "-1"},
      {"0x10", 200, "-1"},
      {"12abc", 200, "-1"},
      {"-3", 200, "-1"},
      {"99999", big == "-1" ? 200 : 99999, big},
      {"12", 12, "12"},
      {"0", 0, "0"},
      {"007", 7, "7"},
      // Shares of the layout's 780 pixels.
      {"abc%", 200, "-1"},
      {"%", 200, "-1"},
      {" 5%", 200, "-1"},
      {"5 %", 200, "-1"},
      {"+5%", 200, "-1"},
      {"1e5%", 200, "-1"},
      {"1e1%", 200, "-1"},
      {"0x10%", 200, "-1"},
      {".5%", 200, "-1"},
      {"5.%", 200, "-1"},
      {"5,5%", 200, "-1"},
      {"1.2.3%", 200, "-1"},
      {"5%%", 200, "-1"},
      {"25%", 195, "25.000000%"},
      {"40.000000%", 312, "40.000000%"},
      {"0.000000%", 0, "0.000000%"},
      {"005.0%", 39, "5.000000%"},
      // The skin's size as the layout writes it, without a log line.
      {"-1", 200, "-1"},
  };
  env_.Folder().MakeFolder("Log");
  const CString logPath = CString(env_.Folder().WindowsPath()) + u"Log\\dui.log";
  DuiLogFile& log = DuiLogFile::Instance();
  log.SetLevel(0);
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.pos + "\"");
    CDuiLayout* layout = MakePixelLayout();
    // Sized otherwise first, so that the skin's size is seen to come back.
    Restore(layout, R"({"split":{"layout-div":[{"name":"a","pos":"150"}]}})");
    ASSERT_EQ(Sizes(layout)[0], 150);
    std::filesystem::remove(env_.Folder().LinuxPath() + "/Log/dui.log");
    log.SetFile(logPath);
    Restore(layout, R"({"split":{"layout-div":[{"name":"a","pos":")" + c.pos + R"("}]}})");
    log.Close();
    const std::string logged = env_.Folder().Exists("Log/dui.log") ? env_.Folder().Read("Log/dui.log") : "";
    const bool refused = c.saved == "-1" && c.pos != "-1";
    EXPECT_EQ(Sizes(layout)[0], c.size);
    // A pixel pane saves its pixel position; a share, -1 there.
    EXPECT_EQ(layout->GetDivision(0).pixelPosition, c.saved.back() == '%' ? -1 : std::stoi(c.saved));
    const std::string saved = Saved(layout);
    EXPECT_NE(saved.find(R"({"name":"a","pos":")" + c.saved + "\""), std::string::npos) << saved;
    EXPECT_EQ(logged.find("the stored size \"" + c.pos + "\" of a is out of range") != std::string::npos, refused)
        << logged;
  }
}

TEST_F(LayoutTest, AChinesePaneNameSurvivesTheRoundTrip) {
  CDuiLayout* layout =
      Make("<layout name=\"分割\" pos=\"10,10,-10,-10\" layout-type=\"vertical\" img-split=\"split.png\">" +
               Pane("name=\"左邊\" div-pos=\"%25\"", kFirst) + Pane("name=\"右邊\"", kSecond) + "</layout>",
           420, 300, u"分割");
  layout->MoveDivision(0, 100);
  const std::string saved = Saved(layout);
  EXPECT_EQ(saved.find("\xE5\xB7\xA6"), std::string::npos) << "not UTF-8";  // 左
  layout->MoveDivision(0, 300);
  EXPECT_EQ(Sizes(layout)[0], 300);
  Restore(layout, saved);
  EXPECT_EQ(Sizes(layout)[0], 100);
  EXPECT_DOUBLE_EQ(layout->GetDivision(0).position.number, 25.0);
}

TEST_F(LayoutTest, ResetPositionAlsoResetsLayoutsInThePanes) {
  CDuiLayout* outer = Make(
      "<layout name=\"outer\" pos=\"0,0,-0,-0\" layout-type=\"vertical\" img-split=\"split.png\">" +
          Pane("name=\"left\" div-pos=\"%40\" reset_pos=\"%25\"", kFirst) +
          "<layout-div name=\"right\" div-pos=\"%60\"><layout name=\"inner\" pos=\"0,0,-0,-0\""
          " layout-type=\"horizontal\" img-split=\"split.png\">" +
          Pane("name=\"up\" div-pos=\"100\" reset_pos=\"%20\"", kSecond) + Pane("name=\"down\" div-pos=\"%80\"", kThird) +
          "</layout></layout-div></layout>",
      406, 200, u"outer");
  auto* inner = ControlAs<CDuiLayout>(*dialog_, u"inner");
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(Sizes(outer)[0], 162);
  EXPECT_EQ(inner->GetRect().Width(), 406 - 162 - 6);
  outer->MoveDivision(0, 300);
  inner->MoveDivision(0, 50);
  inner->MoveDivision(1, 10);
  EXPECT_EQ(Sizes(inner), (std::vector<int>{50, 10}));

  outer->ResetPosition();
  EXPECT_EQ(Sizes(outer)[0], 101);  // 25 % of 406
  EXPECT_EQ(Sizes(inner)[0], 40);   // 20 % of 200
  EXPECT_EQ(inner->GetDivision(0).pixelPosition, -1);
  // A pane without "reset_pos" goes back to its "div-pos".
  EXPECT_EQ(Sizes(inner)[1], 160);
}

TEST_F(LayoutTest, AMoveOnALayoutOfNoLengthKeepsTheShare) {
  CDuiLayout* layout = MakePercentLayout();
  layout->SetRect(CRect(10, 10, 410, 10));
  EXPECT_EQ(layout->MoveDivision(0, 100), -1);
  EXPECT_DOUBLE_EQ(layout->GetDivision(0).position.number, 30.0);
  layout->SetRect(CRect(10, 10, 410, 610));
  EXPECT_EQ(Sizes(layout)[0], 180);
}

TEST_F(LayoutTest, ADisabledLayoutDoesNotMove) {
  CDuiLayout* layout = MakePercentLayout("disable=\"1\"");
  EXPECT_EQ(layout->MoveDivision(0, 300), 300);
  Drag(CPoint(100, 190), CPoint(100, 300));
  EXPECT_EQ(Sizes(layout)[0], 180);
  EXPECT_EQ(layout->GetDividerState(), CDuiLayout::NoDivider);
}

TEST_F(LayoutTest, BadAttributesKeepWhatWasThere) {
  CDuiLayout* layout = MakePercentLayout();
  Gdiplus::Image* split = layout->GetSplitImage();
  Gdiplus::Image* thumb = layout->GetThumbImage();
  ASSERT_NE(split, nullptr);
  ASSERT_NE(thumb, nullptr);
  for (const char16_t* text : {u"", u"missing.png", u"skin:NOSUCH", u"999"}) {
    EXPECT_EQ(layout->SetAttribute(u"img-split", text, TRUE), E_FAIL) << Narrow(text);
    EXPECT_EQ(layout->SetAttribute(u"img-thumb", text, TRUE), E_FAIL) << Narrow(text);
    EXPECT_EQ(layout->GetSplitImage(), split);
    EXPECT_EQ(layout->GetThumbImage(), thumb);
  }
  EXPECT_EQ(layout->SetAttribute(u"layout-type", u"diagonal", TRUE), E_FAIL);
  EXPECT_EQ(layout->SetAttribute(u"layout-type", u"Vertical", TRUE), E_FAIL);
  EXPECT_EQ(layout->GetLayoutType(), CDuiLayout::Horizontal);
  EXPECT_EQ(layout->SetAttribute(u"layout-type", u"vertical", TRUE), 1);
  EXPECT_EQ(layout->GetLayoutType(), CDuiLayout::Vertical);
  // The bars still draw with the pictures kept.
  layout->SetAttribute(u"layout-type", u"horizontal", TRUE);
  RepaintAll(*dialog_);
  EXPECT_EQ(BoundsOf(Capture(hwnd_), kThumb, layout->GetRect()), CRect(200, 191, 220, 193));
}

}  // namespace
