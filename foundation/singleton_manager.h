// The process-wide service registry: a map from a type to the one shared
// instance of that type, plus the 14 services the application creates at
// start-up, cached in members. Both plug-in modules receive this object, so
// the member order is part of their interface.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <typeindex>

#include <boost/any.hpp>

class CUserSetting;
class CLog_File;
class CVersionControl;
class CBroadCastCenter;
class CSystemInfo;
class CConnectEnvironment;
class CColorCenter;
class CParamCenter;
class CBehaviorAnalysis;
class CMFCObjectFactory;
class CVRFCenter;
class CDebugManager;
class CActiveReportCenter;
namespace VRF {
struct _VRF;
}

class CSingletonManager {
 public:
  // Creates the 14 services in their fixed order and caches them.
  void CreateServices();

  // Find-or-insert under the registry lock. `create` runs only when the type
  // is absent, under that lock, so it must not wait for other threads; the
  // stored value is returned either way.
  boost::any FindOrInsert(const std::type_index& type, const std::function<boost::any()>& create);
  bool Contains(const std::type_index& type) const;
  std::size_t RegisteredCount() const;

  // Guarded by the registry lock: go through FindOrInsert / Contains.
  std::map<std::type_index, boost::any> m_mapSingletons;
  std::shared_ptr<CUserSetting> m_pUserSetting;
  std::shared_ptr<CLog_File> m_pLog;
  std::shared_ptr<CVersionControl> m_pVersionControl;
  std::shared_ptr<CBroadCastCenter> m_pBroadCastCenter;
  std::shared_ptr<CSystemInfo> m_pSystemInfo;
  std::shared_ptr<CConnectEnvironment> m_pConnectEnvironment;
  std::shared_ptr<CColorCenter> m_pColorCenter;
  std::shared_ptr<CParamCenter> m_pParamCenter;
  std::shared_ptr<CBehaviorAnalysis> m_pBehaviorAnalysis;
  std::shared_ptr<CMFCObjectFactory> m_pMFCObjectFactory;
  std::shared_ptr<CVRFCenter> m_pVRFCenter;
  std::shared_ptr<CDebugManager> m_pDebugManager;
  std::shared_ptr<VRF::_VRF> m_pVRF;
  std::shared_ptr<CActiveReportCenter> m_pActiveReportCenter;

 private:
  mutable std::recursive_mutex mutex_;
};

// The one manager, created on first call and never deleted.
CSingletonManager* GetSingletonManager();

namespace foundation {

// Told the type of every service instance right after it is made (tests
// check the creation order with it). Null: nobody is told.
using ServiceCreatedHook = void (*)(const std::type_info& type);
void SetServiceCreatedHook(ServiceCreatedHook hook);
void NotifyServiceCreated(const std::type_info& type);

// The creation half of GetService: one instance per type, made under the
// type's own mutex, even when several threads ask at once.
template <typename T>
std::shared_ptr<T> ServiceInstance() {
  static std::mutex mutex;
  static std::shared_ptr<T> instance;
  std::lock_guard lock(mutex);
  if (!instance) {
    instance = std::make_shared<T>();
    NotifyServiceCreated(typeid(T));
  }
  return instance;
}

}  // namespace foundation

// The single instance of T, created and registered on first use. A registry
// entry of another type throws boost::bad_any_cast (nothing stores one).
//
// The instance is made under its type's own mutex only, never under the
// registry's lock: a constructor may wait for a service that another thread
// is asking for at that moment.
template <typename T>
std::shared_ptr<T> GetService() {
  const std::shared_ptr<T> instance = foundation::ServiceInstance<T>();
  const boost::any value =
      GetSingletonManager()->FindOrInsert(std::type_index(typeid(T)), [&instance] { return boost::any(instance); });
  return boost::any_cast<std::shared_ptr<T>>(value);
}
