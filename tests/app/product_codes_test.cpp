// Product kinds by market type and the price step by the tick tables.
#include "app/main/product_codes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/main/main_testing.h"
#include "platform/testing/test_names.h"

namespace {

struct KindCase {
  const char16_t* code;
  const char16_t* type;
  const char16_t* kind;
};

// The tick tables are shared state, so they are reset before and after each case. Their families
// hold no ranges; the names TX, MTX and TXO alone let a code be recognised.
class ProductKindTest : public ::testing::TestWithParam<KindCase> {
 protected:
  ProductKindTest() {
    maintest::ResetMainStateForTesting();
    MainState().futuresTicks = {{u"TX", {}}, {u"MTX", {}}};
    MainState().optionsTicks = {{u"TXO", {}}};
  }
  ~ProductKindTest() override { maintest::ResetMainStateForTesting(); }
};

TEST_P(ProductKindTest, KindOfTheCode) {
  EXPECT_EQ(ProductKindOf(GetParam().code, GetParam().type), CString(GetParam().kind));
}

// Rows show how far the type is kept: 010G stays whole, 01ZZ is cut to 01. Futures and options
// codes are looked up in the tables: TXF* gives TX and TXE* gives TXO, while the unknown ZZF falls
// back to Stock or, under 0307, to ETF.
INSTANTIATE_TEST_SUITE_P(
    Table, ProductKindTest,
    ::testing::Values(KindCase{u"AUX", u"06AA", u"06GD"}, KindCase{u"GD1", u"06AA", u"GD"},
                      KindCase{u"2330", u"010G", u"010G"}, KindCase{u"2330", u"020G", u"02"},
                      KindCase{u"2330", u"01ZZ", u"01"}, KindCase{u"0050", u"0707", u"0707"},
                      KindCase{u"0050", u"0801", u"08"}, KindCase{u"1234", u"0902", u"09"},
                      KindCase{u"TXF*", u"0301", u"TX"}, KindCase{u"MTX*1", u"0301", u"MTX"},
                      KindCase{u"ZZF", u"0301", u"Stock"}, KindCase{u"ZZF", u"0307", u"ETF"},
                      KindCase{u"TXE*", u"0401", u"TXO"}, KindCase{u"ABC", u"0401", u"Stock"},
                      KindCase{u"2330", u"05AA", u""}, KindCase{u"2330", u"", u""}),
    [](const auto& info) {
      // Several rows share the code 2330, so the type is needed to keep the test names distinct.
      return platform::testing::TestNameOf(info.param.code) + "_" + platform::testing::TestNameOf(info.param.type);
    });

struct StepCase {
  double price;
  int tick;
  bool up;
  const char16_t* text;
};

class PriceStepTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(PriceStepTest, OneTickFormattedByTheTick) {
  EXPECT_EQ(StepPrice(GetParam().price, GetParam().tick, GetParam().up), CString(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(
    Table, PriceStepTest,
    ::testing::Values(
        // On the grid and off it, up and down.
        StepCase{10.0, 100, true, u"10.01"}, StepCase{10.0, 100, false, u"9.99"},
        StepCase{10.005, 100, true, u"10.01"}, StepCase{10.005, 100, false, u"10.00"},
        StepCase{1085.0, 50000, true, u"1090"}, StepCase{1085.0, 50000, false, u"1080"},
        StepCase{52.3, 1000, true, u"52.4"}, StepCase{52.3, 2500, true, u"52.50"},
        StepCase{1.23, 50, true, u"1.235"}, StepCase{1.235, 50, false, u"1.230"},
        StepCase{0.5, 10, true, u"0.501"}, StepCase{0.5, 25, true, u"0.5025"},
        StepCase{0.5, 5, true, u"0.5005"},
        // A table's tick of 0 moves by the default tick.
        StepCase{10.0, 0, true, u"10.01"}),
    [](const auto& info) {
      // Rows share prices and ticks, so the name joins price, tick and direction.
      char price[32];
      std::snprintf(price, sizeof price, "%g", info.param.price);
      return platform::testing::TestNameOf(price) + "_by" + std::to_string(info.param.tick) +
             (info.param.up ? "_up" : "_down");
    });

TEST(TickTable, RangesByDirection) {
  // Ranges are from, to and tick, and neighbours share their border, so at 10 the direction has to
  // choose. The last one ends at 100, which leaves 500 without a range.
  TickFamily family{u"0101", {{0, 10, 100}, {10, 50, 500}, {50, 100, 1000}}};
  EXPECT_EQ(TickAt(&family, 10.0, true), 500);   // up: 10 is past 10 - 0.01
  EXPECT_EQ(TickAt(&family, 10.0, false), 100);  // down: 10 still in 0..10
  EXPECT_EQ(TickAt(&family, 500.0, true), 100);  // no range: the default
  EXPECT_EQ(TickAt(nullptr, 5.0, true), 100);
}

}  // namespace
