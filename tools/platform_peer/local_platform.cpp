/*
 * Runs the set of local listeners the client talks to and reports what they receive. The
 * constructor opens the listeners, collects their ports, and only then scripts the replies,
 * because the discovery replies carry those ports. From then on the listeners answer by
 * themselves, with the usage-time handler and the SMS callback running in this object.
 * PrintNewRecords pulls the records gathered since its last call and writes them to the output
 * and, in more detail, to the optional record file. Output lines go through Print, whose lock
 * keeps them whole.
 */
#include "tools/platform_peer/local_platform.h"

#include <rapidjson/document.h>

#include <ctime>
#include <random>

#include "platform/base/clock.h"

#include "tools/test_peers/http_peer.h"
#include "tools/test_peers/member_centre_script.h"
#include "tools/test_peers/platform_peer.h"
#include "tools/test_peers/probe_peer.h"
#include "tools/test_peers/telemetry_peer.h"

namespace platform_peer {

namespace {

constexpr std::uint32_t kHeartbeatApi = 2;
// This api and version pair both registers the usage-time handler and picks out its reports in
// PrintNewRecords, so the two uses have to stay the same.
constexpr std::uint32_t kUsageTimeApi = 127;
constexpr std::uint16_t kUsageTimeVersion = 2;
constexpr const char* kUsageTaken = "{\"code\":\"00000\"}";
constexpr const char* kUsageRefused = "{\"code\":\"99999\",\"message\":\"usage time refused by the local peer\"}";

// Joins seconds and nanoseconds into milliseconds: 5 s and 250000000 ns give 5250. The widening
// cast comes before the multiplication so that the product is computed in 64 bits.
std::int64_t ProgramClockMs() {
  const timespec now = platform::CalendarNow();
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// "YYYY-MM-DD HH:MM:SS.mmm" of local time.
std::string LocalTimeText(std::int64_t ms) {
  // The value splits into whole seconds for the calendar fields and a remainder for the fraction:
  // 1500 gives second 1 and ".500".
  const auto seconds = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  localtime_r(&seconds, &tm);
  char text[96];  // room for any int the fields could hold
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms % 1000));
  return text;
}

std::string NewSmsCode() {
  std::random_device random;
  std::uniform_int_distribution<int> digits(0, 999999);
  std::string code = std::to_string(digits(random));
  // Pads with leading zeros to six digits, so 42 becomes "000042". The upper bound of 999999 keeps
  // the text at six characters or fewer, otherwise the unsigned subtraction would wrap.
  return std::string(6 - code.size(), '0') + code;
}

// Sets only the body and leaves the other fields at HttpRoute's defaults; the tree file's route
// replaces contentType afterwards.
peers::HttpRoute Json(std::string body) {
  peers::HttpRoute route;
  route.body = std::move(body);
  return route;
}

// What the record adds to a usage-time report: its answer and period.
std::string UsageDetail(const std::string& body, bool refused) {
  rapidjson::Document doc;
  doc.Parse(body.c_str(), body.size());
  return std::string(refused ? " refused" : " taken") + " sdt=" + peers::StringMember(doc, "sdt") +
         " edt=" + peers::StringMember(doc, "edt");
}

// What the record adds to a telemetry message: an authentication's
// deadline, the end's time, a data message's events (their number, then
// each with its time).
std::string SessionDetail(const peers::TelemetryRecord& record) {
  // A deadline of 0 means there was none; any other value settles the detail without looking at
  // the message text.
  if (record.deadline != 0) return " deadline=" + std::to_string(record.deadline);
  rapidjson::Document doc;
  doc.Parse(record.text.c_str(), record.text.size());
  // FindMember may only be called on a JSON object, so each level is checked before it is
  // searched. A message that fails a check adds no detail.
  if (doc.HasParseError() || !doc.IsObject()) return std::string();
  const auto log = doc.FindMember("log");
  if (log == doc.MemberEnd() || !log->value.IsObject()) return std::string();
  if (record.sessionType == "session_e") {
    const auto time = log->value.FindMember("time");
    if (time != log->value.MemberEnd() && time->value.IsInt64())
      return " time=" + std::to_string(time->value.GetInt64());
  } else if (record.sessionType == "session_d") {
    const auto events = log->value.FindMember("events");
    if (events == log->value.MemberEnd() || !events->value.IsArray()) return std::string();
    // Each event as its page code ("wnd" and "key", or the key of a
    // named panel) and its time: "0pc_v1201_c01@1797292803".
    std::string each;
    for (rapidjson::SizeType i = 0; i < events->value.Size(); ++i) {
      const auto& event = events->value[i];
      // The comma comes before the object check, so an event that is not an object still leaves an
      // empty place and positions match the count: three events with a bad second one give
      // "a@1,,b@3".
      if (i > 0) each += ',';
      if (!event.IsObject()) continue;
      // The parts are joined in this order with nothing between them, and a missing or non-string
      // one is left out.
      for (const char* name : {"wnd", "key"})
        if (const auto part = event.FindMember(name); part != event.MemberEnd() && part->value.IsString())
          each += part->value.GetString();
      if (const auto time = event.FindMember("time"); time != event.MemberEnd() && time->value.IsInt64())
        each += "@" + std::to_string(time->value.GetInt64());
    }
    return " events=" + std::to_string(events->value.Size()) + " each=" + each;
  }
  return std::string();
}

}  // namespace

LocalPlatform::LocalPlatform(const peers::CertFiles& certificate, std::FILE* out, std::FILE* record,
                             TestBehaviour behaviour)
    : out_(out), record_(record), behaviour_(std::move(behaviour)) {
  peers::PlatformPeer::Options options;
  options.tls = true;
  options.certFile = certificate.cert;
  options.keyFile = certificate.key;
  options.keyVersion = 0;  // the two managers' key steps differ in version
  options.idleLimitMs = 0;
  options.clock = ProgramClockMs;
  platform_ = std::make_unique<peers::PlatformPeer>(options);
  https_ = std::make_unique<peers::HttpPeer>(peers::HttpPeer::TlsFiles{certificate.cert, certificate.key});
  peers::TelemetryPeer::Options telemetry;
  telemetry.idleLimitMs = 0;
  telemetry.clock = ProgramClockMs;
  // Read from the member, since the behaviour parameter has already been moved from.
  telemetry.sessionSeconds = behaviour_.telemetrySessionSeconds;
  telemetry_ = std::make_unique<peers::TelemetryPeer>(telemetry);
  for (auto& probe : probes_) probe = std::make_unique<peers::ProbePeer>(peers::ProbePeer::Mode::kExact);

  ok_ = platform_->ok() && https_->Port() != 0 && telemetry_->ok();
  for (const auto& probe : probes_) ok_ = ok_ && probe->ok();
  // Stops before any port is read or reply scripted, so members_ stays null and the ports keep
  // their initial values; callers check ok() first.
  if (!ok_) return;
  endpoints_.platform = platform_->Port();
  endpoints_.https = https_->Port();
  endpoints_.telemetry = telemetry_->Port();
  // The index alone decides which probe listener serves which endpoint.
  endpoints_.quoteProbe = probes_[0]->Port();
  endpoints_.aiProbe = probes_[1]->Port();
  endpoints_.tradeProbe = probes_[2]->Port();
  endpoints_.qdxProbe = probes_[3]->Port();
  Script();
}

// Members are destroyed in reverse order of declaration, which would take members_ before
// platform_; the explicit resets turn that round.
LocalPlatform::~LocalPlatform() {
  // The platform peer's serving threads call into the member script.
  platform_.reset();
  members_.reset();
}

void LocalPlatform::Script() {
  using peers::PeerAction;
  // Each key is an api number and its version, and each reply is built once here, with the ports
  // already known.
  const std::pair<std::pair<std::uint32_t, std::uint16_t>, std::string> replies[] = {
      {{101, 5}, DiscoveryReply(endpoints_, Transport::kTcp)},
      {{203, 2}, FileListReply()},
      {{207, 2}, TreeListReply()},
      {{206, 2}, AlertConditionReply()},
      {{214, 3}, AnnouncementHeadReply()},
      {{228, 1}, AnnouncementListReply()},
      {{235, 1}, TvChannelReply()},
      {{222, 2}, WarrantPresetReply()},
      {{169, 1}, FavouritesReply()},
  };
  for (const auto& [api, reply] : replies) platform_->On(api.first, api.second, {PeerAction::Reply(reply)});

  peers::MemberCentreScript::Options options;
  options.smsCode = NewSmsCode();
  options.onCodeIssued = [this](const std::string& mobile, const std::string& code) {
    Print("sms code for " + mobile + ": " + code);
  };
  members_ = std::make_unique<peers::MemberCentreScript>(
      std::vector<peers::MemberEntry>{DemoMember()}, options);
  members_->Install(*platform_);
  platform_->Respond(kUsageTimeApi, kUsageTimeVersion, [this](const peers::PeerRecord&) {
    std::lock_guard lock(usageMutex_);
    // The count goes up before the lookup, so numbering starts at 1: with {1, 3} the first and
    // third reports are refused and the second is taken. The lock keeps counting and lookup
    // together when reports arrive on several connections.
    const bool refused = behaviour_.refusedUsageReports.count(++usageReports_) > 0;
    return PeerAction::Reply(refused ? kUsageRefused : kUsageTaken);
  });

  https_->SetRoute("POST", "/v3/getInfo", Json(DiscoveryReply(endpoints_, Transport::kHttp)));
  https_->SetRoute("POST", "/v1/getFileList", Json(FileListReply()));
  https_->SetRoute("POST", "/v1/getTree", Json(TreeListReply()));
  https_->SetRoute("POST", "/v1/getAlert", Json(AlertConditionReply()));
  peers::HttpRoute tree = Json(TreeFileContent());
  tree.contentType = "application/octet-stream";
  https_->SetRoute("GET", kTreeFilePath, tree);
  for (const char* path : {"/exception", "/upload", "/feedback"})
    https_->SetRoute("POST", path, Json(CrashUploadReply()));
}

// Flushes each line so that a reader on a pipe sees it at once.
void LocalPlatform::Print(const std::string& line) {
  std::lock_guard lock(outMutex_);
  std::fprintf(out_, "platform_peer %s\n", line.c_str());
  std::fflush(out_);
}

bool LocalPlatform::SetOffline(bool offline) {
  const bool platform = platform_->SetOffline(offline);
  // The platform result is stored first and telemetry is called on the left of &&, so both
  // listeners are switched even when one fails.
  return telemetry_->SetOffline(offline) && platform;
}

void LocalPlatform::PrintNewRecords() {
  const std::vector<peers::PeerRecord> requests = platform_->Records();
  // The index is kept between calls and marks where the last one stopped, which relies on
  // Records() keeping earlier entries in place.
  for (; printedRequests_ < requests.size(); ++printedRequests_) {
    const peers::PeerRecord& r = requests[printedRequests_];
    const std::string line = "request " + std::to_string(r.connection) + " " + std::to_string(r.api) + " " +
                             std::to_string(r.version);
    std::string detail = " " + std::to_string(r.sequence);
    if (r.api == kUsageTimeApi && r.version == kUsageTimeVersion) {
      // This count is separate from usageReports_, which the handler advances while answering. The
      // answer shown is worked out again from the report's number, so it relies on reports being
      // recorded in the order they were answered.
      ++recordedUsageReports_;
      detail += UsageDetail(r.body, behaviour_.refusedUsageReports.count(recordedUsageReports_) > 0);
    }
    Record(r.receivedMs, line + detail);
    // Heartbeats reach the record file above but not the output.
    if (r.api != kHeartbeatApi) Print(line);
  }
  const std::vector<peers::HttpRecord> http = https_->Records();
  for (; printedHttp_ < http.size(); ++printedHttp_)
    Print("https " + http[printedHttp_].method + " " + http[printedHttp_].path);
  const std::vector<peers::TelemetryRecord> telemetry = telemetry_->Records();
  for (; printedTelemetry_ < telemetry.size(); ++printedTelemetry_) {
    const std::string type = peers::TelemetryPeer::SequenceName(telemetry[printedTelemetry_]);
    // A message without a sequence name still gets a line, as "telemetry unreadable".
    const std::string line = "telemetry " + (type.empty() ? std::string("unreadable") : type);
    Record(telemetry[printedTelemetry_].receivedMs, line + SessionDetail(telemetry[printedTelemetry_]));
    Print(line);
  }
  // One flush per call covers all lines written above.
  if (record_) std::fflush(record_);
}

// Does nothing without a record file. It takes no lock, as only PrintNewRecords calls it.
void LocalPlatform::Record(std::int64_t receivedMs, const std::string& line) {
  if (record_) std::fprintf(record_, "%s %s\n", LocalTimeText(receivedMs).c_str(), line.c_str());
}

}  // namespace platform_peer
