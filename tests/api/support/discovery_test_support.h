// Discovery replies assembled member by member, and a clean platform record
// and discovery run for each test.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "foundation/vrf_record.h"

namespace apitest {

// A reply as an ordered list of (member name, JSON value text).
class ReplyJson {
 public:
  // Every member either transport may send, each with one usable entry.
  static ReplyJson Complete();
  ReplyJson& Set(const std::string& name, const std::string& json);
  ReplyJson& Remove(const std::string& name);
  std::string Text() const;

 private:
  std::vector<std::pair<std::string, std::string>> members_;
};

// Empties the process's platform record, forgets the run's discovery state,
// clears the environment mark and points the built-in endpoints at a
// refused loopback port.
void ResetDiscovery();

VRF::_VRF& Record();

}  // namespace apitest
