// The six settings tables the platform delivers as encrypted files into
// SYS\UPDATE. Each query decrypts and parses its file on first use and keeps
// its rows keyed by the numeric id of the line; the first line with an id
// wins.
//
// File: AES-128-CBC with PKCS #7 padding under the settings-table key and IV
// of Keys.ini; UTF-8 plaintext, lines ending in LF, fields separated by "|",
// the first field the decimal row id (Windows atoi rules, so an id past
// the int range saturates). A CR before the LF stays part of the
// line's last field (a warning is logged once per file). Missing fields read
// as empty texts and 0.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_set>
#include <vector>

#include "platform/mfc/cstring.h"

namespace dbquery {

// Fields of one line; ParseRow takes them from the front.
class FieldQueue {
 public:
  explicit FieldQueue(std::vector<std::string> fields);
  std::string TakeRaw();  // empty when none is left
  CString TakeText();     // UTF-8 to UTF-16
  int TakeInt();          // the narrow field by Windows atoi rules
  std::vector<CString> TakeList();  // the field split at ";"
  std::size_t Remaining() const { return fields_.size(); }

 private:
  std::deque<std::string> fields_;
};

class IQuery {
 public:
  explicit IQuery(std::string fileName) : m_strFileName(std::move(fileName)) {}
  virtual ~IQuery() = default;

  // Parses a decrypted table into rows (the rows are not cleared first).
  virtual void LoadText(const std::string& plaintext, const CString& pathForLog) = 0;
  virtual void ClearRows() = 0;
  virtual std::size_t RowCount() const = 0;

  std::string m_strFileName;
  bool m_bLoaded = false;
};

template <typename Row>
class CQueryBase : public IQuery {
 public:
  using IQuery::IQuery;

  void LoadText(const std::string& plaintext, const CString& pathForLog) override;
  void ClearRows() override { m_mapRows.clear(); }
  std::size_t RowCount() const override { return m_mapRows.size(); }

  const Row* Find(std::uint32_t id) const {
    auto it = m_mapRows.find(id);
    return it == m_mapRows.end() ? nullptr : &it->second;
  }

  std::map<std::uint32_t, Row> m_mapRows;

 protected:
  // The id has been taken already. Returns false to skip the line.
  virtual bool ParseRow(FieldQueue& fields, Row& row) = 0;
  // Called for a row that was inserted (the first of its id).
  virtual void OnRowInserted(const Row& /*row*/) {}
};

struct CSwitchData {
  CString text;
  bool on = false;  // atoi of the field > 0
  CString name;
};

struct CColorData {
  CString scheme1;  // RRGGBB or RRGGBBAA
  CString scheme2;
  CString name;
};

struct CParamData {
  CString value;
};

struct CDebugData {
  CString name;
  CString value;
};

struct CUpdateInstructionData {
  CString text1;
  CString text2;
  std::vector<CString> list1;
  std::vector<CString> list2;
};

struct CFunctionDicGroup {
  static constexpr int kNoId = -1;
  CString textA;
  CString textB;
  int number = 0;
  std::vector<CString> list;
  int poolId = kNoId;  // only for a non-empty key text
  CString key;
};

struct CFunctionDicData {
  CString name;
  CFunctionDicGroup groups[5];
};

class CSwitchQuery : public CQueryBase<CSwitchData> {
 public:
  CSwitchQuery() : CQueryBase("switch.ini") {}

 protected:
  bool ParseRow(FieldQueue& fields, CSwitchData& row) override;
};

class CColorQuery : public CQueryBase<CColorData> {
 public:
  CColorQuery() : CQueryBase("color.ini") {}

 protected:
  bool ParseRow(FieldQueue& fields, CColorData& row) override;
};

class CParamQuery : public CQueryBase<CParamData> {
 public:
  CParamQuery() : CQueryBase("Param.ini") {}

 protected:
  bool ParseRow(FieldQueue& fields, CParamData& row) override;
};

class CDebugQuery : public CQueryBase<CDebugData> {
 public:
  CDebugQuery() : CQueryBase("debug.ini") {}

  void ClearRows() override {
    CQueryBase::ClearRows();
    m_mapValues.clear();
  }
  // The value of a name, or an empty text.
  CString GetValue(const CString& name) const;

  std::map<CString, CString> m_mapValues;  // first value of each name

 protected:
  bool ParseRow(FieldQueue& fields, CDebugData& row) override;
};

class CUpdateInstructionQuery : public CQueryBase<CUpdateInstructionData> {
 public:
  CUpdateInstructionQuery() : CQueryBase("update_instruction.ini") {}

 protected:
  bool ParseRow(FieldQueue& fields, CUpdateInstructionData& row) override;
};

class CFunctionDicQuery : public CQueryBase<CFunctionDicData> {
 public:
  CFunctionDicQuery() : CQueryBase("function_dic.ini") {}

  // Released ids first, else the next number.
  int TakeId();

  int m_nNextId = 0;
  std::unordered_set<int> m_setReleasedIds;

 protected:
  bool ParseRow(FieldQueue& fields, CFunctionDicData& row) override;
};

class CDBQueryManager {
 public:
  // Registers the six queries (unloaded).
  CDBQueryManager();
  virtual ~CDBQueryManager() = default;

  // The registered query of that class, loaded first when it is not; empty
  // when the class is not registered. Threads that ask for a table at the
  // same time wait for one load instead of parsing into the same rows.
  template <typename Q>
  std::shared_ptr<Q> GetQuery() {
    std::lock_guard lock(m_loadMutex);
    auto it = m_mapQueries.find(std::type_index(typeid(Q)));
    if (it == m_mapQueries.end()) return nullptr;
    auto query = std::static_pointer_cast<Q>(it->second);
    if (!query->m_bLoaded) LoadQuery(*query);
    return query;
  }
  // Clears the rows and loads the file again; false when not registered.
  template <typename Q>
  bool ReloadQuery() {
    std::lock_guard lock(m_loadMutex);
    auto it = m_mapQueries.find(std::type_index(typeid(Q)));
    if (it == m_mapQueries.end()) return false;
    it->second->ClearRows();
    LoadQuery(*it->second);
    return true;
  }

  std::shared_ptr<CSwitchQuery> GetSwitchQuery() { return GetQuery<CSwitchQuery>(); }
  std::shared_ptr<CColorQuery> GetColorQuery() { return GetQuery<CColorQuery>(); }
  std::shared_ptr<CParamQuery> GetParamQuery() { return GetQuery<CParamQuery>(); }
  std::shared_ptr<CDebugQuery> GetDebugQuery() { return GetQuery<CDebugQuery>(); }

  // The parameter table's text for the id; nothing when the table is not
  // registered or the id is absent. A copy, made under the load lock: a
  // reload frees the rows.
  std::optional<CString> GetParamText(std::uint32_t id);

  // Reads "<program folder>\SYS\UPDATE\<file>", decrypts and parses it. A
  // missing, unreadable or undecryptable file gives an empty table and a
  // log line; the query counts as loaded either way.
  void LoadQuery(IQuery& query);

  template <typename Q>
  void Register(std::shared_ptr<Q> query) {
    std::lock_guard lock(m_loadMutex);
    m_mapQueries.emplace(std::type_index(typeid(Q)), std::move(query));
  }

  std::map<std::type_index, std::shared_ptr<IQuery>> m_mapQueries;

 private:
  // Held across a find-or-load, a reload and a registration.
  std::mutex m_loadMutex;
};

// Decrypts a settings table. False (and an empty text) for a missing key,
// a length that is not whole blocks or bad padding.
bool DecryptSettingsTable(const std::string& ciphertext, std::string& plaintext);

}  // namespace dbquery

// The parameter of that id as a number (_wtof); 0 when absent.
float GetParamFloat(std::uint32_t id);
