// The platform API connection: key step with api 1 version 2.
#pragma once

#include "net/vrf_socket_manager.h"

class CVRFTcpManager : public CVRFSocketManager {
 public:
  static constexpr std::uint16_t kKeyVersion = 2;

  explicit CVRFTcpManager(const SVRFManagerConfig& config);
  ~CVRFTcpManager() override;

  bool RequestKey() override;
  CString GetName() const override;
};
