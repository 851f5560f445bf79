/*
 * Answers login requests for a PlatformPeer from a fixed member table. Install hooks the handlers
 * into the peer; each one parses the request's JSON body, checks its fields against the table and
 * the options, and returns either AcceptedReply or Refuse with a code. Two flows span several
 * requests: SmsCode stores a code that VerifySms uses up, and a refused device login hands out the
 * kid and ktime that KeyLogin then checks. The issued codes are the only state that changes, and
 * mutex_ guards them.
 */
#include "tools/test_peers/member_centre_script.h"

#include <openssl/evp.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>

#include "tools/test_peers/peer_support.h"

namespace peers {

namespace {

// A body that does not parse leaves the document null, which StringMember reads as empty fields,
// so the handlers refuse it without a parse check of their own.
rapidjson::Document Body(const PeerRecord& request) {
  rapidjson::Document doc;
  doc.Parse(request.body.c_str(), request.body.size());
  return doc;
}

// The result includes the surrounding quotes. The length is passed explicitly, so a NUL inside the
// text is escaped instead of ending it.
std::string Quoted(const std::string& text) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
  return std::string(buffer.GetString(), buffer.GetSize());
}

// Only the message is escaped. The code and extra are spliced in as they stand, so extra must be
// ready JSON that starts with a comma, as the kid and ktime members in MemberLogin do.
PeerAction Refuse(const std::string& code, const std::string& message,
                  const std::string& extra = std::string()) {
  return PeerAction::Reply("{\"code\":\"" + code + "\",\"message\":" + Quoted(message) + extra +
                           "}");
}

}  // namespace

MemberCentreScript::MemberCentreScript(std::vector<MemberEntry> members, Options options)
    : members_(std::move(members)), options_(std::move(options)) {}

std::string MemberCentreScript::ExpectedUpw(const std::string& bytes) {
  const std::string digest = Digest(EVP_sha512(), bytes);
  // Base64 turns every 3 bytes, or a remainder, into 4 characters, and EVP_EncodeBlock adds a NUL:
  // 64 digest bytes need 4 * 22 + 1 = 89.
  std::string out(4 * ((digest.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(digest.data()),
                                static_cast<int>(digest.size()));
  // The returned count leaves out the NUL, so the 89 bytes shrink to 88 characters.
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::string MemberCentreScript::ExpectedAk(const std::string& kid, const std::string& ktime) {
  // With the default options, "20240305093007" gives "3007" and the digest is taken over
  // "K7F3A93007". A ktime of four characters or fewer is used whole, which also keeps the
  // subtraction from wrapping.
  const std::string tail = ktime.size() > 4 ? ktime.substr(ktime.size() - 4) : ktime;
  const std::string digest = Digest(EVP_md5(), kid + tail);
  std::string hex;
  char two[3];
  for (unsigned char c : digest) {
    std::snprintf(two, sizeof two, "%02x", c);
    hex += two;
  }
  return hex;
}

std::string MemberCentreScript::AcceptedReply(const MemberEntry& member) {
  std::string list;
  // Made-up consecutive codes: a portfolio of 3 lists "2330","2331","2332", and 0 leaves the list
  // empty.
  for (int i = 0; i < member.portfolio; ++i) list += (i ? ",\"" : "\"") + std::to_string(2330 + i) + "\"";
  // authorityJson goes in unquoted, so it has to be valid JSON already.
  return "{\"code\":\"00000\",\"mem\":" + Quoted(member.mem) + ",\"token\":" +
         Quoted(member.token) + ",\"uid\":" + Quoted(member.uid) + ",\"varkel_token\":" +
         Quoted(member.accountToken) + ",\"authority\":" + member.authorityJson +
         ",\"portfolio\":{\"code\":\"00000\",\"list\":[" + list + "]}}";
}

// The responders hold a bare pointer to this script, so it must outlive any request the peer may
// still answer.
void MemberCentreScript::Install(PlatformPeer& peer) {
  peer.Respond(139, 4, [this](const PeerRecord& r) { return Login(r); });
  peer.Respond(102, 2, [this](const PeerRecord& r) { return SmsCode(r); });
  peer.Respond(142, 2, [this](const PeerRecord& r) { return VerifySms(r); });
  peer.Respond(140, 2, [this](const PeerRecord& r) { return MemberLogin(r); });
  peer.Respond(141, 2, [this](const PeerRecord& r) { return KeyLogin(r); });
}

// An empty number matches nobody, so a request without the field cannot find a member that has no
// mobile. The pointer stays valid because members_ does not change after construction.
const MemberEntry* MemberCentreScript::ByMobile(const std::string& mobile) const {
  for (const MemberEntry& member : members_)
    if (!mobile.empty() && member.mobile == mobile) return &member;
  return nullptr;
}

PeerAction MemberCentreScript::Login(const PeerRecord& request) {
  const rapidjson::Document doc = Body(request);
  const std::string account = StringMember(doc, "acc");
  for (const MemberEntry& member : members_) {
    if (member.account != account) continue;
    // A wrong password ends the search and gets the same refusal as an unknown account.
    if (StringMember(doc, "upw") != ExpectedUpw(member.passwordBytes)) break;
    return PeerAction::Reply(AcceptedReply(member));
  }
  return Refuse("10002", "帳號或密碼錯誤");
}

PeerAction MemberCentreScript::SmsCode(const PeerRecord& request) {
  const std::string mobile = StringMember(Body(request), "mobile");
  if (ByMobile(mobile) == nullptr) return Refuse("10005", "手機號碼未註冊");
  {
    // The lock covers the map alone and is released before onCodeIssued runs, so a slow callback
    // does not hold up VerifySms on another connection. A second request for the same number
    // replaces its entry.
    std::lock_guard lock(mutex_);
    issued_[mobile] = options_.smsCode;
  }
  if (options_.onCodeIssued) options_.onCodeIssued(mobile, options_.smsCode);
  return PeerAction::Reply("{\"code\":\"00000\"}");
}

PeerAction MemberCentreScript::VerifySms(const PeerRecord& request) {
  const rapidjson::Document doc = Body(request);
  const std::string uid = StringMember(doc, "uid");
  const MemberEntry* member = ByMobile(uid);
  std::lock_guard lock(mutex_);
  const auto issued = issued_.find(uid);
  if (member == nullptr || issued == issued_.end() || issued->second != StringMember(doc, "otp"))
    return Refuse("10006", "驗證碼錯誤");
  // A code works once; a failed attempt returns earlier and leaves it in place for another try.
  issued_.erase(issued);
  return PeerAction::Reply(AcceptedReply(*member));
}

PeerAction MemberCentreScript::MemberLogin(const PeerRecord& request) {
  const rapidjson::Document doc = Body(request);
  const std::string type = StringMember(doc, "type");
  if (type == "MOB") {
    const MemberEntry* member = ByMobile(StringMember(doc, "uid"));
    if (member == nullptr) return Refuse("10007", "會員不存在");
    return PeerAction::Reply(AcceptedReply(*member));
  }
  if (type == "HW" && StringMember(doc, "uid") == StringMember(doc, "hid")) {
    // An empty registeredHid means no device is registered, so every device login is refused with
    // the kid and ktime needed for KeyLogin.
    if (!options_.registeredHid.empty() && StringMember(doc, "hid") == options_.registeredHid &&
        options_.deviceMember < members_.size())
      return PeerAction::Reply(AcceptedReply(members_[options_.deviceMember]));
    return Refuse("10008", "裝置需重新驗證",
                  ",\"kid\":" + Quoted(options_.kid) + ",\"ktime\":" + Quoted(options_.ktime));
  }
  return Refuse("10009", "參數錯誤");
}

PeerAction MemberCentreScript::KeyLogin(const PeerRecord& request) {
  const rapidjson::Document doc = Body(request);
  if (StringMember(doc, "kid") != options_.kid || StringMember(doc, "ktime") != options_.ktime ||
      StringMember(doc, "ak") != ExpectedAk(options_.kid, options_.ktime) ||
      options_.deviceMember >= members_.size())
    return Refuse("10010", "金鑰驗證失敗");
  return PeerAction::Reply(AcceptedReply(members_[options_.deviceMember]));
}

}  // namespace peers
