/*
 * Holds the registry's non-template half: the single manager, its locked type map, and the hook
 * told of new services. GetService first makes the instance under that type's own mutex, which
 * calls the hook, and then files it here through FindOrInsert. The service headers are included
 * because creating a service needs its complete type.
 */
#include "foundation/singleton_manager.h"

#include "foundation/active_report_center.h"
#include "foundation/app_log.h"
#include "foundation/behavior_analysis.h"
#include "foundation/broadcast_center.h"
#include "foundation/color_center.h"
#include "foundation/connect_environment.h"
#include "foundation/debug_manager.h"
#include "foundation/mfc_object_factory.h"
#include "foundation/param_center.h"
#include "foundation/system_info.h"
#include "foundation/user_setting.h"
#include "foundation/version_control.h"
#include "foundation/vrf_center.h"
#include "foundation/vrf_record.h"

namespace foundation {
namespace {
std::atomic<ServiceCreatedHook> g_serviceCreatedHook{nullptr};
}

void SetServiceCreatedHook(ServiceCreatedHook hook) { g_serviceCreatedHook = hook; }

void NotifyServiceCreated(const std::type_info& type) {
  // Loaded once into a local, so a hook reset by another thread between the test and the call
  // cannot lead to a null call.
  if (ServiceCreatedHook hook = g_serviceCreatedHook.load()) hook(type);
}

}  // namespace foundation

CSingletonManager* GetSingletonManager() {
  // Never deleted: services must outlive every static that still uses them.
  static CSingletonManager* const manager = new CSingletonManager();
  return manager;
}

boost::any CSingletonManager::FindOrInsert(const std::type_index& type,
                                           const std::function<boost::any()>& create) {
  // Recursive: a `create` that asks the registry again does not lock itself
  // out (GetService makes its instance before it gets here).
  std::lock_guard lock(mutex_);
  auto it = m_mapSingletons.find(type);
  // `create` finishes before the insertion starts. If it throws, the map stays as it was; if it
  // registered the same type itself, emplace keeps that earlier entry.
  if (it == m_mapSingletons.end()) it = m_mapSingletons.emplace(type, create()).first;
  return it->second;
}

bool CSingletonManager::Contains(const std::type_index& type) const {
  std::lock_guard lock(mutex_);
  return m_mapSingletons.count(type) != 0;
}

std::size_t CSingletonManager::RegisteredCount() const {
  std::lock_guard lock(mutex_);
  return m_mapSingletons.size();
}

// The order of these lines is the creation order, except for a service already made by an earlier
// GetService, for instance from another service's constructor; that one is only fetched. Calling
// this again caches the same instances.
void CSingletonManager::CreateServices() {
  m_pUserSetting = GetService<CUserSetting>();
  m_pLog = GetService<CLog_File>();
  m_pVersionControl = GetService<CVersionControl>();
  m_pBroadCastCenter = GetService<CBroadCastCenter>();
  m_pSystemInfo = GetService<CSystemInfo>();
  m_pConnectEnvironment = GetService<CConnectEnvironment>();
  m_pColorCenter = GetService<CColorCenter>();
  m_pParamCenter = GetService<CParamCenter>();
  m_pBehaviorAnalysis = GetService<CBehaviorAnalysis>();
  m_pMFCObjectFactory = GetService<CMFCObjectFactory>();
  m_pVRFCenter = GetService<CVRFCenter>();
  m_pDebugManager = GetService<CDebugManager>();
  m_pVRF = GetService<VRF::_VRF>();
  m_pActiveReportCenter = GetService<CActiveReportCenter>();
}
