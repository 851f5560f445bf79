/*
 * Loads the settings tables on demand: the manager finds the query, reads its file, decrypts it
 * and passes the text to the query's LoadText. That splits the text into lines and fields, takes
 * the id, and lets the query's ParseRow take the remaining fields in file order. The manager's
 * load mutex covers the lookup and the load together. A failed decryption still goes through
 * LoadText, with an empty text.
 */
#include "foundation/query_tables.h"

#include <fstream>
#include <iterator>

#include <crypto++/aes.h>
#include <crypto++/filters.h>
#include <crypto++/modes.h>

#include "foundation/app_log.h"
#include "foundation/program_keys.h"
#include "foundation/singleton_manager.h"
#include "foundation/text_convert.h"
#include "foundation/text_split.h"
#include "platform/base/paths.h"
#include "platform/base/wstring.h"

namespace dbquery {

FieldQueue::FieldQueue(std::vector<std::string> fields)
    : fields_(std::make_move_iterator(fields.begin()), std::make_move_iterator(fields.end())) {}

// Taking from an empty queue gives an empty text, which is how a line with too few fields still
// fills a whole row.
std::string FieldQueue::TakeRaw() {
  if (fields_.empty()) return {};
  std::string field = std::move(fields_.front());
  fields_.pop_front();
  return field;
}

CString FieldQueue::TakeText() {
  CString text;
  Utf8ToCString(TakeRaw(), text);
  return text;
}

int FieldQueue::TakeInt() { return platform::Atoi(TakeRaw().c_str()); }

std::vector<CString> FieldQueue::TakeList() {
  std::vector<CString> list;
  for (const std::string& item : SplitStdString(TakeRaw(), ';')) {
    CString text;
    Utf8ToCString(item, text);
    list.push_back(std::move(text));
  }
  return list;
}

// Adds to the rows already there, so a reload has to clear them first. ParseRow runs before the id
// is looked up: whatever it changes in the query itself also happens for a line whose id is
// already taken.
template <typename Row>
void CQueryBase<Row>::LoadText(const std::string& plaintext, const CString& pathForLog) {
  bool sawCr = false;
  for (std::string& line : SplitStdString(plaintext, '\n')) {
    if (!line.empty() && line.back() == '\r') sawCr = true;
    std::vector<std::string> parts = SplitStdString(line, '|');
    if (parts.empty()) continue;
    FieldQueue fields(std::move(parts));
    // A negative id wraps to the unsigned range: "-1" becomes 4294967295.
    const auto id = static_cast<std::uint32_t>(platform::Atoi(fields.TakeRaw().c_str()));
    Row row;
    if (!ParseRow(fields, row)) continue;
    // emplace leaves an existing row alone, so a later line with the same id is dropped.
    auto [it, inserted] = m_mapRows.emplace(id, std::move(row));
    if (inserted) OnRowInserted(it->second);
  }
  if (sawCr) {
    // A table written with CRLF keeps the CR in every last field, which
    // silently turns off switches and breaks names; say so once.
    CString text;
    text.Format(u"Settings table %s has CR line endings; the CR stays in each line's last field",
                pathForLog.GetString());
    Log_write(text, 2);
  }
}

// The order of the Take calls is the column order of the file; swapping two of them swaps the
// columns.
bool CSwitchQuery::ParseRow(FieldQueue& fields, CSwitchData& row) {
  row.text = fields.TakeText();
  row.on = fields.TakeInt() > 0;
  row.name = fields.TakeText();
  return true;
}

bool CColorQuery::ParseRow(FieldQueue& fields, CColorData& row) {
  row.scheme1 = fields.TakeText();
  row.scheme2 = fields.TakeText();
  row.name = fields.TakeText();
  return true;
}

bool CParamQuery::ParseRow(FieldQueue& fields, CParamData& row) {
  row.value = fields.TakeText();
  return true;
}

bool CDebugQuery::ParseRow(FieldQueue& fields, CDebugData& row) {
  row.name = fields.TakeText();
  row.value = fields.TakeText();
  // The name map keeps the first value of a name, even across ids.
  m_mapValues.emplace(row.name, row.value);
  return true;
}

CString CDebugQuery::GetValue(const CString& name) const {
  auto it = m_mapValues.find(name);
  return it == m_mapValues.end() ? CString() : it->second;
}

bool CUpdateInstructionQuery::ParseRow(FieldQueue& fields, CUpdateInstructionData& row) {
  row.text1 = fields.TakeText();
  row.text2 = fields.TakeText();
  row.list1 = fields.TakeList();
  row.list2 = fields.TakeList();
  return true;
}

// Reuses an id from the released set before counting on. The set is unordered, so which released
// id comes first is not defined.
int CFunctionDicQuery::TakeId() {
  if (!m_setReleasedIds.empty()) {
    const int id = *m_setReleasedIds.begin();
    m_setReleasedIds.erase(m_setReleasedIds.begin());
    return id;
  }
  return m_nNextId++;
}

bool CFunctionDicQuery::ParseRow(FieldQueue& fields, CFunctionDicData& row) {
  row.name = fields.TakeText();
  // Every row takes all its groups, five fields each after the name. Groups beyond the end of a
  // short line get empty texts and 0, and with the empty key they keep kNoId.
  for (CFunctionDicGroup& group : row.groups) {
    group.textA = fields.TakeText();
    group.textB = fields.TakeText();
    group.number = fields.TakeInt();
    group.list = fields.TakeList();
    group.key = fields.TakeText();
    if (!group.key.IsEmpty()) group.poolId = TakeId();
  }
  return true;
}

// The body of LoadText is in this file only, so each row type needs its instantiation here; a new
// table needs another line.
template class CQueryBase<CSwitchData>;
template class CQueryBase<CColorData>;
template class CQueryBase<CParamData>;
template class CQueryBase<CDebugData>;
template class CQueryBase<CUpdateInstructionData>;
template class CQueryBase<CFunctionDicData>;

// Each query is filed under its own class, which is the type GetQuery later looks up. No file is
// read yet.
CDBQueryManager::CDBQueryManager() {
  Register(std::make_shared<CFunctionDicQuery>());
  Register(std::make_shared<CSwitchQuery>());
  Register(std::make_shared<CColorQuery>());
  Register(std::make_shared<CParamQuery>());
  Register(std::make_shared<CDebugQuery>());
  Register(std::make_shared<CUpdateInstructionQuery>());
}

std::optional<CString> CDBQueryManager::GetParamText(std::uint32_t id) {
  std::lock_guard lock(m_loadMutex);
  auto it = m_mapQueries.find(std::type_index(typeid(CParamQuery)));
  if (it == m_mapQueries.end()) return std::nullopt;
  IQuery& query = *it->second;
  // Loads directly instead of through GetQuery, which would lock the same non-recursive mutex
  // again and hang.
  if (!query.m_bLoaded) LoadQuery(query);
  const CParamData* row = static_cast<CParamQuery&>(query).Find(id);
  if (row == nullptr) return std::nullopt;
  return row->value;
}

bool DecryptSettingsTable(const std::string& ciphertext, std::string& plaintext) {
  plaintext.clear();
  foundation::TableKey key, iv;
  if (!foundation::GetSettingsTableKey(key, iv)) return false;
  // CBC with padding yields whole 16-byte blocks and at least one: 32 bytes pass, 0 and 40 are
  // refused.
  if (ciphertext.empty() || ciphertext.size() % CryptoPP::AES::BLOCKSIZE != 0) return false;
  try {
    CryptoPP::CBC_Mode<CryptoPP::AES>::Decryption decryption(key.data(), key.size(), iv.data());
    // The `true` pumps the whole input through inside the constructor, so the text is complete, or
    // the exception thrown, by the end of this statement. The source owns the filter and the
    // filter owns the sink; neither is deleted here.
    CryptoPP::StringSource source(
        ciphertext, true,
        new CryptoPP::StreamTransformationFilter(decryption, new CryptoPP::StringSink(plaintext)));
  } catch (const CryptoPP::Exception&) {
    // Blocks decrypted before the error may already be in the output, so it is emptied again.
    plaintext.clear();
    return false;
  }
  return true;
}

// Takes no lock itself; the manager's own callers hold the load mutex around it. It does not clear
// old rows either, which ReloadQuery does beforehand.
void CDBQueryManager::LoadQuery(IQuery& query) {
  WCHAR module[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
  std::u16string folder(module, length);
  const std::size_t slash = folder.rfind(u'\\');
  // Cuts the executable's name and the last backslash, which the next path part brings along
  // again.
  if (slash != std::u16string::npos) folder.resize(slash);

  CString path(folder.c_str());
  path += u"\\SYS\\UPDATE\\";
  path += CString(platform::AnsiToWide(query.m_strFileName).c_str());

  // A file that cannot be opened reads as empty text, which fails to decrypt
  // and is logged like a damaged one.
  std::string ciphertext;
  {
    std::ifstream file(platform::ToLinuxPath(path.View()), std::ios::binary);
    if (file) ciphertext.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  std::string plaintext;
  if (!DecryptSettingsTable(ciphertext, plaintext)) {
    CString text;
    text.Format(u"Read ini file failed file:%s", path.GetString());
    Log_write(text, 1);
  }
  query.LoadText(plaintext, path);
  // Also set after a failure, so a missing file costs one attempt and one log line, not one per
  // lookup; ReloadQuery tries again.
  query.m_bLoaded = true;
}

}  // namespace dbquery

float GetParamFloat(std::uint32_t id) {
  const std::optional<CString> text = GetService<dbquery::CDBQueryManager>()->GetParamText(id);
  // An absent id and a parameter whose text is 0 give the same answer; callers that must tell them
  // apart need GetParamText.
  return text ? static_cast<float>(_wtof(text->GetString())) : 0.0f;
}
