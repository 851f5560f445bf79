// A session bus of the test's own (dbus-daemon), for the life of the object.
#pragma once

#include <sys/types.h>

#include <string>

#include "tests/platform/support/child_process.h"

namespace platform::testing {

class PrivateBus {
 public:
  // Listens on `listen` ("unix:path=/tmp/x/bus"), or where dbus-daemon
  // chooses when it is empty; `changes` are made to its environment, which
  // the services it starts on demand inherit.
  explicit PrivateBus(const std::string& listen = "", const EnvironmentChanges& changes = {});
  ~PrivateBus();
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  // The bus's address; empty when dbus-daemon is not installed or did not
  // start.
  const std::string& Address() const { return address_; }

 private:
  pid_t pid_ = -1;
  std::string address_;
};

}  // namespace platform::testing
