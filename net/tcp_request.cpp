/*
 * Hands a request to its manager, or answers at once when there is no manager.
 */
#include "net/tcp_request.h"

#include "net/vrf_socket_manager.h"

bool TCPRequestAndWait(CVRFSocketManager* manager, const SVRFTCPRequestInfo& request,
                       SVRFTCPReplyInfo& reply) {
  if (manager == nullptr) {
    reply.code = kTcpConnectError;
    return false;
  }
  return manager->RequestAndWait(request, reply);
}
