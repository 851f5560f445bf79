#include "net/vrf_tcp_manager.h"

CVRFTcpManager::CVRFTcpManager(const SVRFManagerConfig& config) : CVRFSocketManager(config) {}

// Stopped here, while RequestKey still belongs to this class.
CVRFTcpManager::~CVRFTcpManager() { Stop(); }

bool CVRFTcpManager::RequestKey() { return RequestKeyWithVersion(kKeyVersion); }

CString CVRFTcpManager::GetName() const { return CString(u"VRFTcpManager"); }
