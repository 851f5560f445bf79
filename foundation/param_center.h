// Parameter service of the platform requests; created by the registry, its
// operations belong to the platform API client.
#pragma once

class CParamCenter {
 public:
  virtual ~CParamCenter() = default;
};
