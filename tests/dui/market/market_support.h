// Shared pieces of the market controls' tests: the advanced controls'
// environment with this library's factory entries added to its runtime,
// and dialogs whose window can be asked for panel handlers.
#pragma once

#include <string>
#include <vector>

#include "dui/market/market_controls.h"
#include "tests/dui/advanced/advanced_support.h"

namespace mkttest {

using namespace advtest;

// The basic and advanced rows before the runtime starts, the market
// entries once it runs.
class MarketEnvironment : public AdvancedEnvironment {
 public:
  explicit MarketEnvironment(const std::string& resourceEntries = "") : AdvancedEnvironment(resourceEntries) {
    RegisterMarketControls();
  }
};

// A dialog that records the panel handlers its controls ask it for (the
// application's dialogs look them up in the plug-in modules).
class CHandlerRequestDialog : public CDlgBase {
 public:
  using CDlgBase::CDlgBase;
  void AttachPanelHandler(CControlBase* control, const CString& handlerName) override {
    requests.emplace_back(control, handlerName);
  }
  std::vector<std::pair<CControlBase*, CString>> requests;
};

inline std::unique_ptr<CHandlerRequestDialog> MakeRequestDialog(const std::string& body, int width = 400,
                                                                int height = 300) {
  const std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><dlg name=\"dlg_market\" width=\"" +
                          std::to_string(width) + "\" height=\"" + std::to_string(height) +
                          "\" crbk=\"202020\"><base></base><body>" + body + "</body></dlg>";
  auto dialog = std::make_unique<CHandlerRequestDialog>(kTemplateId, nullptr, TRUE);
  dialog->SetXmlContent(CString(platform::Utf8ToUtf16(xml)));
  dialog->Create(kTemplateId, nullptr);
  t::PumpUntilIdle();
  return dialog;
}

}  // namespace mkttest
