/*
 * Turns the enabled rows of the switch table into a set of names, adds an implied panel kind and
 * answers lookups; collection must come before implication.
 */
#include "foundation/switch_set.h"

#include "foundation/query_tables.h"

void CollectEnabledSwitches(const dbquery::CSwitchQuery* query, SwitchSet& set) {
  if (!query) return;
  for (const auto& [id, row] : query->m_mapRows) {
    if (row.on) set.insert(row.name);
  }
}

void AddImpliedPanelKinds(SwitchSet& set) {
  // With both streaming_media and adnewscat present, only media_news is added.
  if (set.count(u"streaming_media")) set.insert(u"media_news");
  else if (set.count(u"adnewsflow")) set.insert(u"only_adnewsflow");
  else if (set.count(u"adnewscat")) set.insert(u"only_adnewscat");
}

bool IsSwitchOn(const SwitchSet& set, const CString& name) { return set.count(name) != 0; }
