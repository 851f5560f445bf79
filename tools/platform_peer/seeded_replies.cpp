/*
 * Builds the peer's replies as fixed texts, joined by hand without a JSON library. Nothing escapes
 * the literals, so text added to them must already be valid inside a JSON string; the disclaimer
 * alone passes through an encoder. Discovery fills in the ports from Endpoints, and the versioned
 * lists share one version constant. No function keeps state, so equal arguments give equal
 * replies. Some replies refer to each other's values, such as the tree list and the path of its
 * file, and have to be changed together.
 */
#include "tools/platform_peer/seeded_replies.h"

#include <cstdio>

namespace platform_peer {

namespace {

// The list version every seeded list carries; the client keeps it and
// asks with it the next time, so unchanged lists are not sent again.
constexpr const char* kListVersion = "20260101000000";

// The disclaimer travels form-URL-encoded ("+" for a space).
std::string FormEncode(const std::string& text) {
  std::string out;
  // The bytes are taken as unsigned so that those of UTF-8 text stay in 0x80 to 0xFF; a negative
  // char would be widened and print as FFFFFFE6 instead of E6.
  for (unsigned char c : text) {
    // Quotes, backslashes and line ends fall outside this set and get encoded, so the result can
    // stand in a JSON string as it is. A literal "+" becomes "%2B" and cannot be confused with a
    // space.
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
        c == '.' || c == '_') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      // Room for the percent sign, two digits and the terminator. The character 本 is the bytes E6
      // 9C AC and comes out as "%E6%9C%AC".
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

// Long enough that the agreement has to be scrolled to its end.
std::string DisclaimerText() {
  static const char* const kParagraphs[] = {
      "本風險預告書係依據相關法令規定訂定，請您於使用本服務前詳細閱讀。",
      "一、本程式所提供之行情、資訊及分析內容僅供參考，不構成任何投資建議或買賣邀約。",
      "二、證券投資具有風險，價格可能因市場、產業、政治及經濟等因素而大幅波動，您可能損失全部投資本金。",
      "三、行情資料可能因網路傳輸、系統維護或其他不可抗力因素而延遲、中斷或錯誤，請以交易所公告為準。",
      "四、透過網路下單時，委託可能因連線狀況而無法即時送達，請務必確認委託及成交回報。",
      "五、您應妥善保管帳號、密碼及驗證碼，切勿交付他人使用；因保管不當所生之損失由您自行負擔。",
      "六、融資融券、權證、期貨及選擇權等商品具有槓桿效果，損益可能遠大於原始投入金額。",
      "七、過去之績效不代表未來之表現，任何分析工具之訊號均不保證獲利。",
      "八、本公司得因系統維護、法令變更或其他必要情形，暫停或調整部分服務內容，並於網站公告。",
      "九、您於本程式中之操作紀錄，得為服務改善及客戶服務之目的而予以蒐集及分析。",
      "十、如您對本風險預告書內容有任何疑問，請於同意前洽詢客服人員。",
      "本人已詳細閱讀並充分瞭解上述各項風險，並同意自行承擔投資之一切風險。",
  };
  std::string text;
  // A blank line follows each paragraph, the last one too, so the encoded text ends in "%0A%0A".
  for (const char* paragraph : kParagraphs) text += std::string(paragraph) + "\n\n";
  return text;
}

}  // namespace

std::string LoopbackAddress(int port) { return "127.0.0.1:" + std::to_string(port); }

std::string HttpsBase(const Endpoints& endpoints) {
  return "https://" + LoopbackAddress(endpoints.https);
}

std::string DiscoveryReply(const Endpoints& e, Transport transport) {
  // The two transports differ in one member: over HTTP a trade server
  // lists its addresses, as stage 101 each object carries one.
  const std::string tradeAddress = "\"" + LoopbackAddress(e.tradeProbe) + "\"";
  const std::string tradeIp =
      transport == Transport::kHttp ? "[" + tradeAddress + "]" : tradeAddress;
  const std::string platform = LoopbackAddress(e.platform);
  const std::string https = HttpsBase(e);
  // Starting from a std::string makes each "+" a string concatenation; two bare literals cannot be
  // added.
  return std::string("{\"code\":\"00000\",\"server_location\":\"1\",") +
         "\"app\":{\"ver\":\"48\",\"vn\":\"4.8.0\",\"url\":\"\",\"enforce\":\"N\",\"desc\":\"\"}," +
         "\"disclaimer\":{\"id\":\"1\",\"title\":\"風險預告書\",\"content\":\"" +
         FormEncode(DisclaimerText()) + "\"}," +
         "\"ann\":[{\"type\":\"N\",\"occasion\":\"L\",\"title\":\"本機測試平台\",\"url\":\"\","
         "\"sd\":\"20260101\",\"ed\":\"20361231\"}]," +
         "\"trade\":[{\"name\":\"本機交易\",\"ip\":" + tradeIp + ",\"ct\":\"0\"}]," +
         "\"quote\":[{\"name\":\"MOSA\",\"ip\":[\"" + LoopbackAddress(e.quoteProbe) + "\"]}]," +
         "\"tf\":[{\"ip\":\"" + https + "\",\"sl\":\"1\"}]," +
         "\"hrx\":[{\"ip\":\"" + platform + "\",\"sl\":\"1\"}]," +
         "\"kesto\":[\"" + platform + "\"]," +
         "\"cdn\":[\"" + https + "\"]," +
         "\"ai\":[\"" + LoopbackAddress(e.aiProbe) + "\"]," +
         "\"qdx\":[\"" + LoopbackAddress(e.qdxProbe) + "\"]," +
         "\"zeph\":[]," +
         "\"ex\":[\"" + https + "\"]," +
         "\"news\":[]}";
}

std::string FileListReply() {
  // The empty list names no file, so nothing has to exist under the path given here.
  return std::string("{\"code\":\"00000\",\"ver\":\"") + kListVersion +
         "\",\"path\":\"/patch/\",\"list\":[]}";
}

std::string TreeListReply() {
  // The path and fileName together give "/tree/stock.tree", the value of kTreeFilePath; a change
  // to one needs the same change in the other.
  return std::string("{\"code\":\"00000\",\"ver\":\"") + kListVersion +
         "\",\"path\":\"/tree/\",\"list\":[{\"treeID\":\"1\",\"func\":\"stock\",\"type\":\"1\","
         "\"ver\":\"" + kListVersion + "\",\"fileName\":\"stock.tree\"}]}";
}

std::string TreeFileContent() {
  // One product per line, with code, name, market and industry split by "|". The text is not JSON,
  // and every line, the last included, ends in a line feed.
  return "2330|台積電|TSE|半導體業\n"
         "2317|鴻海|TSE|其他電子業\n"
         "2454|聯發科|TSE|半導體業\n"
         "2412|中華電|TSE|通信網路業\n"
         "6488|環球晶|OTC|半導體業\n";
}

std::string AlertConditionReply() {
  // The strings in each group's "items" are ids from "condition": market 1 offers 1 to 3 under
  // PRICE and 4 under OTHER, market 2 offers just 1 and 2. A new condition needs its id in a group
  // as well to be offered there. One "notify" entry carries "def":"Y".
  return std::string("{\"code\":\"00000\",\"ver\":\"") + kListVersion + "\"," +
         "\"condition\":["
         "{\"id\":\"1\",\"code\":\"P_UP\",\"name\":\"股價高於\",\"desc\":\"成交價大於等於設定值\","
         "\"unit\":\"元\",\"it\":\"1\"},"
         "{\"id\":\"2\",\"code\":\"P_DN\",\"name\":\"股價低於\",\"desc\":\"成交價小於等於設定值\","
         "\"unit\":\"元\",\"it\":\"1\"},"
         "{\"id\":\"3\",\"code\":\"CHG\",\"name\":\"漲跌幅達\",\"desc\":\"漲跌幅絕對值達設定值\","
         "\"unit\":\"%\",\"it\":\"2\"},"
         "{\"id\":\"4\",\"code\":\"TIME\",\"name\":\"指定時間\",\"desc\":\"到達設定時間時通知\","
         "\"unit\":\"HH:MM\",\"it\":\"3\"}],"
         "\"markets\":["
         "{\"mid\":\"1\",\"mt\":\"1-2\",\"group\":[{\"code\":\"PRICE\",\"name\":\"價格\","
         "\"items\":[\"1\",\"2\",\"3\"]},{\"code\":\"OTHER\",\"name\":\"其他\",\"items\":[\"4\"]}]},"
         "{\"mid\":\"2\",\"mt\":\"\",\"group\":[{\"code\":\"PRICE\",\"name\":\"價格\","
         "\"items\":[\"1\",\"2\"]}]}],"
         "\"notify\":["
         "{\"display\":\"一次\",\"desc\":\"觸發後停止\",\"value\":\"1\",\"def\":\"Y\"},"
         "{\"display\":\"每日一次\",\"desc\":\"每日觸發一次\",\"value\":\"2\",\"def\":\"N\"}]}";
}

std::string AnnouncementHeadReply() {
  return "{\"code\":\"00000\",\"pub\":{\"t\":\"本機測試平台公告\",\"d\":\"2026-01-01\"}}";
}

std::string AnnouncementListReply() {
  // The entries stand newest first, the one of 2 January before that of 1 January.
  return "{\"code\":\"00000\",\"list\":["
         "{\"id\":\"1\",\"t\":\"歡迎使用本機測試平台\",\"p\":\"0\",\"k\":\"\",\"c\":\"1\","
         "\"sdt\":\"2026-01-02 08:00:00\"},"
         "{\"id\":\"2\",\"t\":\"系統維護時間為每日凌晨二時至四時\",\"p\":\"0\",\"k\":\"\",\"c\":\"1\","
         "\"sdt\":\"2026-01-01 08:00:00\"}]}";
}

std::string TvChannelReply() {
  // "seq" is a JSON number here, while the other members, "s" included, are strings.
  return "{\"code\":\"00000\",\"list\":["
         "{\"n\":\"財經台\",\"t\":\"live\",\"url\":\"\",\"s\":\"1\",\"seq\":1},"
         "{\"n\":\"盤後分析\",\"t\":\"vod\",\"url\":\"\",\"s\":\"1\",\"seq\":2}]}";
}

std::string WarrantPresetReply() {
  // Numbers travel as strings, and a filter that is not set stays in the entry as an empty string,
  // so both presets have the same members.
  return std::string("{\"code\":\"00000\",\"ver\":\"") + kListVersion + "\",\"list\":[" +
         "{\"title\":\"短天期價內\",\"broker\":\"\",\"type\":\"C\",\"iao\":\"1\",\"leverage\":\"3\","
         "\"remaindays\":\"60\",\"rate\":\"\",\"striked\":\"\",\"percentage\":\"\",\"iv_l\":\"\","
         "\"iv_h\":\"\",\"v\":\"100\",\"threshold\":\"\",\"spreadratio_l\":\"\","
         "\"spreadratio_h\":\"3\"},"
         "{\"title\":\"長天期價外\",\"broker\":\"\",\"type\":\"P\",\"iao\":\"2\",\"leverage\":\"5\","
         "\"remaindays\":\"180\",\"rate\":\"\",\"striked\":\"\",\"percentage\":\"\",\"iv_l\":\"\","
         "\"iv_h\":\"\",\"v\":\"50\",\"threshold\":\"\",\"spreadratio_l\":\"\","
         "\"spreadratio_h\":\"5\"}]}";
}

// Both codes also appear in TreeFileContent, which keeps the favourites within the seeded
// products.
std::string FavouritesReply() { return "{\"code\":\"00000\",\"list\":[\"2330\",\"2317\"]}"; }

// The code has four zeros here, where the other replies in this file have five.
std::string CrashUploadReply() { return "{\"code\":\"0000\"}"; }

// Account, mobile and uid are deliberately one number, so a change to kDemoMobile moves all three
// together.
peers::MemberEntry DemoMember() {
  peers::MemberEntry member;
  member.account = kDemoMobile;
  // The password goes in as its plain characters; no hashing or encoding happens here.
  member.passwordBytes = kDemoPassword;
  member.mobile = kDemoMobile;
  member.mem = "M20260001";
  member.token = "demo-session-token";
  member.uid = kDemoMobile;
  member.accountToken = "demo-account-token";
  // This is a JSON text held in a string, with its own brackets and quotes, and not a list that
  // gets serialised later.
  member.authorityJson =
      "[{\"mid\":\"1\",\"push\":\"A\"},{\"mid\":\"2\",\"push\":\"A\"},{\"mid\":\"3\",\"push\":\"B\"}]";
  member.portfolio = 2;
  return member;
}

}  // namespace platform_peer
