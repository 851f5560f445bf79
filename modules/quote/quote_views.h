// The stand-in quote module's views: real child windows painted with the
// platform's GDI, for the view types the project's skin names in "myview"
// controls:
//   "quote_list"    a quote list with a header and seeded rows
//   "order_ticket"  an order ticket with its fields
//   "chart"         a chart placeholder (frame, grid and a price line)
//   "news"          the news window's body: news headlines, the platform's
//                   announcements or its TV channels, by the topic that
//                   message 0x4A0 (wParam) chooses (quote_system_bar.h)
// Any other type is not this module's (GetView gives null).
//
// Ownership follows the "myview" control's "user_delete" attribute: without
// it the shell destroys the window and deletes the object; with "1" the
// shell only posts WM_CLOSE, and the view then destroys and deletes itself.
// Views whose window went some other way while the shell no longer held
// them are deleted when the module unloads.
#pragma once

#include "platform/mfc/wnd.h"

namespace quote_module {

enum class ViewKind { QuoteList, OrderTicket, Chart, News };

// Sent on by the shell to the news view when the news window is asked for.
inline constexpr UINT kNewsTopicMessage = 0x4A0;

// The kind of a view type text; false for a type that is not this module's.
bool ViewKindOf(LPCWSTR type, ViewKind& kind);

class QuoteView : public CWnd {
 public:
  QuoteView(ViewKind kind, CString param);
  ~QuoteView() override;

  // Creates the child window of `parent`; false when it cannot.
  bool CreateIn(HWND parent);
  ViewKind GetKind() const { return m_kind; }
  const CString& GetParam() const { return m_strParam; }

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;

 private:
  void Paint(HDC dc, const RECT& client);
  void PaintQuoteList(HDC dc, const RECT& client);
  void PaintOrderTicket(HDC dc, const RECT& client);
  bool TicketIsBar(const RECT& client) const;
  void PaintChart(HDC dc, const RECT& client);
  void PaintNews(HDC dc, const RECT& client);

  ViewKind m_kind;
  CString m_strParam;
  int m_nTopic = 0;  // the news view's NewsTopic
  // Set when the shell asked the view to close: nobody else holds it then.
  bool m_bDeleteOnDestroy = false;
};

// The module's view object of a window, or null (TQDlg_FromHandlePermanent).
QuoteView* FindView(HWND hwnd);

}  // namespace quote_module
