/*
 * Asks the platform for two lists, patch files and product trees, over HTTP or as a TCP stage, and
 * keeps the answers in two process-wide records. Request bodies carry the stamps saved in the
 * update note. Both transports end in the same parser for each list, and both parsers share
 * ReadListReply, which judges the reply without storing anything. Only a full "00000" reply
 * reaches the records. ClearTreeFiles later compares the tree record with the files on disk, so it
 * is of use only after a tree reply has been committed.
 */
#include "api/patch_file_list.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include "api/json_body.h"
#include "api/local_environment.h"
#include "api/patch_log.h"
#include "api/request_conventions.h"
#include "api/server_lists.h"
#include "api/update_note.h"
#include "foundation/json_text.h"
#include "foundation/text_convert.h"
#include "net/my_curl.h"
#include "platform/base/find_files.h"
#include "platform/base/paths.h"
#include "platform/base/utf.h"

namespace {

constexpr int kFileListApi = 203;
constexpr int kTreeApi = 207;
constexpr std::uint16_t kListVersion = 2;
constexpr const char16_t* kNoTreeStamp = u"00000000000000";

// The HTTP file list always sends this identifier as "uid".
constexpr const char16_t* kFileListUid = u"459801043196943";

// What both list replies share: the code rule, the required "ver" and
// "path", and the optional "list" of objects. Nothing is stored here; the
// caller commits what an accepted "00000" reply carried.
struct ListReply {
  bool accepted = false;
  bool full = false;  // "00000": the fields below are meant
  std::optional<CString> ver;
  std::optional<CString> path;
  // These point into the caller's rapidjson document, so they are valid only while that document
  // is alive and unchanged.
  std::vector<const rapidjson::Value*> entries;
};

// A required text member: missing fails, another type is passed over.
bool RequiredText(const rapidjson::Value& object, const char* name, std::optional<CString>& out) {
  // A member that is present but null or a number returns true with `out` unset. The reply still
  // counts as complete, and CommitHeader then leaves the old value in the record.
  const auto it = object.FindMember(name);
  if (it == object.MemberEnd()) return false;
  if (it->value.IsString()) out = JsonMemberText(object, name);
  return true;
}

// There are three outcomes: not accepted (unreadable or refused), accepted without `full` (nothing
// to store), and accepted with `full`. Callers must test `full` before they touch their record.
ListReply ReadListReply(const rapidjson::Document& doc, const char16_t* request, CString& code) {
  ListReply result;
  if (doc.HasParseError() || !doc.IsObject()) {
    CString line;
    if (doc.HasParseError()) {
      line.Format(u"%s reply unreadable: %S (offset %u)", request,
                  rapidjson::GetParseError_En(doc.GetParseError()),
                  static_cast<unsigned>(doc.GetErrorOffset()));
    } else {
      line.Format(u"%s reply is not a JSON object", request);
    }
    WritePatchLog(line, u'E');
    return result;
  }
  // This empties `code` when the member is missing or not a string, so a numeric code such as 0 is
  // handled like a reply without any code.
  JsonGetString(doc, "code", code);
  if (!code.IsEmpty() && code != kReplySuccess && code != kReplyNothingNew) return result;
  if (code != kReplySuccess) {
    // "80009" or no code at all: nothing newer than what is installed.
    result.accepted = true;
    return result;
  }
  // When "path" is missing, `ver` may already be filled in, but `full` stays false and so the
  // callers commit neither.
  if (!RequiredText(doc, "ver", result.ver) || !RequiredText(doc, "path", result.path)) {
    CString line;
    line.Format(u"%s reply without ver or path", request);
    WritePatchLog(line, u'E');
    return result;
  }
  const auto list = doc.FindMember("list");
  // A "list" that is absent or not an array is no error: the reply stays full, with no entries,
  // and its header is still committed.
  if (list != doc.MemberEnd() && list->value.IsArray()) {
    for (const rapidjson::Value& element : list->value.GetArray())
      if (element.IsObject()) result.entries.push_back(&element);
  }
  result.accepted = true;
  result.full = true;
  return result;
}

// A template because the two record types are separate; it needs only `ver` and `path` members. An
// unset optional leaves the stored value alone.
template <class Record>
void CommitHeader(const ListReply& reply, Record& record) {
  if (reply.ver) record.ver = *reply.ver;
  if (reply.path) record.path = *reply.path;
}

CString FileListStamp() {
  const CString stamp = ReadVerTimestamp();
  return stamp.IsEmpty() ? CString(u"0") : stamp;
}

void LogTransferFailure(const char16_t* request, const CString& error) {
  CString line;
  line.Format(u"%s failed: %s", request, error.GetString());
  WritePatchLog(line, u'E');
}

// The reply of one POST, empty when the transfer failed or could not be
// made; `post` runs with the full URL.
template <class Post>
std::string PostToPlatform(const char16_t* request, const char16_t* path, Post post) {
  // An empty return needs no special handling by the callers: ReadListReply refuses it, logs a
  // second line and leaves `code` empty.
  CString base;
  if (!GetCurrentPlatformUrl(base)) {
    LogTransferFailure(request, u"no platform URL");
    return std::string();
  }
  std::string reply;
  CString error;
  if (post(base + path, reply, error) != CMyCurl::kOk) {
    LogTransferFailure(request, error);
    // Whatever the failed call left in the reply is dropped here, so part of a body can never be
    // parsed as a list.
    reply.clear();
  }
  return reply;
}

CString FileListHttpBody() {
  const LocalEnvironment& env = GetLocalEnvironment();
  CString body;
  // The JSON is built by hand, so values that come from outside the code pass through
  // EscapeJsonText; a bare quote in one would end its string early. The escaped temporaries live
  // until Format returns, which keeps their GetString pointers valid.
  body.Format(
      u"{\"pid\":\"%s\",\"app_key\":\"%s\",\"app_ver\":\"%s\",\"file_ver\":\"%s\","
      u"\"platform\" :\"WINDOWS\",\"device\":\"PC\",\"hid\":\"%s\",\"uid\":\"%s\"}",
      u"VRK", u"com.varkel.tq", EscapeJsonText(env.appVersion).GetString(),
      EscapeJsonText(FileListStamp()).GetString(), EscapeJsonText(env.hardwareId).GetString(),
      kFileListUid);
  return body;
}

// Unlike the HTTP body, this one takes platform and device from the environment, sends no "uid"
// and adds the current timestamp.
CString FileListTcpBody() {
  const LocalEnvironment& env = GetLocalEnvironment();
  CString body;
  body.Format(
      u"{\"pid\":\"%s\",\"app_key\":\"%s\",\"app_ver\":\"%s\",\"file_ver\":\"%s\","
      u"\"platform\":\"%s\",\"device\":\"%s\",\"hid\":\"%s\",\"t\":\"%s\"}",
      u"VRK", u"com.varkel.tq", u"48", EscapeJsonText(FileListStamp()).GetString(),
      EscapeJsonText(env.platform).GetString(), EscapeJsonText(env.device).GetString(),
      EscapeJsonText(env.hardwareId).GetString(), EscapeJsonText(GetTimestampMs()).GetString());
  return body;
}

CString TreeTcpBody() {
  const LocalEnvironment& env = GetLocalEnvironment();
  // Kept in a local because the same text is sent twice, as "hid" and as "uid".
  const CString hid = EscapeJsonText(env.hardwareId);
  CString body;
  body.Format(
      u"{\"pid\":\"%s\",\"app_key\":\"%s\",\"app_ver\":\"%s\",\"platform\":\"%s\","
      u"\"device\":\"%s\",\"hid\":\"%s\",\"uid\":\"%s\",\"tree_ver\":\"%s\",\"t\":\"%s\"}",
      u"VRK", u"com.varkel.tq", u"48", EscapeJsonText(env.platform).GetString(),
      EscapeJsonText(env.device).GetString(), hid.GetString(), hid.GetString(),
      EscapeJsonText(ReadAATreeTimestamp()).GetString(),
      EscapeJsonText(GetTimestampMs()).GetString());
  return body;
}

int RunListStage(int api, const CString& body, bool (*parse)(const std::string&, CString&),
                 CString& code, CString& errorText) {
  // The parsers commit to the records themselves, so `succeed` stays unset. A reply without a code
  // passes the parser but is still refused by RunTcpStage, which wants "00000" or "80009"; over
  // HTTP the same reply returns 1.
  TcpStage stage;
  stage.manager = GetVRFTcpManager();
  stage.api = api;
  stage.version = kListVersion;
  stage.body = body;
  stage.acceptsNothingNew = true;
  stage.parse = parse;
  // No cache file: the skip path goes on with what is on disk.
  return RunTcpStage(stage, code, errorText);
}

}  // namespace

VRF::PatchFileList& GetPatchFileList() {
  // Built on the first call and kept until the process ends, so references handed out stay valid.
  static VRF::PatchFileList list;
  return list;
}

VRF::AATreeList& GetAATreeList() {
  static VRF::AATreeList list;
  return list;
}

bool ParseFileListReply(const std::string& reply, CString& code) {
  code.Empty();
  rapidjson::Document doc;
  ParseJsonText(doc, reply);
  // `doc` has to outlive `parsed`, whose entries point into it.
  const ListReply parsed = ReadListReply(doc, u"getFileList", code);
  if (!parsed.full) return parsed.accepted;
  VRF::PatchFileList& record = GetPatchFileList();
  CommitHeader(parsed, record);
  // An object without "name" or "ver" is still added, with empty text in that place.
  for (const rapidjson::Value* entry : parsed.entries)
    record.list.Add({JsonMemberText(*entry, "name"), JsonMemberText(*entry, "ver")});
  return true;
}

bool ParseTreeReply(const std::string& reply, CString& code) {
  code.Empty();
  rapidjson::Document doc;
  ParseJsonText(doc, reply);
  const ListReply parsed = ReadListReply(doc, u"getTree", code);
  if (!parsed.full) return parsed.accepted;
  VRF::AATreeList& record = GetAATreeList();
  CommitHeader(parsed, record);
  for (const rapidjson::Value* entry : parsed.entries)
    record.list.Add({JsonMemberText(*entry, "treeID"), JsonMemberText(*entry, "func"),
                     JsonMemberText(*entry, "type"), JsonMemberText(*entry, "ver"),
                     JsonMemberText(*entry, "fileName")});
  return true;
}

int HTTPGetFileList(CString& code) {
  code.Empty();
  const CString body = FileListHttpBody();
  const std::string reply =
      PostToPlatform(u"getFileList", u"/v1/getFileList",
                     [&](const CString& url, std::string& out, CString& error) {
                       return CMyCurl::PostJSON(url, body, out, error);
                     });
  // The result is 1 for "80009" as well; a caller that must know whether a list arrived has to
  // look at `code`.
  return ParseFileListReply(reply, code) ? 1 : 0;
}

int TCPGetFileList(CString& code, CString& errorText) {
  return RunListStage(kFileListApi, FileListTcpBody(), &ParseFileListReply, code, errorText);
}

int HTTPGetTree(CString& code) {
  code.Empty();
  const LocalEnvironment& env = GetLocalEnvironment();
  // This body is already a UTF-8 std::string, hence the Utf8 variant of the post call and the
  // converted URL below.
  const std::string body = CompactJsonBody({{"pid", u"VRK"},
                                            {"app_key", u"com.varkel.tq"},
                                            {"app_ver", env.appVersion},
                                            {"platform", u"WINDOWS"},
                                            {"device", u"PC"},
                                            {"hid", env.hardwareId},
                                            {"uid", env.hardwareId},
                                            {"tree_ver", ReadAATreeTimestamp()}});
  const std::string reply = PostToPlatform(
      u"getTree", u"/v1/getTree", [&](const CString& url, std::string& out, CString& error) {
        return CMyCurl::PostJSONUtf8(CStringToUtf8(url), body, out, error);
      });
  return ParseTreeReply(reply, code) ? 1 : 0;
}

int TCPGetTree(CString& code, CString& errorText) {
  return RunListStage(kTreeApi, TreeTcpBody(), &ParseTreeReply, code, errorText);
}

CString ReadVerTimestamp() { return ReadUpdateNote(u"VerInfo", u"vertimestamp"); }

void WriteVerTimestamp(const CString& stamp) {
  WriteUpdateNote(u"VerInfo", u"vertimestamp", stamp);
}

CString ReadFileListInfo(const CString& key) {
  return ReadUpdateNote(u"FileListInfo", key.GetString());
}

CString ReadAATreeTimestamp() {
  const CString stamp = ReadUpdateNote(u"AATreeVerInfo", u"AATreetimestamp");
  return stamp.IsEmpty() ? CString(kNoTreeStamp) : stamp;
}

void WriteAATreeTimestamp(const CString& stamp) {
  WriteUpdateNote(u"AATreeVerInfo", u"AATreetimestamp", stamp);
}

void ReadAATreeVerSection(std::vector<std::pair<CString, CString>>& lines) {
  ReadUpdateNoteSection(u"AATreeVerInfo", lines);
}

CString TreeStoredName(const CString& fileName) {
  // For "a/b/x.tree" the last slash is at 3 and Mid(4) gives "x.tree". A name ending in "/" gives
  // an empty text, and a backslash is not treated as a separator.
  const int slash = fileName.ReverseFind(u'/');
  return slash < 0 ? fileName : fileName.Mid(slash + 1);
}

void ClearTreeFiles() {
  const VRF::AATreeList& trees = GetAATreeList();
  // With no entries every file would look unlisted and the whole folder would be emptied, so a
  // list that was never filled must stop here.
  if (trees.list.IsEmpty()) return;
  const CString folder = HomeFilePath(u"DAT\\TREE");
  DIR* dir = ::opendir(
      platform::ToLinuxPath(std::u16string_view(folder.GetString(), folder.GetLength())).c_str());
  if (dir == nullptr) return;
  // The descriptor belongs to `dir` and is not closed separately; closedir must come after the
  // last unlinkat.
  const int dirFd = ::dirfd(dir);

  // Names are collected first and deleted after the scan, because POSIX does not specify how
  // readdir treats entries removed while it runs. The raw bytes are kept for unlinkat, the
  // converted text for the log and the note key.
  std::vector<std::pair<std::string, CString>> unlisted;  // name on disk, as text
  while (const dirent* entry = ::readdir(dir)) {
    std::u16string name;
    // A name that is not valid UTF-8 can't be compared with the list, so its file is kept.
    if (!platform::TryUtf8ToUtf16(entry->d_name, name)) continue;
    if (!platform::MatchesWildcard(u"*.tree", name)) continue;
    // Only regular files: a link could point anywhere, a folder is not a tree.
    struct stat st {};
    // AT_SYMLINK_NOFOLLOW examines the link itself, so S_ISREG rejects it. A file whose status
    // can't be read is also kept.
    if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
      continue;
    const CString text(name.c_str());
    bool listed = false;
    for (INT_PTR i = 0; i < trees.list.GetSize() && !listed; ++i)
      listed = TreeStoredName(trees.list[i].fileName) == text;
    if (!listed) unlisted.emplace_back(entry->d_name, text);
  }

  for (const auto& [onDisk, text] : unlisted) {
    if (::unlinkat(dirFd, onDisk.c_str(), 0) != 0) {
      CString line;
      line.Format(u"Delete %s failed: %S", text.GetString(), std::strerror(errno));
      WritePatchLog(line, u'E');
      // Leaves the version key in place, so the note goes on describing a file that is still on
      // disk.
      continue;
    }
    WriteUpdateNote(u"AATreeVerInfo", text.GetString(), CString());
  }
  ::closedir(dir);
}
