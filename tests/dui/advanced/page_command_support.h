// Shared pieces of the HTML view's page-command tests: a handler that keeps
// the commands it receives, and a page whose only content is one link block
// at its top left corner.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dui/core/dui_handler.h"

namespace webtest {

struct PageCommandRecord {
  CString action;
  std::vector<std::string> values;
};

// The dialog's own handler: page commands go to the parent object's. Takes
// over the text of "tp.online.service", copies the values of the others.
class PageCommandHandler : public CDuiHandler {
 public:
  LRESULT OnDuiMessage(UINT, const CString& name, UINT, WPARAM, LPARAM lParam) override {
    PageCommandRecord command{name, {}};
    if (name == u"tp.online.service") {
      std::unique_ptr<std::string> text(reinterpret_cast<std::string*>(lParam));
      command.values.push_back(*text);
    } else {
      command.values = *reinterpret_cast<std::vector<std::string>*>(lParam);
    }
    commands.push_back(command);
    return 0;
  }
  std::vector<PageCommandRecord> commands;
};

// Background #3050d0, a #f0a010 link block of 120 x 60 pixels at the top
// left corner leading to `link`.
inline std::string PageWithLink(const std::string& link, const std::string& title = "Form") {
  return "<html><head><meta charset='utf-8'><title>" + title + "</title></head>"
         "<body style='margin:0;background:#3050d0'>"
         "<a id=go href='" + link + "' style='display:block;width:120px;height:60px;background:#f0a010'></a>"
         "</body></html>";
}

}  // namespace webtest
