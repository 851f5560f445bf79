/*
 * Copies the sign-in's identity and grants in and out of the record under one mutex. Each call
 * locks separately, so an identity and grants read one after the other may come from different
 * sign-ins.
 */
#include "foundation/vrf_record.h"

#include <mutex>

namespace VRF {
namespace {

// One lock for every record: the process has a single one.
std::mutex g_identityMutex;

}  // namespace

MemberIdentity ReadMemberIdentity(const _VRF& record) {
  std::lock_guard lock(g_identityMutex);
  // The copy is complete before the lock is released, so the caller can use it without locking.
  return MemberIdentity{record.memberId, record.userId, record.token, record.platformToken};
}

void WriteMemberIdentity(_VRF& record, const CString& memberId, const CString& userId,
                         const CString& token, const CString* platformToken) {
  std::lock_guard lock(g_identityMutex);
  record.memberId = memberId;
  record.userId = userId;
  record.token = token;
  if (platformToken) record.platformToken = *platformToken;
}

MemberGrants ReadMemberGrants(const _VRF& record) {
  std::lock_guard lock(g_identityMutex);
  return MemberGrants{record.authorities, record.portfolioCount};
}

void WriteMemberGrants(_VRF& record, const std::map<std::int32_t, CString>& authorities,
                       std::int32_t portfolioCount) {
  std::lock_guard lock(g_identityMutex);
  // Merges rather than replaces: mids absent from the new map keep their old values.
  for (const auto& [mid, push] : authorities) record.authorities[mid] = push;
  record.portfolioCount = portfolioCount;
}

}  // namespace VRF
