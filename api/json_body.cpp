/*
 * Passes each pair to a RapidJSON writer over a memory buffer and returns the buffer's bytes as a
 * string.
 */
#include "api/json_body.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "platform/base/utf.h"

std::string CompactJsonBody(std::span<const JsonBodyMember> members) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  writer.StartObject();
  for (const auto& [name, value] : members) {
    writer.Key(name);
    const std::string text =
        platform::Utf16ToUtf8(std::u16string_view(value.GetString(), value.GetLength()));
    // The explicit length keeps a value with an embedded null character whole.
    writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
  }
  writer.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize());
}
