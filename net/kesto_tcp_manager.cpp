#include "net/kesto_tcp_manager.h"

CKESTOTcpManager::CKESTOTcpManager(const SVRFManagerConfig& config)
    : CVRFSocketManager(config) {}

// Stopped here, while RequestKey still belongs to this class.
CKESTOTcpManager::~CKESTOTcpManager() { Stop(); }

bool CKESTOTcpManager::RequestKey() { return RequestKeyWithVersion(kKeyVersion); }

CString CKESTOTcpManager::GetName() const { return CString(u"KESTOTcpManager"); }
