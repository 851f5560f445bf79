/*
 * Copies the settings of the debug query into the manager's fields and the process log; without a
 * query nothing changes.
 */
#include "foundation/debug_manager.h"

#include "foundation/app_log.h"
#include "foundation/query_tables.h"
#include "foundation/singleton_manager.h"
#include "platform/base/wstring.h"

void CDebugManager::LoadDebugSettings() {
  auto query = GetService<dbquery::CDBQueryManager>()->GetDebugQuery();
  if (!query) return;
  m_bDebug = _wtoi(query->GetValue(u"common")) > 0;
  const CString level = query->GetValue(u"log_level");
  // Empty text is skipped because _wtoi would turn it into level 0.
  if (!level.IsEmpty()) {
    GetService<CLog_File>()->SetMaxLevel(static_cast<WORD>(_wtoi(level)));
  }
  const CString reset = query->GetValue(u"mosa_time_out_reset");
  if (!reset.IsEmpty()) m_nTimeOutReset = _wtoi(reset);
  m_bDoubleCheck = _wtoi(query->GetValue(u"CA_DOUBLECHECK")) > 0;
}
