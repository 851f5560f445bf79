// The client signed in under a private Xvfb (with the small window manager)
// and the local platform peer, its main window painted, for the benchmarks
// that drive it as a user does.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/app/smoke/child_process.h"
#include "tests/app/smoke/local_run.h"
#include "tests/app/smoke/x_session.h"

namespace bench {

constexpr const char* kMainTitle = "雲杉股市";
constexpr int kMainMinWidth = 800;
// The settling time after sign-in: the modules' first quotes, the login's
// own timers.
constexpr int kAfterSignInMs = 5000;

// The client signed in, its main window painted.
struct Session {
  smoke::PrivateDisplay display;
  std::unique_ptr<smoke::WindowManager> manager;
  std::optional<smoke::XSession> x;
  std::unique_ptr<smoke::LocalRun> run;
  std::unique_ptr<smoke::ChildProcess> client;
  smoke::XWindowInfo main;
  std::string error;
};

inline std::optional<smoke::XWindowInfo> MainWindow(smoke::XSession& x) {
  auto found = x.FindWindow(kMainTitle);
  if (found && found->title == kMainTitle && found->width >= kMainMinWidth) return found;
  return std::nullopt;
}

// `env`: what the client gets in its environment besides the run's.
inline std::unique_ptr<Session> SignIn(const std::vector<std::string>& env = {}) {
  using std::chrono::seconds;
  auto s = std::make_unique<Session>();
  if (!smoke::FindOnPath("Xvfb") || !s->display.ok()) {
    s->error = "Xvfb is missing or did not start";
    return s;
  }
  s->manager = std::make_unique<smoke::WindowManager>(s->display.name());
  s->x.emplace(s->display.name());
  if (!s->x->ok() || !s->x->HasXTest()) {
    s->error = "cannot open the display or it has no XTest";
    return s;
  }
  s->run = std::make_unique<smoke::LocalRun>("tq_session_bench");
  if (!s->run->StartPeer()) {
    s->error = "the local platform peer did not start";
    return s;
  }
  s->run->AcceptAgreement();
  s->client = s->run->StartClient(s->display.name(), env);
  if (!smoke::WaitFor([&] { return s->x->FindWindow("登入").has_value(); }, seconds(60))) {
    s->error = "no login dialog: " + s->run->ClientLog();
    return s;
  }
  smoke::Settle(700);
  smoke::TypeDemoMember(*s->x, *s->x->FindWindow("登入"));
  s->x->Key("Return");
  if (!smoke::WaitFor([&] { return MainWindow(*s->x).has_value(); }, seconds(60))) {
    s->error = "no main window: " + s->run->ClientLog();
    return s;
  }
  smoke::Settle(kAfterSignInMs);
  s->main = *MainWindow(*s->x);
  return s;
}

}  // namespace bench
