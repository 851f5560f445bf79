/*
 * Finds the price step of a product and moves or prints prices by it. ProductKindOf turns a code
 * and market type into a family key, TickTableForMarket picks the table, FindTickFamily looks the
 * key up and TickAt reads the tick for a price; StepPrice then works with that tick and ends in
 * FormatPrice. Ticks and scaled prices are whole numbers of 1/10000. The futures and options
 * tables must be filled before kinds are asked for, because those markets test the key against
 * them.
 */
#include "app/main/product_codes.h"

#include <cmath>
#include <initializer_list>

namespace {

constexpr int kDefaultTick = 100;
constexpr long long kPriceUnits = 10000;

bool Listed(const CString& subKind, std::initializer_list<const char16_t*> kinds) {
  for (const char16_t* kind : kinds)
    if (subKind == kind) return true;
  return false;
}

CString WithoutStars(const CString& code) {
  CString text = code;
  text.Remove(u'*');
  return text;
}

}  // namespace

// The first two characters of the market type select the market, the next two the sub-kind, which
// stays empty below four characters. A listed sub-kind keeps the whole market type as key: "010B"
// stays "010B", while "0101" becomes "01". An unknown market gives an empty key.
CString ProductKindOf(const CString& code, const CString& marketType) {
  const CString market = marketType.Left(2);
  const CString sub = marketType.GetLength() >= 4 ? marketType.Mid(2, 2) : CString();
  const MainProcessState& state = MainState();
  if (market == u"06") return code.Left(2) == u"AU" ? CString(u"06GD") : CString(u"GD");
  if (market == u"01")
    return Listed(sub, {u"0H", u"0B", u"0C", u"0I", u"0J", u"0K", u"0L", u"0F", u"0G", u"0P"}) ? marketType : market;
  if (market == u"02")
    return Listed(sub, {u"0H", u"0B", u"0C", u"0I", u"0J", u"0K", u"0L", u"0F", u"0P"}) ? marketType : market;
  if (market == u"07") return Listed(sub, {u"02", u"03", u"04", u"06", u"07"}) ? marketType : market;
  if (market == u"08") return Listed(sub, {u"02", u"03"}) ? marketType : market;
  if (market == u"09") return market;
  if (market == u"03") {
    const CString plain = WithoutStars(code);
    // Futures families have two letters except MTX, so "MTXA4" gives "MTX" and "TXFA4" gives "TX".
    const CString family = plain.Left(3) == u"MTX" ? plain.Left(3) : plain.Left(2);
    if (FindTickFamily(state.futuresTicks, family)) return family;
    return sub == u"07" ? CString(u"ETF") : CString(u"Stock");
  }
  if (market == u"04") {
    CString family = WithoutStars(code).Left(3);
    // Every options code starting with TX shares one family: "TX1" is looked up as "TXO".
    if (family.Left(2) == u"TX") family = u"TXO";
    return FindTickFamily(state.optionsTicks, family) ? family : CString(u"Stock");
  }
  return CString();
}

const TickTable& TickTableForMarket(const CString& marketType) {
  const MainProcessState& state = MainState();
  const CString market = marketType.Left(2);
  if (market == u"03") return state.futuresTicks;
  if (market == u"04") return state.optionsTicks;
  return state.securitiesTicks;
}

// The result points into the table and is valid only until the table is changed.
const TickFamily* FindTickFamily(const TickTable& table, const CString& kind) {
  for (const TickFamily& family : table)
    if (family.key == kind) return &family;
  return nullptr;
}

int TickAt(const TickFamily* family, double price, bool up) {
  if (!family) return kDefaultTick;
  for (const TickRange& range : family->ranges) {
    // On a shared boundary the direction decides. With ranges 10 to 50 at tick 500 and 50 to 100
    // at tick 1000, a price of 50 going up misses the first range (top 49.99) and gets 1000; going
    // down it gets 500.
    const double top = up ? range.high - 0.01 : range.high;
    if (range.low <= price && price <= top) return range.tick;
  }
  return kDefaultTick;
}

CString FormatPrice(long long value, int tick) {
  const double price = static_cast<double>(value) / kPriceUnits;
  CString text;
  // The tick sets the decimals: 10000 prints none, 1000 one, 500 two, 250 three and 5 four.
  if (tick > 9999) text.Format(u"%d", static_cast<int>(value / kPriceUnits));
  else if (tick >= 1000) text.Format(tick % 1000 > 0 ? u"%.2f" : u"%.1f", price);
  else if (tick >= 100) text.Format(tick % 100 > 0 ? u"%.3f" : u"%.2f", price);
  else if (tick >= 10) text.Format(tick % 10 > 0 ? u"%.4f" : u"%.3f", price);
  else text.Format(u"%.4f", price);
  return text;
}

CString StepPrice(double price, int tick, bool up) {
  // A tick of 0 (a table from outside) would divide by zero: the default.
  if (tick <= 0) tick = kDefaultTick;
  // In 1/100000, plus one, then tenths: rounds the double's last digit.
  const long long scaled = static_cast<long long>(std::fabs(price) * 100000.0);
  long long value = (scaled + 1) / 10;
  if (price < 0) value = -value;
  const long long q = value / tick;
  long long next = 0;
  // An off-tick positive price first snaps to its neighbour. With tick 500, 50.32 is 503200 and q
  // is 1006: up gives 50.35, down 50.30. Exactly on a tick, 50.30 moves a full step, to 50.35 or
  // 50.25.
  if (up) next = (q + 1) * tick;
  else next = q * tick == value ? value - tick : q * tick;
  return FormatPrice(next, tick);
}
