// Member-centre answers for a PlatformPeer: account login (api 139), SMS
// code issue and check (102, 142), member login by mobile number or
// hardware identity (140) and the key login (141), over a seeded member
// table. Expected digests are computed here with OpenSSL (SHA-512 of the
// password bytes, MD5 of the key-login value), never with the client's
// code.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tools/test_peers/platform_peer.h"

namespace peers {

struct MemberEntry {
  std::string account;
  std::string passwordBytes;  // as the client converts it (code page 950)
  std::string mobile;
  std::string mem, token, uid, accountToken;
  std::string authorityJson = "[]";  // the reply's "authority" array
  int portfolio = 0;                  // entries of the reply's portfolio list
};

class MemberCentreScript {
 public:
  struct Options {
    std::string smsCode = "135790";
    // The hid (hardware id + dash-free UUID) of a registered device; a
    // device login from any other hid is refused with kid and ktime.
    std::string registeredHid;
    std::string kid = "K7F3A9";
    std::string ktime = "20240305093007";
    // The member a device or key login logs in as (index into the table).
    std::size_t deviceMember = 0;
    // Told of every code issued (a local run prints it, as a phone would
    // show it); called on the serving thread.
    std::function<void(const std::string& mobile, const std::string& code)> onCodeIssued;
  };

  MemberCentreScript(std::vector<MemberEntry> members, Options options);

  // Registers the responders of the five apis on `peer`.
  void Install(PlatformPeer& peer);

  // Base64 of the SHA-512 digest of `bytes`.
  static std::string ExpectedUpw(const std::string& bytes);
  // MD5 hex of kid followed by the last four characters of ktime.
  static std::string ExpectedAk(const std::string& kid, const std::string& ktime);
  // The accepted reply of a member.
  static std::string AcceptedReply(const MemberEntry& member);

 private:
  PeerAction Login(const PeerRecord& request);
  PeerAction SmsCode(const PeerRecord& request);
  PeerAction VerifySms(const PeerRecord& request);
  PeerAction MemberLogin(const PeerRecord& request);
  PeerAction KeyLogin(const PeerRecord& request);
  const MemberEntry* ByMobile(const std::string& mobile) const;

  std::vector<MemberEntry> members_;
  Options options_;
  std::mutex mutex_;
  std::map<std::string, std::string> issued_;  // mobile -> code
};

}  // namespace peers
