// Product kinds and price steps of the main window: the kind of a product
// code by the quote module's market type, the tick table of its market, and
// a price moved one tick up or down and formatted by that tick.
#pragma once

#include "app/main/main_state.h"
#include "platform/mfc/cstring.h"

// `marketType`: the four characters of TQDlg_GetStockMarketType (market,
// sub-kind). Empty for a market without kinds.
CString ProductKindOf(const CString& code, const CString& marketType);
// The process's futures table for market "03", options for "04", else the
// securities table.
const TickTable& TickTableForMarket(const CString& marketType);
// The family of `kind` in `table`, or null.
const TickFamily* FindTickFamily(const TickTable& table, const CString& kind);
// The tick (1/10000 of the price) at `price` moving up or down; 100 when no
// range matches.
int TickAt(const TickFamily* family, double price, bool up);
// `price` moved one tick and formatted by the tick's decimals.
CString StepPrice(double price, int tick, bool up);
// The decimals of a tick as the price text shows them ("%d", "%.2f", ...).
CString FormatPrice(long long value, int tick);
