// JSON replies of the platform and the reply caches that keep them. The
// input's first byte picks the path:
//   reply  the reply text, read as the stages and the key step read it
//          (RapidJSON and JsonGetString for every member) and through the
//          trace masking;
//   cache  the bytes of a cache file in USER\SET, loaded as a stage's skip
//          path loads it;
//   round  the reply saved as a cache and loaded again, which must give
//          it back.
#include <rapidjson/document.h>

#include <cstdint>
#include <string>

#include "api/reply_cache.h"
#include "api/request_conventions.h"
#include "foundation/json_text.h"
#include "fuzz/support/fuzz_support.h"
#include "net/log_mask.h"
#include "platform/base/utf.h"

namespace {

void ReadReply(const std::string& text) {
  rapidjson::Document document;
  ParseJsonText(document, text);
  CString value;
  if (!document.HasParseError() && document.IsObject()) {
    JsonGetString(document, "code", value);
    for (const auto& member : document.GetObject()) {
      const std::string name(member.name.GetString(), member.name.GetStringLength());
      JsonGetString(document, name.c_str(), value);
      if (member.value.IsObject()) JsonGetString(member.value, "code", value);
    }
  }
  MaskSecretsForLog(CString(platform::Utf8ToUtf16(text).c_str()));
}

// The string cipher under the cache ends the text at its first zero and
// drops every 0x10 byte: only texts without them come back whole.
bool SurvivesCache(const std::u16string& text) {
  return text.find(u'\0') == std::u16string::npos && text.find(u'\x10') == std::u16string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ProgramFolder();  // the string-cipher key and USER\SET
  fuzz::InputReader input(data, size);
  const std::uint8_t choice = input.TakeByte();
  const std::string text = input.Rest();
  switch (choice % 3) {
    case 0:
      ReadReply(text);
      break;
    case 1:
      fuzz::WriteProgramFile("USER/SET/fuzz.ini", text);
      ReadReply(platform::Utf16ToUtf8(LoadStageCache(CString(u"fuzz.ini")).View()));
      break;
    default: {
      const std::u16string reply = platform::Utf8ToUtf16(text);
      SaveStageCache(CString(reply.c_str()), CString(u"round.ini"));
      const CString loaded = LoadStageCache(CString(u"round.ini"));
      if (SurvivesCache(reply)) FUZZ_CHECK(loaded == CString(reply.c_str()));
      break;
    }
  }
  return 0;
}
