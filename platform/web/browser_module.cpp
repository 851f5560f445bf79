// The web module's COM entry point: the class factory of the web browser.
#include "platform/com/class_factory.h"
#include "platform/com/web_browser.h"
#include "platform/web/browser_object.h"

namespace {

const platform::ComClassEntry kClasses[] = {{CLSID_WebBrowser, &platform::web::MakeBrowserObject}};

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid,
                                                                             LPVOID* ppv) {
  return platform::GetClassObject(kClasses, rclsid, riid, ppv);
}
