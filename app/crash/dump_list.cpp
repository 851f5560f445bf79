/*
 * Holds the crash dump list as a JSON document in memory and queues each change as a step that can
 * be repeated on a newer state of the file. Adding, marking and removing go through Record, which
 * changes the document at once; the disk sees the change only at the next SaveDumpList. That call
 * replays the queue on a fresh read and adopts the result as the document. g_listMutex orders the
 * threads of this process, ListLock the processes that share the folder.
 */
#include "app/crash/dump_list.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "app/crash/crash_paths.h"
#include "app/crash/crash_report.h"
#include "app/crash/crash_text.h"
#include "foundation/aes256.h"
#include "foundation/file_replace.h"
#include "foundation/json_text.h"
#include "foundation/program_keys.h"
#include "foundation/text_convert.h"
#include "platform/base/utf.h"

namespace {

enum class StepKind { kAdd, kMarkSent, kRemove };

// Names its entry by dump name, not by position, because the document it is replayed on may have
// gained or lost members since.
struct Step {
  StepKind kind;
  std::string name;  // UTF-8
  std::string value;  // kAdd: the member's value as JSON text
};

std::mutex g_listMutex;  // guards the document and the steps
rapidjson::Document g_document;
std::vector<Step> g_steps;
bool g_loaded = false;

// On false the context and `iv` have not been filled, so callers must stop there.
bool LoadKey(AesContext& context, std::uint8_t iv[16]) {
  foundation::StringCipherKey key{};
  foundation::TableKey vector{};
  if (!foundation::GetDumpListKey(key, vector)) {
    LogCrashLine(u"dump list key missing in Keys.ini", u'E');
    return false;
  }
  AesSetKey(context, key.data());
  std::copy(vector.begin(), vector.end(), iv);
  return true;
}

void EnsureObject(rapidjson::Document& document) {
  if (!document.IsObject()) document.SetObject();
}

// The file's document; empty on any fault.
void ReadListFile(const std::string& path, rapidjson::Document& document) {
  // Set before the first early return, so the caller gets an object that members can be added to,
  // not a null value.
  document.SetObject();
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty()) return;
  std::vector<std::uint8_t> plain;
  if (!DecryptDumpList(reinterpret_cast<const std::uint8_t*>(bytes.data()), plain, bytes.size())) {
    LogCrashLine(u"dmp.list ignored: its length is not a multiple of 16", u'E');
    return;
  }
  // Cuts off the terminator and the padding. A text of 20 bytes is stored as 21 with its zero byte
  // and padded to 32; `end` stops at 20.
  std::size_t end = 0;
  while (end < plain.size() && plain[end] != 0) ++end;
  rapidjson::Document parsed;
  ParseJsonText(parsed, std::string_view(reinterpret_cast<const char*>(plain.data()), end));
  if (parsed.HasParseError() || !parsed.IsObject()) {
    LogCrashLine(u"dmp.list ignored: not a JSON object", u'E');
    return;
  }
  // Swapping whole documents moves the allocator together with the values, so nothing points into
  // memory that ends with `parsed`.
  document.Swap(parsed);
}

// Runs on the document in memory and again on the file's contents during a save, so it has to
// accept a member that is not there: marking or removing an unknown name changes nothing.
void ApplyStep(rapidjson::Document& document, const Step& step) {
  EnsureObject(document);
  auto& alloc = document.GetAllocator();
  const auto member = document.FindMember(step.name.c_str());
  switch (step.kind) {
    case StepKind::kAdd: {
      rapidjson::Document value(&alloc);
      ParseJsonText(value, step.value);
      // Checked before the old member is removed: a value that does not parse leaves the existing
      // entry in place.
      if (value.HasParseError()) return;
      // AddMember does not look for duplicate names, so the old member has to go first to keep one
      // entry per dump.
      if (member != document.MemberEnd()) document.RemoveMember(member);
      document.AddMember(rapidjson::Value(step.name.c_str(), alloc), rapidjson::Value(value, alloc), alloc);
      return;
    }
    case StepKind::kMarkSent: {
      if (member == document.MemberEnd() || !member->value.IsArray() || member->value.Empty() ||
          !member->value[0].IsObject())
        return;
      auto state = member->value[0].FindMember("state");
      if (state != member->value[0].MemberEnd()) state->value.SetBool(true);
      return;
    }
    case StepKind::kRemove:
      if (member != document.MemberEnd()) document.RemoveMember(member);
      return;
  }
}

// Called with g_listMutex held.
void Record(Step step) {
  // A step recorded before any load starts from an empty object. The file's entries are not lost
  // by that, since the save merges the step into what it reads.
  if (!g_loaded) {
    g_document.SetObject();
    g_loaded = true;
  }
  // Applied first, because the next line moves the step's texts away.
  ApplyStep(g_document, step);
  g_steps.push_back(std::move(step));
}

std::string CompactText(const rapidjson::Value& value) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  value.Accept(writer);
  return std::string(buffer.GetString(), buffer.GetSize());
}

// An exclusive lock on the dump folder's lock file while it lives.
class ListLock {
 public:
  // The lock is on a file of its own because a save replaces the list file, and a lock on the
  // replaced one would not stop a process that opens its successor. O_CLOEXEC keeps a program
  // started meanwhile from inheriting the descriptor and holding the lock on.
  explicit ListLock(const std::string& listPath) {
    fd_ = ::open((listPath + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) return;
    // Waits until the other holder lets go; a signal that interrupts the wait (EINTR) only starts
    // it again.
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        ::close(fd_);
        fd_ = -1;
        return;
      }
    }
  }
  ~ListLock() {
    // Closing the descriptor releases the lock; the lock file itself stays in the folder.
    if (fd_ >= 0) ::close(fd_);
  }
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Clears `present` when the member is missing but never sets it, so a caller starts with true and
// can pass one flag through several calls to learn whether all members were there. A value that is
// not a string comes back as its JSON text, the number 5 as "5".
std::string MemberText(const rapidjson::Value& object, const char* name, bool& present) {
  const auto it = object.FindMember(name);
  if (it == object.MemberEnd()) {
    present = false;
    return std::string();
  }
  if (it->value.IsString()) return std::string(it->value.GetString(), it->value.GetStringLength());
  return CompactText(it->value);
}

}  // namespace

std::size_t EncryptDumpList(const std::uint8_t* data, std::size_t length, std::vector<std::uint8_t>& out) {
  out.clear();
  AesContext context{};
  std::uint8_t iv[16];
  if (!LoadKey(context, iv)) return 0;
  // Rounds up to whole blocks: 33 becomes 48, 32 stays 32. Zero stays 0, which looks like the
  // missing key to a caller; SaveDumpList always passes at least its terminator.
  const std::size_t padded = (length + 15) / 16 * 16;
  out.assign(padded, 0);
  if (length) std::copy(data, data + length, out.begin());
  AesCbcEncrypt(context, out.data(), iv, out.data(), padded / 16);
  return padded;
}

// A result of 1 says only that the blocks were processed; whether they hold a usable list shows
// when ReadListFile parses them.
int DecryptDumpList(const std::uint8_t* data, std::vector<std::uint8_t>& out, std::size_t length) {
  out.clear();
  if (length % 16 != 0) return 0;
  AesContext context{};
  std::uint8_t iv[16];
  if (!LoadKey(context, iv)) return 0;
  out.assign(data, data + length);
  AesCbcDecrypt(context, out.data(), iv, out.data(), length / 16);
  return 1;
}

void LoadDumpList() {
  const std::string path = CrashLinuxPath(GetCrashPaths().listFile);
  rapidjson::Document document;
  {
    // Released at the end of this block, before g_listMutex is taken. SaveDumpList takes the two
    // in the opposite order, and flock also blocks between two descriptors of one process, so
    // holding both here could deadlock with a save.
    ListLock lock(path);
    ReadListFile(path, document);
  }
  std::lock_guard guard(g_listMutex);
  g_document.Swap(document);
  g_steps.clear();
  g_loaded = true;
}

// Leaves the file alone: a save right after this writes the file's own entries back.
void ClearDumpList() {
  std::lock_guard guard(g_listMutex);
  g_document.SetObject();
  g_steps.clear();
  g_loaded = true;
}

bool SaveDumpList() {
  const std::string path = CrashLinuxPath(GetCrashPaths().listFile);
  // Held to the end, so a step from another thread cannot slip in between the replay and the
  // clearing of the queue, where it would be lost.
  std::lock_guard guard(g_listMutex);
  ListLock lock(path);
  if (!lock.held()) {
    LogCrashLine(u"dmp.list not saved: its lock file cannot be opened", u'E');
    return false;
  }
  rapidjson::Document merged;
  ReadListFile(path, merged);
  // If this process loaded A and has since removed it, while another one saved B, the file holds A
  // and B and the replay leaves B.
  for (const Step& step : g_steps) ApplyStep(merged, step);

  std::string text = CompactText(merged);
  // Gives ReadListFile its end mark even when the text fills whole blocks: 32 characters become 33
  // bytes and then 48.
  text.push_back('\0');
  std::vector<std::uint8_t> cipher;
  if (EncryptDumpList(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), cipher) == 0) return false;
  foundation::ReplaceFileOptions options;
  options.mode = 0600;
  int error = 0;
  // On failure the steps stay queued, and the next save tries them again.
  if (foundation::ReplaceFileContents(path, cipher.data(), cipher.size(), options, &error) !=
      foundation::ReplaceFileResult::kOk) {
    CString line;
    line.Format(u"dmp.list not saved (errno %d)", error);
    LogCrashLine(line, u'E');
    return false;
  }
  // From here on the document also shows what other processes had saved.
  g_document.Swap(merged);
  g_steps.clear();
  g_loaded = true;
  return true;
}

void AddDumpRecord(const CString& date, const CrashUploadRecord& record, const CString& dumpName) {
  rapidjson::Document value;
  value.SetArray();
  auto& alloc = value.GetAllocator();
  rapidjson::Value entry(rapidjson::kObjectType);
  auto add = [&](const char* key, const std::string& text) {
    // The key is referenced without a copy, which is sound for the string literals passed below;
    // the text is copied into the allocator.
    entry.AddMember(rapidjson::StringRef(key), rapidjson::Value(text.c_str(), static_cast<rapidjson::SizeType>(text.size()), alloc), alloc);
  };
  entry.AddMember("state", false, alloc);
  add("date", CStringToUtf8(date));
  add("code", record.md5);
  add("loginid", record.loginId);
  add("os", record.os);
  add("mac", record.hid);
  // SendUnsent maps these three names back to the version fields. The report text is not stored,
  // so a later send reads the reason from the dump again.
  add("tq", record.programVersion);
  add("quote", record.quoteVersion);
  add("koplex", record.tradingVersion);
  value.PushBack(entry, alloc);
  std::lock_guard guard(g_listMutex);
  // Kept as JSON text because the step is applied to several documents, each with its own
  // allocator.
  Record(Step{StepKind::kAdd, CStringToUtf8(dumpName), CompactText(value)});
}

void MarkDumpSent(const CString& dumpName) {
  std::lock_guard guard(g_listMutex);
  Record(Step{StepKind::kMarkSent, CStringToUtf8(dumpName), std::string()});
}

void RemoveDumpRecord(const CString& dumpName) {
  std::lock_guard guard(g_listMutex);
  Record(Step{StepKind::kRemove, CStringToUtf8(dumpName), std::string()});
}

void DeleteDump(const CString& dumpName) {
  // Comes before the name check, so an entry whose name is refused still leaves the list. The
  // removal reaches the disk with the next save, the file goes at once.
  RemoveDumpRecord(dumpName);
  if (!IsPlainDumpName(dumpName)) {
    LogCrashLine(CString(u"dump not deleted, not a plain file name: ") + dumpName, u'E');
    return;
  }
  const std::string path = CrashLinuxPath(GetCrashPaths().dumpFolder + u"\\" + dumpName);
  std::remove(path.c_str());
}

// Returns copies, so a caller can change the list while it walks through the result.
std::vector<DumpListEntry> DumpListEntries() {
  std::vector<DumpListEntry> entries;
  std::lock_guard guard(g_listMutex);
  if (!g_document.IsObject()) return entries;
  // Member iterators rather than GetObject(): the platform's GDI header
  // maps that name to GetObjectW, as Windows does.
  for (auto member = g_document.MemberBegin(); member != g_document.MemberEnd(); ++member) {
    DumpListEntry entry;
    std::u16string name;
    if (!platform::TryUtf8ToUtf16(std::string(member->name.GetString(), member->name.GetStringLength()), name))
      name.assign(1, u'?');
    entry.name = CString(name.c_str());
    const rapidjson::Value& value = member->value;
    // Any other shape leaves the flags false, and CheckDmpList removes such an entry.
    if (value.IsArray() && !value.Empty() && value[0].IsObject()) {
      entry.isArray = true;
      const rapidjson::Value& e = value[0];
      const auto state = e.FindMember("state");
      entry.hasState = state != e.MemberEnd();
      // A "state" that is not a boolean counts as unsent.
      entry.state = entry.hasState && state->value.IsBool() && state->value.GetBool();
      entry.hasDate = true;
      entry.date = MemberText(e, "date", entry.hasDate);
      bool complete = true;
      entry.code = MemberText(e, "code", complete);
      entry.loginid = MemberText(e, "loginid", complete);
      entry.os = MemberText(e, "os", complete);
      entry.mac = MemberText(e, "mac", complete);
      entry.tq = MemberText(e, "tq", complete);
      entry.quote = MemberText(e, "quote", complete);
      entry.koplex = MemberText(e, "koplex", complete);
      entry.complete = complete;
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}
