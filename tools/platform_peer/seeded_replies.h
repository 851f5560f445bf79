// What the local platform peer answers: one consistent, made-up platform
// whose every list points back at the peer's own listeners on 127.0.0.1.
// Replies are JSON texts in the shapes the platform sends; none of them is
// built with the client's code.
#pragma once

#include <string>

#include "tools/test_peers/member_centre_script.h"

namespace platform_peer {

// The ports of the peer's listeners.
struct Endpoints {
  int platform = 0;   // TLS: both platform connections
  int https = 0;      // platform HTTP requests, CDN files, crash reports
  int telemetry = 0;  // behaviour-analysis sessions
  int quoteProbe = 0, aiProbe = 0, tradeProbe = 0, qdxProbe = 0;  // connection test
};

// "127.0.0.1:<port>"
std::string LoopbackAddress(int port);
// "https://127.0.0.1:<port>"
std::string HttpsBase(const Endpoints& endpoints);

// Server discovery (api 101 and "/v3/getInfo"): the program's own version
// (nothing to install), the disclaimer, every server list.
enum class Transport { kTcp, kHttp };
std::string DiscoveryReply(const Endpoints& endpoints, Transport transport);
// An empty patch file list (api 203, "/v1/getFileList").
std::string FileListReply();
// One product tree (api 207, "/v1/getTree") and its file on the CDN.
std::string TreeListReply();
inline constexpr const char* kTreeFilePath = "/tree/stock.tree";
std::string TreeFileContent();
// Alert conditions (api 206, "/v1/getAlert").
std::string AlertConditionReply();
// Announcements (api 214: the publication line; api 228: two items).
std::string AnnouncementHeadReply();
std::string AnnouncementListReply();
// TV channels (api 235) and warrant presets (api 222).
std::string TvChannelReply();
std::string WarrantPresetReply();
// The main-force favourites (api 169).
std::string FavouritesReply();
// A crash-report upload the server accepted.
std::string CrashUploadReply();

// The demo member: logs in with its mobile number as the account.
inline constexpr const char* kDemoMobile = "0912345678";
inline constexpr const char* kDemoPassword = "demo1234";
peers::MemberEntry DemoMember();

}  // namespace platform_peer
