// The platform server record: application version, disclaimer,
// announcements and the server lists that server discovery fills from the
// platform's reply, and the login identity the application adds.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "platform/mfc/collections.h"
#include "platform/mfc/cstring.h"

namespace VRF {

struct _announcement {
  WCHAR type = 0;      // first character of "type"
  WCHAR occasion = 0;  // first character of "occasion"
  CString title;
  CString url;
  CString startDate;  // "sd"
  CString endDate;    // "ed"
};

struct _ip_port {
  CString host;
  std::int32_t port = 0;
  std::int32_t value1 = 0;  // "sl" of platform and news servers, "ct" of trade addresses
  std::int32_t value2 = 0;  // carried along, never interpreted
};

struct _trade_server {
  CString name;
  CArray<_ip_port, const _ip_port&> hosts;
};

struct _quote_server {
  CString host;
  std::int32_t port = 0;
};

struct _quote_serverKind {
  CString kind;
  CString text;
};

struct _appsource {
  CString name;
  CString url;
};

struct _KeyToken {
  CString key;
  CString token;
};

// An announcement of the api-228 reply: id, t, p, k, c, sdt.
struct AnnouncementItem {
  CString id, t, p, k, c, sdt;
};

struct TVChannelItem {
  CString n, t, url, s;
  std::int32_t seq = 0;
};

struct WarrantPreset {
  CString title, broker, type, iao, leverage, remaindays, rate, striked, percentage, iv_l, iv_h,
      v, threshold, spreadratio_l, spreadratio_h;
};

struct _VRF {
  CString appVersion;       // "app" / "ver"
  CString appVersionName;   // "app" / "vn"
  CString appUrl;           // "app" / "url"
  std::int32_t updateEnforced = 0;  // "app" / "enforce"
  CString appDescription;   // "app" / "desc"
  CString appText;          // set by the application
  CString disclaimerId;     // "disclaimer" / "id"
  CString disclaimerTitle;
  CString disclaimerContent;
  CArray<_announcement, const _announcement&> announcements;  // "ann"
  CArray<_appsource, const _appsource&> appSources;
  CArray<_trade_server, const _trade_server&> tradeServers;   // "trade"
  CArray<_quote_server, const _quote_server&> quoteServers;   // "quote", entry "MOSA"
  CArray<_quote_serverKind, const _quote_serverKind&> quoteServerKinds;
  CArray<CString, const CString&> platformHosts;              // "tf"
  CArray<_ip_port, const _ip_port&> brokerHosts;              // "hrx"
  // The platform TCP server the platform manager starts with (its host
  // marks the current server in a discovery reply).
  _ip_port chosenPlatformServer;
  CArray<_KeyToken, const _KeyToken&> keyTokens;
  CArray<CString, const CString&> cdnHosts;                   // "cdn"
  CArray<CString, const CString&> newsUrls;                   // built-in news URL, VRF.ini NEWS
  CArray<_ip_port, const _ip_port&> assistantHosts;           // "ai"
  CArray<_ip_port, const _ip_port&> serviceHosts;             // "kesto"
  std::vector<_ip_port> dataServiceHosts;                     // "qdx"
  std::vector<CString> analysisHosts;                         // "zeph"
  std::vector<CString> exchangeTexts;                         // "ex"
  std::vector<_ip_port> newsHosts;                            // "news": "ip", "sl"
  std::vector<CString> extraTexts;
  std::vector<_ip_port> extraHosts;
  CString texts[5];
  std::int32_t platformHostInUse = 0;  // index into platformHosts
  std::int32_t value1 = 0;
  // Indexes into quoteServers and tradeServers; 0 after every discovery
  // reply.
  std::int32_t selectedQuoteServer = 0;
  std::int32_t selectedTradeServer = 0;
  CString serverLocation;  // "server_location"
  CString locationText;
  // The member identity of the last sign-in: read and written only through
  // ReadMemberIdentity and WriteMemberIdentity below.
  CString userId;          // login "uid"
  CString token;           // login "token"
  CString platformToken;   // login "varkel_token"
  CString memberId;        // login "mem"
  CString platformId;      // "VRK", set by server discovery
  CString applicationId;   // reverse-domain identifier
  CString loginAccount;    // set when the login dialog ends
  std::int32_t loginWay = 0;  // with it: 0 password, 1 SMS code, -1 device
  // The identity InitLocalEnvironment puts here from the request values.
  CString hardwareId;
  CString deviceKey;  // hardware id "_" first 5 and last 5 of the product UUID
  CString sessionText;
  std::int32_t platformSync = 0;  // 0 none, 1 Android, 2 iOS
  std::vector<_ip_port> extraRecords;
  // What the last sign-in granted: read and written only through
  // ReadMemberGrants and WriteMemberGrants below.
  std::map<std::int32_t, CString> authorities;  // login "authority"
  std::int32_t portfolioCount = 0;  // member portfolio entries
  CString announcementPubT;  // api 214 "pub" / "t"
  CString announcementPubD;  // api 214 "pub" / "d"
  std::vector<AnnouncementItem> announcementList;  // newest first
  std::vector<TVChannelItem> tvChannelList;
  std::vector<WarrantPreset> warrantPresetList;
  CString warrantPresetVersion = u"00000000000000";  // sent as "ver"
  CString lastText;
  std::vector<CString> lastList;
  // A newer program file that the finishing step fetches at exit: the
  // flag, and the file's path below the first CDN host ("/dir/name.exe").
  BYTE updatePending = 0;
  CString pendingProgramPath;
  // Set by the application at start-up: the device's machine key, the
  // running system's name, and the user key that names per-user files
  // (empty: "W<platform id><account>").
  CString machineKey;
  CString systemName;
  CString userKey;
};

// The member identity a sign-in leaves in the record. A sign-in writes it
// on the multimedia-timer thread while request and telemetry threads read
// it, so it is copied in and out whole under one process-wide lock: a
// reader never sees a text half replaced, nor one sign-in's member id with
// another's user id.
struct MemberIdentity {
  CString memberId;
  CString userId;
  CString token;
  CString platformToken;
};
MemberIdentity ReadMemberIdentity(const _VRF& record);
// Writes all four; `platformToken` null keeps the one the record holds (a
// reply without "varkel_token").
void WriteMemberIdentity(_VRF& record, const CString& memberId, const CString& userId,
                         const CString& token, const CString* platformToken);

// The authorities and portfolio count a sign-in grants, written on the same
// thread as the identity and guarded by the same lock.
struct MemberGrants {
  std::map<std::int32_t, CString> authorities;
  std::int32_t portfolioCount = 0;
};
MemberGrants ReadMemberGrants(const _VRF& record);
// Adds `authorities` to those the record holds (a mid already there takes
// the new value) and replaces the portfolio count.
void WriteMemberGrants(_VRF& record, const std::map<std::int32_t, CString>& authorities,
                       std::int32_t portfolioCount);

// What the program may download: the patch file list and the product-tree
// list of the last accepted reply. One process-wide instance each; a reply
// appends to the list and replaces path and ver, the update stages empty
// the list before they ask again.
struct PatchFileList {
  struct FileInfo {
    CString name;
    CString ver;
  };
  CString path;
  CString ver;
  CArray<FileInfo, const FileInfo&> list;
};

struct AATreeList {
  struct AATreeInfo {
    CString treeID;
    CString func;
    CString type;
    CString ver;
    CString fileName;
  };
  CString path;
  CString ver;
  CArray<AATreeInfo, const AATreeInfo&> list;
};

// The catalogue of price-alert conditions. The quote module receives the
// process's AlertCondition by reference: member order and types are part
// of the plug-in interface.
struct AlertConditionItem {
  std::int32_t unitKind = 0;  // 0 no unit, 1 a unit other than "HH:MM", 2 "HH:MM"
  CString id;
  CString code;
  CString name;
  CString desc;
  CString unit;
  CString it;
};

struct AlertConditionGroup {
  CString code;
  CString name;
  std::vector<std::pair<CString, CString>> items;  // condition id, that condition's code
};

struct AlertNotifyItem {
  CString display;
  CString desc;
  CString def;
  CString value;
  std::int32_t intValue = 0;
};

struct AlertCondition {
  CString reserved1;  // never filled by the program
  CString reserved2;  // never filled by the program
  CString ver;
  std::map<CString, std::map<CString, std::int32_t>> markets;  // mid -> market type -> index
  std::map<std::int32_t, std::vector<AlertConditionGroup>> groups;  // market index
  std::map<CString, AlertConditionItem> conditions;                 // condition id
  std::map<std::int32_t, AlertNotifyItem> notify;                   // notify value
};

}  // namespace VRF
