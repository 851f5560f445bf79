// The content stages against the platform peer: announcements shown once or
// once a day over several starts, TV channels and warrant presets.
#include <gtest/gtest.h>

#include "api/content_stages.h"
#include "api/local_environment.h"
#include "api/request_conventions.h"
#include "platform/base/utf.h"
#include "tests/api/support/discovery_test_support.h"
#include "tests/api/support/request_test_support.h"

using peers::PeerAction;

namespace {

// Runs the announcement, TV channel and warrant preset stages and checks what they leave in the
// shared discovery record. Each test opens a RequestScene, and then either asks a scripted
// platform peer through the TCPGet calls or hands reply text straight to a parser. What was
// already seen is kept in User_Instructions.ini, so tests that act out a new start clear the list
// in memory and leave that file alone. The date comes from g_now, which has to be set before the
// clock is switched to Now.
SYSTEMTIME g_now{};
SYSTEMTIME Now() { return g_now; }
void SetDay(int day) {
  // Clearing the rest fixes the time at exactly 09:00:00.000, which the t in the request body ends
  // with.
  g_now = SYSTEMTIME{};
  g_now.wYear = 2024;
  g_now.wMonth = 3;
  g_now.wDay = static_cast<WORD>(day);
  g_now.wHour = 9;
}

// Keeps the order of the list, so a comparison also checks the sorting.
std::vector<std::string> Ids() {
  std::vector<std::string> ids;
  for (const auto& item : apitest::Record().announcementList)
    ids.push_back(platform::Utf16ToUtf8(std::u16string_view(item.id.GetString(), item.id.GetLength())));
  return ids;
}

// Three kinds by p: "3" is shown once, "1" once a day and "0" at every start. The entries are not
// in date order; by sdt, newest first, they are 22, 4, 14, 21, 30.
const char* kAnnouncements =
    "{\"code\":\"00000\",\"list\":["
    "{\"id\":\"14\",\"t\":\"a\",\"p\":\"3\",\"k\":\"\",\"c\":\"1\",\"sdt\":\"2021-06-14 09:30:00\"},"
    "{\"id\":\"4\",\"t\":\"b\",\"p\":\"3\",\"k\":\"\",\"c\":\"1\",\"sdt\":\"2021-06-15 08:00:00\"},"
    "{\"id\":\"21\",\"t\":\"c\",\"p\":\"1\",\"k\":\"\",\"c\":\"1\",\"sdt\":\"2021-06-13 08:00:00\"},"
    "{\"id\":\"22\",\"t\":\"d\",\"p\":\"1\",\"k\":\"\",\"c\":\"1\",\"sdt\":\"2021-06-16 08:00:00\"},"
    "{\"id\":\"30\",\"t\":\"e\",\"p\":\"0\",\"k\":\"\",\"c\":\"1\",\"sdt\":\"2021-06-12 08:00:00\"}]}";

TEST(ContentStages, AnnouncementsOverStartsAndDays) {
  apitest::RequestScene scene;
  peers::PlatformPeer peer(apitest::RequestScene::PeerOptions());
  peer.On(228, 1, {PeerAction::Reply(kAnnouncements)});
  // InitLocalEnvironment makes USER\UPDATE at start-up.
  scene.Folder().Write("USER/UPDATE/User_Instructions.ini", "");
  ASSERT_TRUE(scene.ConnectVrf(peer));
  struct Start {
    int day;
    std::vector<std::string> ids;  // newest first
  } starts[] = {
      {5, {"22", "4", "14", "21", "30"}},  // first start: everything
      {5, {"30"}},                         // same day: p "1" and p "3" passed over
      {6, {"22", "21", "30"}},             // next day: p "1" again, p "3" never
  };
  for (const Start& start : starts) {
    SetDay(start.day);
    api::SetLocalTimeSourceForTests(&Now);
    // Stands for a new process: memory is empty while the ini file keeps the seen ids and the last
    // day.
    apitest::Record().announcementList.clear();
    CString code, errorText;
    EXPECT_EQ(TCPGetAnnouncement2(code, errorText), kStageDone);
    EXPECT_EQ(Ids(), start.ids) << start.day;
  }
  CString ids;
  ReadAnnouncementNote(ids, u"ReadIDList");
  // Only p "3" ids are remembered, in the order of the reply and not of the display; 21 and 22 go
  // by LoginDate instead.
  EXPECT_EQ(ids, CString(u",14,4"));
  CString date;
  ReadAnnouncementNote(date, u"LoginDate");
  EXPECT_EQ(date, CString(u"2024-03-06"));
  const auto bodies = peer.Requests(228);
  ASSERT_FALSE(bodies.empty());
  // Only the first request is compared, so t belongs to day 5.
  EXPECT_EQ(bodies[0].body,
            "{\"pid\":\"VRK\",\"app_key\":\"com.varkel.tq\",\"app_ver\":\"48\",\"platform\":"
            "\"WINDOWS\",\"device\":\"PC\",\"hid\":\"00155D0A0B0C\",\"t\":\"20240305090000000\"}");
}

// Ids are matched between commas: 4 is on the list and is dropped, while 40 and 1 pass although
// the list contains 4 and 14.
TEST(ContentStages, SeenIdsAreWholeIdsAndReadWhole) {
  apitest::RequestScene scene;
  // A list longer than the old 2048-character cut, ending in the id 4.
  std::string list;
  // 600 ids of five characters each plus ",14,4" make 3005 characters. The id 4 comes last, so a
  // cut list would let it through again.
  for (int i = 1000; i < 1600; ++i) list += "," + std::to_string(i);
  list += ",14,4";
  scene.Folder().Write("USER/UPDATE/User_Instructions.ini",
                       "[Announcement]\r\nReadIDList=" + list + "\r\n");
  CString read;
  ReadAnnouncementNote(read, u"ReadIDList");
  EXPECT_EQ(read.GetLength(), static_cast<int>(list.size()));
  apitest::Record().announcementList.clear();
  EXPECT_TRUE(ParseAnnouncement2Reply(
      "{\"list\":[{\"id\":\"4\",\"p\":\"3\"},{\"id\":\"40\",\"p\":\"3\"},{\"id\":\"1\",\"p\":\"3\"}]}"));
  EXPECT_EQ(Ids(), (std::vector<std::string>{"40", "1"}));
}

// Entries are checked against the ids seen before this reply, not against each other, so both 7s
// are taken and both are noted.
TEST(ContentStages, AnIdRepeatedInOneReplyIsTakenEachTime) {
  apitest::RequestScene scene;
  scene.Folder().Write("USER/UPDATE/User_Instructions.ini", "[Announcement]\r\n");
  apitest::Record().announcementList.clear();
  EXPECT_TRUE(ParseAnnouncement2Reply("{\"list\":[{\"id\":\"7\",\"p\":\"3\"},{\"id\":\"7\",\"p\":\"3\"}]}"));
  EXPECT_EQ(Ids(), (std::vector<std::string>{"7", "7"}));
  CString ids;
  ReadAnnouncementNote(ids, u"ReadIDList");
  EXPECT_EQ(ids, CString(u",7,7"));
  // The next start has seen it.
  apitest::Record().announcementList.clear();
  EXPECT_TRUE(ParseAnnouncement2Reply("{\"list\":[{\"id\":\"7\",\"p\":\"3\"}]}"));
  EXPECT_TRUE(Ids().empty());
}

TEST(ContentStages, AnnouncementRefusals) {
  apitest::RequestScene scene;
  // One entry that is no object spoils the whole announcement list, unlike the TV channels and
  // warrant presets, where such an entry is skipped.
  for (const char* reply : {"{\"code\":\"90001\",\"list\":[{\"id\":\"1\"}]}", "{\"list\":[]}",
                            "{\"code\":\"00000\"}", "not json", "{\"list\":[{\"id\":\"1\"},3]}"}) {
    EXPECT_FALSE(ParseAnnouncement2Reply(reply)) << reply;
  }
  CString code;
  // This parser returns true even for a refusal code and hands the code on for the caller to
  // judge. The number in d is not taken as text, so that field stays empty.
  EXPECT_TRUE(ParseAnnouncement1Reply("{\"code\":\"90001\",\"pub\":{\"t\":\"T\",\"d\":5}}", code));
  EXPECT_EQ(code, CString(u"90001"));
  EXPECT_EQ(apitest::Record().announcementPubT, CString(u"T"));
  EXPECT_TRUE(apitest::Record().announcementPubD.IsEmpty());
}

TEST(ContentStages, StageResults) {
  apitest::RequestScene scene;
  peers::PlatformPeer peer(apitest::RequestScene::PeerOptions());
  peer.On(214, 3, {PeerAction::Reply("{\"code\":\"80001\",\"pub\":{\"t\":\"T1\"}}")});
  peer.On(235, 1, {PeerAction::Reply("{\"code\":\"00000\",\"list\":[{\"n\":\"台\",\"seq\":\"3\"},"
                                     "7,{\"n\":\"B\",\"seq\":2}]}")});
  ASSERT_TRUE(scene.ConnectVrf(peer));
  CString code, errorText;
  // The stage is refused for code 80001, but the pub text in the same reply is stored all the
  // same.
  EXPECT_EQ(TCPGetAnnouncement1(code, errorText), kStageRefused);
  EXPECT_EQ(apitest::Record().announcementPubT, CString(u"T1"));
  EXPECT_EQ(TCPGetTVChannel(code), kStageDone);
  const auto& channels = apitest::Record().tvChannelList;
  ASSERT_EQ(channels.size(), 2u);
  EXPECT_EQ(channels[0].n, CString(u"台"));
  // The seq "3" is a text and not a number, so it counts as 0. The bare 7 between the entries is
  // skipped.
  EXPECT_EQ(channels[0].seq, 0);
  EXPECT_EQ(channels[1].seq, 2);
}

TEST(ContentStages, HeldStagesArePassedOver) {
  apitest::RequestScene scene;
  ASSERT_TRUE(scene.HoldVrf());
  CString code, errorText;
  // A held manager lets the stages count as done with nothing fetched, so start-up can go on;
  // having no manager at all is a transport failure with error text "1".
  EXPECT_EQ(TCPGetAnnouncement1(code, errorText), kStageDone);
  EXPECT_EQ(TCPGetAnnouncement2(code, errorText), kStageDone);
  EXPECT_EQ(TCPGetTVChannel(code), kStageDone);
  EXPECT_NE(apitest::LogText().find("略過228階段"), std::string::npos);
  SetVRFTcpManager(nullptr);
  EXPECT_EQ(TCPGetAnnouncement1(code, errorText), kStageTransportFailed);
  EXPECT_EQ(errorText, CString(u"1"));
}

TEST(ContentStages, WarrantPresets) {
  apitest::RequestScene scene;
  CString text;
  EXPECT_FALSE(ParseWarrantPresetList("{\"ver\":\"20240301000000\",\"code\":\"80001\"}", text));
  // On a refusal the text is the server's message, or the code when there is none. The list
  // version is stored even then.
  EXPECT_EQ(text, CString(u"80001"));
  EXPECT_EQ(apitest::Record().warrantPresetVersion, CString(u"20240301000000"));
  EXPECT_FALSE(ParseWarrantPresetList("{\"code\":\"90001\",\"message\":\"停用\"}", text));
  EXPECT_EQ(text, CString(u"停用"));
  // A missing code is no refusal here, and the entry "x", which is no object, is passed over.
  EXPECT_TRUE(ParseWarrantPresetList(
      "{\"list\":[{\"title\":\"牛\",\"spreadratio_h\":\"9\"},\"x\"]}", text));
  ASSERT_EQ(apitest::Record().warrantPresetList.size(), 1u);
  EXPECT_EQ(apitest::Record().warrantPresetList[0].title, CString(u"牛"));
  EXPECT_EQ(apitest::Record().warrantPresetList[0].spreadratio_h, CString(u"9"));
  EXPECT_FALSE(ParseWarrantPresetList("{", text));
}

}  // namespace
