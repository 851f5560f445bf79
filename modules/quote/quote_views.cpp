#include "modules/quote/quote_views.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <string>
#include <set>
#include <vector>

#include "api/server_lists.h"
#include "foundation/vrf_record.h"
#include "modules/quote/quote_system_bar.h"
#include "platform/gdi/gdi.h"

namespace quote_module {

namespace {

// Live view objects of this module, by address. A view leaves it in its
// destructor, whoever deletes it.
struct ViewRegistry {
  std::mutex mutex;
  std::set<QuoteView*> views;

  // At unload the shell holds no view any more (its framework objects went
  // first): objects whose window is gone are deleted; a view whose window
  // still exists stays, as the window system may be gone already.
  ~ViewRegistry() {
    std::set<QuoteView*> left;
    {
      std::lock_guard lock(mutex);
      left.swap(views);
    }
    for (QuoteView* view : left)
      if (!view->GetSafeHwnd()) delete view;
  }
};

ViewRegistry& Registry() {
  static ViewRegistry registry;
  return registry;
}

constexpr COLORREF kBackground = RGB(0x14, 0x18, 0x20);
constexpr COLORREF kGrid = RGB(0x3A, 0x40, 0x4C);
constexpr COLORREF kText = RGB(0xE0, 0xE0, 0xE0);
constexpr COLORREF kHeader = RGB(0x24, 0x2A, 0x36);
constexpr COLORREF kRise = RGB(0xFF, 0x40, 0x40);  // Taiwan: rising prices in red
constexpr COLORREF kFall = RGB(0x20, 0xC0, 0x60);
constexpr int kRowHeight = 24;
// The room between a cell's text and the cell's sides.
constexpr int kCellPadding = 6;

// The quote list's columns (code, name, price, change) and the share of the
// view's width each is given.
constexpr int kQuoteColumns = 4;
constexpr int kColumnSharePercent[kQuoteColumns] = {20, 30, 25, 25};
constexpr int kNameColumn = 1;

// The order ticket drawn as a window: its fields one under the other, each
// kRowHeight high with a gap under it, the buttons below them. The gaps are
// kTicketGap where the height allows and narrow to nothing.
constexpr int kTicketFields = 4;
constexpr int kTicketMargin = 8;
constexpr int kTicketGap = 8;
constexpr int kTicketButtonHeight = kRowHeight + 4;
constexpr int kTicketWindowHeight =
    2 * kTicketMargin + kTicketFields * (kRowHeight + kTicketGap) + kTicketButtonHeight;
// A ticket lower than that is a bar only when it is about as wide as the
// window it is in (this share of it or more): the main window's order bar.
constexpr int kTicketBarWidthPercent = 75;

struct SeededQuote {
  const char16_t* code;
  const char16_t* name;
  const char16_t* price;
  const char16_t* change;
  bool rise;
};

const SeededQuote kSeededQuotes[] = {
    {u"2330", u"台積電", u"1085.00", u"+15.00", true},
    {u"2317", u"鴻海", u"178.50", u"-1.50", false},
    {u"2454", u"聯發科", u"1320.00", u"+25.00", true},
    {u"0050", u"元大台灣50", u"186.35", u"+0.85", true},
    {u"2881", u"富邦金", u"88.20", u"-0.30", false},
};

// What every view paints with, made once for the module's life: a view is
// painted whenever its page comes, and the same few pens, brushes and the
// one font serve them all. Fills and grid lines take the DC's own brush
// and pen in the colour they need.
struct PaintTools {
  HFONT font = CreateFontW(-14, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"微軟正黑體");
  HPEN price = CreatePen(PS_SOLID, 2, kRise);
  ~PaintTools() {
    DeleteObject(font);
    DeleteObject(price);
  }
};

const PaintTools& Tools() {
  static const PaintTools tools;
  return tools;
}

void FillColor(HDC dc, const RECT& rect, COLORREF color) {
  SetDCBrushColor(dc, color);
  FillRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

// Selects the DC's own pen in the grid's colour.
HGDIOBJ SelectGridPen(HDC dc) {
  SetDCPenColor(dc, kGrid);
  return SelectObject(dc, GetStockObject(DC_PEN));
}

void Text(HDC dc, LPCWSTR text, RECT rect, COLORREF color, UINT align) {
  SetTextColor(dc, color);
  DrawTextW(dc, text, -1, &rect, align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

void Line(HDC dc, int x1, int y1, int x2, int y2) {
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
}

int TextWidth(HDC dc, const char16_t* text) {
  SIZE size{};
  GetTextExtentPoint32W(dc, text, static_cast<int>(std::char_traits<char16_t>::length(text)), &size);
  return size.cx;
}

// The quote list's column edges in a view `width` wide. Each column has its
// share of the width, but never less than its widest text: a number cut at
// its left shows another number ("085.00" for 1085.00). The name column
// gives up the room (its names then end in "..."); when even that is not
// enough, the columns at the right that do not fit are left out.
struct QuoteColumns {
  int edges[kQuoteColumns + 1] = {};
  int shown = kQuoteColumns;

  RECT Cell(int column, int top) const {
    return RECT{edges[column] + kCellPadding, top, edges[column + 1] - kCellPadding, top + kRowHeight};
  }
  static UINT Align(int column) {
    if (column == kNameColumn) return DT_LEFT | DT_END_ELLIPSIS;
    return column < kNameColumn ? DT_LEFT : DT_RIGHT;
  }
};

const char16_t* const kQuoteTitles[kQuoteColumns] = {u"代碼", u"名稱", u"成交", u"漲跌"};

// The widest text of each column in the views' font (selected into `dc`),
// measured at the first paint: the texts and the font never change.
const std::array<int, kQuoteColumns>& WidestTexts(HDC dc) {
  static const std::array<int, kQuoteColumns> widest = [dc] {
    std::array<int, kQuoteColumns> measured{};
    for (int c = 0; c < kQuoteColumns; ++c) {
      measured[c] = TextWidth(dc, kQuoteTitles[c]);
      for (const SeededQuote& quote : kSeededQuotes) {
        const char16_t* cells[] = {quote.code, quote.name, quote.price, quote.change};
        measured[c] = std::max(measured[c], TextWidth(dc, cells[c]));
      }
    }
    return measured;
  }();
  return widest;
}

QuoteColumns LayOutQuoteColumns(HDC dc, int width) {
  const std::array<int, kQuoteColumns>& widest = WidestTexts(dc);
  int widths[kQuoteColumns];
  for (int c = 0; c < kQuoteColumns; ++c)
    widths[c] = std::max(width * kColumnSharePercent[c] / 100, widest[c] + 2 * kCellPadding);
  QuoteColumns columns;
  int name = width;
  for (int c = 0; c < kQuoteColumns; ++c)
    if (c != kNameColumn) name -= widths[c];
  while (name < 0 && columns.shown > kNameColumn + 1) {
    --columns.shown;
    name += widths[columns.shown];
    widths[columns.shown] = 0;
  }
  widths[kNameColumn] = std::max(name, 0);
  for (int c = 0; c < kQuoteColumns; ++c) columns.edges[c + 1] = columns.edges[c] + widths[c];
  return columns;
}

}  // namespace

bool ViewKindOf(LPCWSTR type, ViewKind& kind) {
  if (!type) return false;
  const CString text(type);
  if (text == u"quote_list") {
    kind = ViewKind::QuoteList;
  } else if (text == u"order_ticket") {
    kind = ViewKind::OrderTicket;
  } else if (text == u"chart") {
    kind = ViewKind::Chart;
  } else if (text == u"news") {
    kind = ViewKind::News;
  } else {
    return false;
  }
  return true;
}

QuoteView::QuoteView(ViewKind kind, CString param) : m_kind(kind), m_strParam(std::move(param)) {
  std::lock_guard lock(Registry().mutex);
  Registry().views.insert(this);
}

QuoteView::~QuoteView() {
  std::lock_guard lock(Registry().mutex);
  Registry().views.erase(this);
}

bool QuoteView::CreateIn(HWND parent) {
  if (!parent || !::IsWindow(parent)) return false;
  LPCWSTR cls = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW);
  return CreateEx(0, cls, u"RIDuzazView", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 10, 10, parent, nullptr) != FALSE;
}

LRESULT QuoteView::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      HDC dc = BeginPaint(m_hWnd, &paint);
      RECT client{};
      ::GetClientRect(m_hWnd, &client);
      Paint(dc, client);
      EndPaint(m_hWnd, &paint);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    case kNewsTopicMessage:
      if (m_kind == ViewKind::News && wParam <= kTopicChannels) {
        m_nTopic = static_cast<int>(wParam);
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
      }
      return 0;
    case WM_CLOSE:
      // Only the shell closes a view, when it lets go of it.
      m_bDeleteOnDestroy = true;
      DestroyWindow();
      return 0;
    default: return CWnd::WindowProc(msg, wParam, lParam);
  }
}

void QuoteView::PostNcDestroy() {
  if (m_bDeleteOnDestroy) delete this;
}

void QuoteView::Paint(HDC dc, const RECT& client) {
  FillColor(dc, client, kBackground);
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ oldFont = SelectObject(dc, Tools().font);
  switch (m_kind) {
    case ViewKind::QuoteList: PaintQuoteList(dc, client); break;
    case ViewKind::OrderTicket: PaintOrderTicket(dc, client); break;
    case ViewKind::Chart: PaintChart(dc, client); break;
    case ViewKind::News: PaintNews(dc, client); break;
  }
  SelectObject(dc, oldFont);
}

void QuoteView::PaintQuoteList(HDC dc, const RECT& client) {
  const int width = client.right - client.left;
  if (width <= 0) return;
  const QuoteColumns columns = LayOutQuoteColumns(dc, width);
  FillColor(dc, RECT{0, 0, width, kRowHeight}, kHeader);
  for (int c = 0; c < columns.shown; ++c)
    Text(dc, kQuoteTitles[c], columns.Cell(c, 0), kText, columns.Align(c));
  const HGDIOBJ oldPen = SelectGridPen(dc);
  int y = kRowHeight;
  for (const SeededQuote& quote : kSeededQuotes) {
    if (y >= client.bottom) break;
    const COLORREF color = quote.rise ? kRise : kFall;
    const char16_t* cells[] = {quote.code, quote.name, quote.price, quote.change};
    for (int c = 0; c < columns.shown; ++c)
      Text(dc, cells[c], columns.Cell(c, y), c < 2 ? kText : color, columns.Align(c));
    Line(dc, 0, y + kRowHeight - 1, width, y + kRowHeight - 1);
    y += kRowHeight;
  }
  SelectObject(dc, oldPen);
}

// A ticket is drawn as a window unless it is lower than the window needs
// and has a bar's width. The form does not follow the height alone: the
// rows of a split page differ in height (every row but the last is a share
// of the page, dividers included, and the last one gets what is left: on
// page 10 it is 12 pixels lower), so a rule by height would make the last
// row's ticket alone a bar at some heights of the main window.
bool QuoteView::TicketIsBar(const RECT& client) const {
  const int width = client.right - client.left;
  const int height = client.bottom - client.top;
  if (height >= kTicketWindowHeight) return false;
  RECT around{};
  const HWND parent = ::GetParent(m_hWnd);
  if (!parent || !::GetClientRect(parent, &around)) return false;
  return width * 100 >= (around.right - around.left) * kTicketBarWidthPercent;
}

void QuoteView::PaintOrderTicket(HDC dc, const RECT& client) {
  const int width = client.right - client.left;
  const int height = client.bottom - client.top;
  const char16_t* labels[] = {u"商品", u"買賣", u"價格", u"數量"};
  const char16_t* values[] = {u"2330 台積電", u"買進", u"1085.00", u"1"};
  const HGDIOBJ oldPen = SelectGridPen(dc);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  RECT buy{};
  RECT sell{};
  if (!TicketIsBar(client)) {
    // A window: the fields one under the other, the buttons below them;
    // the gaps narrow in a lower area.
    const int spare = height - (kTicketWindowHeight - kTicketFields * kTicketGap);
    const int gap = std::clamp(spare / kTicketFields, 0, kTicketGap);
    int y = kTicketMargin;
    for (int i = 0; i < kTicketFields; ++i) {
      Text(dc, labels[i], RECT{8, y, 60, y + kRowHeight}, kText, DT_LEFT);
      Rectangle(dc, 64, y, width - 8, y + kRowHeight);
      Text(dc, values[i], RECT{70, y, width - 14, y + kRowHeight}, kText, DT_LEFT);
      y += kRowHeight + gap;
    }
    buy = RECT{8, y, width / 2 - 4, y + kTicketButtonHeight};
    sell = RECT{width / 2 + 4, y, width - 8, y + kTicketButtonHeight};
  } else {
    // A bar: the fields side by side, labels above them, and the buttons
    // after them.
    const int cell = (width - 16) / 6;
    for (int i = 0; i < kTicketFields; ++i) {
      const int x = 8 + i * cell;
      Text(dc, labels[i], RECT{x, 8, x + cell - 8, 8 + kRowHeight}, kText, DT_LEFT);
      Rectangle(dc, x, 12 + kRowHeight, x + cell - 8, 12 + 2 * kRowHeight);
      Text(dc, values[i], RECT{x + 6, 12 + kRowHeight, x + cell - 14, 12 + 2 * kRowHeight}, kText, DT_LEFT);
    }
    buy = RECT{8 + 4 * cell, 8, 8 + 5 * cell - 8, 12 + 2 * kRowHeight};
    sell = RECT{8 + 5 * cell, 8, 8 + 6 * cell - 8, 12 + 2 * kRowHeight};
  }
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  FillColor(dc, buy, kRise);
  Text(dc, u"買進", buy, kText, DT_CENTER);
  FillColor(dc, sell, kFall);
  Text(dc, u"賣出", sell, kText, DT_CENTER);
}

void QuoteView::PaintChart(HDC dc, const RECT& client) {
  const int width = client.right - client.left;
  const int height = client.bottom - client.top;
  if (width <= 20 || height <= 20) return;
  const HGDIOBJ oldPen = SelectGridPen(dc);
  for (int i = 1; i < 4; ++i) Line(dc, 0, height * i / 4, width, height * i / 4);
  for (int i = 1; i < 6; ++i) Line(dc, width * i / 6, 0, width * i / 6, height);
  // A fixed price path, scaled to the view.
  static constexpr int kPath[] = {60, 52, 58, 45, 48, 35, 40, 30, 38, 25, 28, 20};
  constexpr int kCount = static_cast<int>(std::size(kPath));
  POINT points[kCount];
  for (int i = 0; i < kCount; ++i)
    points[i] = POINT{width * i / (kCount - 1), height * kPath[i] / 80};
  SelectObject(dc, Tools().price);
  Polyline(dc, points, kCount);
  SelectObject(dc, oldPen);
  Text(dc, m_strParam.IsEmpty() ? u"2330" : m_strParam.GetString(), RECT{6, 4, width - 6, 24}, kText, DT_LEFT);
}

void QuoteView::PaintNews(HDC dc, const RECT& client) {
  const int width = client.right - client.left;
  if (width <= 0) return;
  static const char16_t* const kHeadlines[] = {
      u"台股早盤震盪，電子權值股撐盤", u"外資連三買，加權指數站穩季線", u"央行理監事會議今登場，市場靜待利率決策",
      u"半導體族群走強，成交量放大", u"美股四大指數收紅，科技股領漲"};
  const char16_t* heading = u"新聞";
  std::vector<CString> lines;
  const VRF::_VRF& record = PlatformRecord();
  if (m_nTopic == kTopicAnnouncements) {
    heading = u"公告";
    for (const VRF::AnnouncementItem& item : record.announcementList) lines.push_back(item.t);
    if (lines.empty()) lines.emplace_back(u"目前沒有公告");
  } else if (m_nTopic == kTopicChannels) {
    heading = u"影音頻道";
    for (const VRF::TVChannelItem& channel : record.tvChannelList) lines.push_back(channel.n);
    if (lines.empty()) lines.emplace_back(u"目前沒有頻道");
  } else {
    for (const char16_t* headline : kHeadlines) lines.emplace_back(headline);
  }
  FillColor(dc, RECT{0, 0, width, kRowHeight}, kHeader);
  Text(dc, heading, RECT{8, 0, width - 8, kRowHeight}, kText, DT_LEFT);
  int y = kRowHeight;
  for (const CString& line : lines) {
    if (y >= client.bottom) break;
    Text(dc, line.GetString(), RECT{8, y, width - 8, y + kRowHeight}, kText, DT_LEFT);
    y += kRowHeight;
  }
}

QuoteView* FindView(HWND hwnd) {
  if (!hwnd) return nullptr;
  std::lock_guard lock(Registry().mutex);
  for (QuoteView* view : Registry().views)
    if (view->GetSafeHwnd() == hwnd) return view;
  return nullptr;
}

}  // namespace quote_module
