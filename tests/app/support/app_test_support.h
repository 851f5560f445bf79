// The scene of the login and member-centre tests: the program folder and
// identity values of the request tests, the member-centre manager
// connected to a platform peer that runs the member script (and answers
// usage reports), the fixture skin "login_skin" with its pictures, the
// framework runtime on it with the basic and advanced controls, and a
// message-box builder that records each box's text and answers it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dui/core/dlg_base.h"
#include "dui/core/dui_system.h"
#include "platform/testing/pixels.h"
#include "platform/testing/ui_test_support.h"
#include "tests/api/support/discovery_test_support.h"
#include "tests/api/support/request_test_support.h"
#include "tools/test_peers/member_centre_script.h"
#include "tools/test_peers/platform_peer.h"

namespace apptest {

namespace t = platform::testing;

// Message boxes shown while it lives: their texts, answered with `answer`.
struct Boxes {
  static std::vector<CString>& Texts();
  static int& Answer();
};

std::vector<peers::MemberEntry> Members();
// The member hid of the scene's identity values.
std::string SceneHid();

class LoginScene {
 public:
  struct Options {
    peers::MemberCentreScript::Options script;
    bool connect = true;  // false: the member-centre manager is held
  };
  LoginScene();
  explicit LoginScene(Options options);
  ~LoginScene();
  LoginScene(const LoginScene&) = delete;
  LoginScene& operator=(const LoginScene&) = delete;

  bool ok() const { return ok_; }
  apitest::RequestScene& Requests() { return *requests_; }
  apitest::ProgramFolder& Folder() { return requests_->Folder(); }
  peers::PlatformPeer& Peer() { return *peer_; }
  DuiSystem& Dui() { return *dui_; }
  // Replaces the member-centre manager by one held in its no-retry state,
  // or by one connected to the peer again.
  bool HoldManager();
  bool ConnectManager();

  // The saved login file's text ("" when missing).
  std::string SavedLoginText() const;
  // A value of its [LOGIN] section as stored ("" when missing).
  CString SavedLogin(const char16_t* key) const;

 private:
  std::unique_ptr<apitest::RequestScene> requests_;
  std::unique_ptr<peers::PlatformPeer> peer_;
  std::unique_ptr<peers::MemberCentreScript> script_;
  DuiSystem* dui_ = nullptr;
  bool ok_ = false;
};

// Pumps, moving the window system's clock `stepMs` at a time, until
// `condition` holds; false after `limitMs` of real time (requests run on
// the multimedia-timer thread in real time).
bool PumpUntil(const std::function<bool()>& condition, DWORD stepMs = 250, int limitMs = 20000);

}  // namespace apptest
