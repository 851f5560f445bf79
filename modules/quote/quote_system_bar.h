// The quote module's answer to the main window's system bar ("新聞", "公告",
// "訊息中心", "會員中心", "影音頻道"): the buttons are the module's, as the
// shell only opens what a module asks for. A click (on the bar, or on its
// entry in the bar's "更多" menu, which reaches every listed handler) asks
// the main window for its window:
//   "systembar_news"          0x4AF, topic 0: the news window with the news
//   "systembar_announcement"  0x4AF, topic 1: the same window with the
//                             platform's announcements
//   "systembar_youtube"       0x4AF, topic 2: the same window with the TV
//                             channels
//   "systembar_member"        0x4FF: the member centre
//   "systembar_message"       the message centre, which the shell made
//                             hidden at start: shown in front of the
//                             other windows, and built again once closed
// The topic travels on to the news view (0x4A0, quote_views.h).
//
// The handler is the module's answer to TQDlg_GetPanelHandler for the name
// below; the shell's runtime owns and deletes it. UI thread only.
#pragma once

#include "platform/mfc/cstring.h"

class CDuiHandler;

namespace quote_module {

inline constexpr char16_t kSystemBarHandler[] = u"DuiHandlerSystemBar";

// Messages the system bar posts to the main window.
inline constexpr UINT kShowNewsWindow = 0x4AF;    // wParam the topic below, lParam 0
inline constexpr UINT kShowMemberCentre = 0x4FF;  // no values
enum NewsTopic : WPARAM { kTopicNews = 0, kTopicAnnouncements = 1, kTopicChannels = 2 };

// A new handler for the name above; null for any other name.
CDuiHandler* NewSystemBarHandler(const CString& name);

}  // namespace quote_module
