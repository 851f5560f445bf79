// Leaves through the update dialog's flushing exit while the process log
// holds a queued line and a platform manager keeps trying a refused port.
// Argument: the folder of the log (Linux form).
#include "api/request_conventions.h"
#include "app/update/patch_restart.h"
#include "foundation/app_log.h"
#include "net/vrf_tcp_manager.h"
#include "platform/base/paths.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  foundation::SetLogClock([] {
    SYSTEMTIME t{};
    t.wYear = 2024;
    t.wMonth = 3;
    t.wDay = 5;
    return t;
  });
  const std::u16string folder = platform::ToWindowsPath(argv[1]);
  Log_init(folder.c_str(), (folder + u"\\Log").c_str());
  Log_writeChar(u"the line before the exit", u'E');

  SVRFManagerConfig config;
  config.servers.push_back({u"127.0.0.1", 9, 1});
  config.pid = u"VRK";
  config.app = u"com.varkel.tq";
  config.ver = u"48";
  config.platform = u"WINDOWS";
  config.hid = u"00155D0A0B0C";
  auto* manager = new CVRFTcpManager(config);
  manager->Start();
  SetVRFTcpManager(manager);

  FlushingExit(0);
}
