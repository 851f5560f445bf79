/*
 * Builds discovery replies as text and puts the shared discovery state back to a known start. A
 * test takes the complete reply, swaps or removes members and turns it into JSON with Text.
 * ResetDiscovery works on process-wide services, so it belongs before a test's own endpoints, seed
 * and manager timing, which it overwrites.
 */
#include "tests/api/support/discovery_test_support.h"

#include "api/discovery_testing.h"
#include "foundation/connect_environment.h"
#include "foundation/singleton_manager.h"

namespace apitest {

ReplyJson ReplyJson::Complete() {
  ReplyJson r;
  r.members_ = {
      {"code", "\"00000\""},
      {"server_location", "\"TW\""},
      {"app", R"({"ver":"49","vn":"4.9","url":"https://d/x.exe","enforce":"y","desc":"d"})"},
      {"disclaimer", R"({"id":"7","title":"t","content":"a+b%E4%B8%AD"})"},
      {"ann", R"([{"type":"N","occasion":"L","title":"T","url":"u","sd":"1","ed":"2"}])"},
      {"trade", R"([{"name":"T1","ip":"9.8.7.6:81","ct":"2"}])"},
      {"quote", R"([{"name":"MOSA","ip":["1.2.3.4:9000"]},{"name":"X","ip":["5.5.5.5:1"]}])"},
      {"tf", R"([{"ip":"https://p1.example","sl":"JP"},{"ip":"https://p2.example","sl":"TW"}])"},
      {"hrx", R"([{"ip":"hrx-one.example:443","sl":"1"}])"},
      {"kesto", R"(["kesto.example:7000"])"},
      {"cdn", R"(["https://cdn.example"])"},
      {"ai", R"(["ai.example:5000"])"},
      {"qdx", R"(["qdx.example:6000"])"},
      {"zeph", R"(["zeph.example"])"},
      {"ex", R"(["ex1"])"},
      {"news", R"([{"ip":"news.example","sl":"4"}])"},
  };
  return r;
}

// Replaces a value in place, so the member keeps its position, and appends an unknown name at the
// end. The value is inserted as raw JSON, so strings must bring their own quotes.
ReplyJson& ReplyJson::Set(const std::string& name, const std::string& json) {
  for (auto& member : members_) {
    if (member.first == name) {
      member.second = json;
      return *this;
    }
  }
  members_.emplace_back(name, json);
  return *this;
}

ReplyJson& ReplyJson::Remove(const std::string& name) {
  std::erase_if(members_, [&](const auto& member) { return member.first == name; });
  return *this;
}

std::string ReplyJson::Text() const {
  std::string text = "{";
  for (const auto& [name, json] : members_) {
    // A length above 1 means a member already follows the brace, so the comma goes only between
    // members; an empty list gives {}.
    if (text.size() > 1) text += ",";
    text += "\"" + name + "\":" + json;
  }
  return text + "}";
}

VRF::_VRF& Record() { return *GetService<VRF::_VRF>(); }

void ResetDiscovery() {
  // Assigns into the existing record, so references obtained from Record() stay valid.
  Record() = VRF::_VRF{};
  apitesting::ResetDiscoveryRun();
  // Never the built-in hosts: a case that goes wrong must not reach outside
  // the machine (port 9 on the loopback is refused).
  BuiltinEndpoints local;
  local.discoveryUrls[0] = u"http://127.0.0.1:9/builtin1";
  local.discoveryUrls[1] = u"http://127.0.0.1:9/builtin2";
  local.platformServers[0] = {u"127.0.0.1", 9, 3, 0};
  local.platformServers[1] = {u"127.0.0.1", 9, 3, 0};
  local.newsUrl = u"http://127.0.0.1:9/news";
  apitesting::SetBuiltinEndpoints(&local);
  // Drops a seed fixed by an earlier test, which would otherwise go on deciding the server order.
  apitesting::SetDiscoverySeed(std::nullopt);
  apitesting::SetManagerTiming(nullptr);
  GetService<CConnectEnvironment>()->m_bMark = false;
}

}  // namespace apitest
