// The media module's entry point: the class factory of the media player.
#include "platform/com/class_factory.h"
#include "platform/media/media_player.h"

namespace {

const platform::ComClassEntry kClasses[] = {
    {CLSID_WindowsMediaPlayer, &platform::MakeComObject<platform::media::MediaPlayerObject>},
};

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid,
                                                                             LPVOID* ppv) {
  return platform::GetClassObject(kClasses, rclsid, riid, ppv);
}
