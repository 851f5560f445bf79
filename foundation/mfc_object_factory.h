// Object factory of the application shell; the registry only creates it.
#pragma once

class CMFCObjectFactory {
 public:
  virtual ~CMFCObjectFactory() = default;
};
