// Settings tables (SYS\UPDATE): the input's first byte picks the table and
// whether the rest is the decrypted text, parsed by all six tables, or the
// encrypted file itself, read through the query manager as the program
// reads it.
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/query_tables.h"
#include "fuzz/support/fuzz_support.h"

namespace {

template <typename Query>
void ParseText(const std::string& text) {
  Query query;
  query.LoadText(text, CString(u"fuzz"));
  for (const auto& [id, row] : query.m_mapRows) FUZZ_CHECK(query.Find(id) == &row);
}

constexpr const char* kTableFiles[] = {"switch.ini", "color.ini", "Param.ini", "debug.ini",
                                       "update_instruction.ini", "function_dic.ini"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ProgramFolder();  // the settings-table key
  fuzz::InputReader input(data, size);
  const std::uint8_t choice = input.TakeByte();
  const std::string rest = input.Rest();
  if (choice & 0x80) {
    ParseText<dbquery::CSwitchQuery>(rest);
    ParseText<dbquery::CColorQuery>(rest);
    ParseText<dbquery::CParamQuery>(rest);
    ParseText<dbquery::CDebugQuery>(rest);
    ParseText<dbquery::CUpdateInstructionQuery>(rest);
    ParseText<dbquery::CFunctionDicQuery>(rest);
    return 0;
  }
  const std::size_t table = choice % std::size(kTableFiles);
  fuzz::WriteProgramFile(std::string("SYS/UPDATE/") + kTableFiles[table], rest);
  dbquery::CDBQueryManager manager;
  switch (table) {
    case 0: manager.GetSwitchQuery(); break;
    case 1: manager.GetColorQuery(); break;
    case 2:
      manager.GetParamQuery();
      manager.GetParamText(0);
      manager.GetParamText(1);
      break;
    case 3: manager.GetDebugQuery()->GetValue(CString(u"log_level")); break;
    case 4: manager.GetQuery<dbquery::CUpdateInstructionQuery>(); break;
    default: manager.GetQuery<dbquery::CFunctionDicQuery>(); break;
  }
  std::string plain;
  dbquery::DecryptSettingsTable(rest, plain);
  return 0;
}
