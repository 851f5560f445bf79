#include "modules/quote/quote_analytics.h"

#include "dui/core/dui_system.h"
#include "foundation/behavior_analysis.h"
#include "foundation/singleton_manager.h"
#include "foundation/window_page_code.h"
#include "modules/quote/quote_module.h"

namespace quote_module {

namespace {

bool SwitchOn(const CString& name) { return DuiSystem::IsSwitchOn(name); }

// The names the page-code tables know the module's views by, as a page and
// as a window; empty where the table has no code for that kind.
struct AnalyticsNames {
  const char16_t* view;
  const char16_t* window;
};
AnalyticsNames NamesOf(ViewKind kind) {
  switch (kind) {
    case ViewKind::QuoteList: return {u"view_quotes", u"win_quotes"};
    case ViewKind::Chart: return {u"view_charthistory", u"win_charthistory"};
    case ViewKind::OrderTicket: return {u"view_main_order", u""};
    case ViewKind::News: return {u"", u""};
  }
  return {u"", u""};
}

}  // namespace

void RecordViewShown(ViewKind kind, HWND parent) {
  CSingletonManager* services = State().services;
  if (!services || !services->m_pBehaviorAnalysis) return;
  CBehaviorAnalysis& log = *services->m_pBehaviorAnalysis;
  const AnalyticsNames names = NamesOf(kind);
  // Before the shell hands over its main window no page can be told from
  // a window (nor does the log have a time yet).
  const HWND main = State().mainHwnd;
  if (!main || !parent) return;
  if (::GetAncestor(parent, GA_ROOT) == main) {
    BAPanelEvent page;
    page.name = GetViewPageCode(names.view, &SwitchOn);
    if (!page.name.IsEmpty()) log.RecordPanelEvent(&page);
  } else if (const CString code = GetWindowPageCode(names.window, &SwitchOn); !code.IsEmpty()) {
    log.RecordWindowEvent(code);
  }
}

}  // namespace quote_module
