// The member-centre connection: key step with api 1 version 1.
#pragma once

#include "net/vrf_socket_manager.h"

class CKESTOTcpManager : public CVRFSocketManager {
 public:
  static constexpr std::uint16_t kKeyVersion = 1;

  explicit CKESTOTcpManager(const SVRFManagerConfig& config);
  ~CKESTOTcpManager() override;

  bool RequestKey() override;
  CString GetName() const override;
};
