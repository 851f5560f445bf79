/*
 * Packs the crash context into a flat byte block ahead of time and unpacks such a block again from
 * a dump. Writers take g_publishMutex, fill the buffer that is not published and then switch the
 * atomic index; the reader takes no lock and only loads that index. g_current keeps the last
 * context in structured form, so that a writer can change some fields and publish the rest as they
 * were.
 */
#include "app/crash/crash_context.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "api/server_lists.h"
#include "app/crash/crash_paths.h"
#include "foundation/text_convert.h"

namespace {

constexpr char kTag[] = "TSCTX1";
constexpr std::size_t kMaxText = 1023;
// 7 bytes of tag with its zero, ten texts of up to 1023 bytes plus a zero each, and 2 bytes for
// the signed-in mark and its zero: 10249 in all. Another text needs a larger factor here.
constexpr std::size_t kBufferBytes = sizeof kTag + 10 * (kMaxText + 1) + 2;

struct Buffer {
  char bytes[kBufferBytes];
  std::size_t length;
};

Buffer g_buffers[2];
// -1 until the first publish, then the index of the buffer to read.
std::atomic<int> g_published{-1};
std::mutex g_publishMutex;
CrashContext g_current;  // what was published last, under g_publishMutex

void PublishLocked(const CrashContext& context) {
  // From -1 or 1 the next buffer is 0, from 0 it is 1.
  const int idle = g_published.load() == 0 ? 1 : 0;
  Buffer& buffer = g_buffers[idle];
  std::size_t at = 0;
  std::memcpy(buffer.bytes, kTag, sizeof kTag);
  at += sizeof kTag;
  // The order is the stream format. ParseCrashContext must list the same fields in the same order.
  const std::string* texts[] = {&context.loginId,           &context.hid,
                                &context.reportServer,      &context.info.windows,
                                &context.info.processor,    &context.info.memory,
                                &context.info.screen,       &context.info.programVersion,
                                &context.info.quoteVersion, &context.info.tradingVersion};
  for (const std::string* text : texts) {
    std::size_t length = text->size() < kMaxText ? text->size() : kMaxText;
    // A zero byte inside would shift the texts after it.
    const std::size_t zero = text->find('\0');
    if (zero < length) length = zero;
    std::memcpy(buffer.bytes + at, text->data(), length);
    at += length;
    buffer.bytes[at++] = '\0';
  }
  if (context.signedIn) buffer.bytes[at++] = '1';
  buffer.bytes[at++] = '\0';
  buffer.length = at;
  // Comes after the bytes and the length are complete, since a crash may read the buffer from this
  // moment on.
  g_published.store(idle);
  g_current = context;
}

}  // namespace

void PublishCrashContext(const CrashContext& context) {
  std::lock_guard lock(g_publishMutex);
  PublishLocked(context);
}

// Reading g_current and publishing happen under one lock, so a concurrent update of other fields
// is not lost.
void PublishCrashSystemInfo(const CrashSystemInfo& info) {
  std::lock_guard lock(g_publishMutex);
  CrashContext context = g_current;
  context.info = info;
  PublishLocked(context);
}

void PublishCrashSignedIn(bool signedIn) {
  std::lock_guard lock(g_publishMutex);
  CrashContext context = g_current;
  context.signedIn = signedIn;
  PublishLocked(context);
}

const void* PublishedCrashContext(std::size_t* length) {
  const int index = g_published.load();
  if (index < 0) return nullptr;
  if (length) *length = g_buffers[index].length;
  return g_buffers[index].bytes;
}

// On false the context may already hold some of the texts, so the caller should not use it.
bool ParseCrashContext(const void* data, std::size_t length, CrashContext& context) {
  const char* p = static_cast<const char*>(data);
  if (length < sizeof kTag || std::memcmp(p, kTag, sizeof kTag) != 0) return false;
  std::size_t at = sizeof kTag;
  std::string* texts[] = {&context.loginId,           &context.hid,
                          &context.reportServer,      &context.info.windows,
                          &context.info.processor,    &context.info.memory,
                          &context.info.screen,       &context.info.programVersion,
                          &context.info.quoteVersion, &context.info.tradingVersion};
  for (std::string* text : texts) {
    // The search stops at the end of the stream, so a text without its zero byte is rejected, not
    // read past the end.
    const void* end = std::memchr(p + at, '\0', length - at);
    if (end == nullptr) return false;
    const std::size_t size = static_cast<std::size_t>(static_cast<const char*>(end) - (p + at));
    text->assign(p + at, size);
    at += size + 1;
  }
  context.signedIn = false;
  if (at < length) {
    const void* end = std::memchr(p + at, '\0', length - at);
    if (end == nullptr) return false;
    context.signedIn = std::string(p + at, static_cast<const char*>(end)) == "1";
  }
  return true;
}

void RefreshCrashContext() {
  const VRF::_VRF& record = PlatformRecord();
  const std::string loginId = CStringToUtf8(record.loginAccount);
  const std::string hid = CStringToUtf8(record.hardwareId);
  const CString reportServer = CrashReportServerFromRecord();
  SetCrashReportServer(reportServer);
  const std::string server = CStringToUtf8(reportServer);
  // Locked only now: the conversions and SetCrashReportServer, which takes its own mutex, are done
  // before.
  std::lock_guard lock(g_publishMutex);
  CrashContext context = g_current;
  context.loginId = loginId;
  context.hid = hid;
  context.reportServer = server;
  PublishLocked(context);
}
