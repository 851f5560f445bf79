#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <pugixml.hpp>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "dui/core/dui_system.h"
#include "dui/core/dui_xml.h"
#include "platform/base/paths.h"

namespace {

namespace fs = std::filesystem;

void Put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

struct File {
  std::string name;
  std::string data;
};

// Where an item's deflated bytes lie in the archive, for the floor.
struct ItemSpan {
  std::size_t offset = 0;
  std::size_t packed = 0;
  std::size_t size = 0;
  uLong crc = 0;
};

// A zip archive of deflated items (the zlib stream without its 2-byte header
// and 4-byte trailer is the raw deflate data a zip item holds).
std::string BuildZip(const std::vector<File>& files, std::vector<ItemSpan>& spans) {
  std::string body, central;
  spans.clear();
  for (const auto& f : files) {
    const auto* in = reinterpret_cast<const Bytef*>(f.data.data());
    uLongf size = compressBound(f.data.size());
    std::string packed(size, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size, in, f.data.size(), 9);
    const std::string raw = packed.substr(2, size - 6);
    const auto crc = static_cast<std::uint32_t>(crc32(0, in, static_cast<uInt>(f.data.size())));
    const auto offset = static_cast<std::uint32_t>(body.size());
    auto header = [&](std::string& out, bool isCentral) {
      Put32(out, isCentral ? 0x02014b50 : 0x04034b50);
      if (isCentral) Put16(out, 20);
      Put16(out, 20);
      Put16(out, 0x0800);
      Put16(out, 8);
      Put16(out, 0);
      Put16(out, (44u << 9) | (1u << 5) | 1u);
      Put32(out, crc);
      Put32(out, static_cast<std::uint32_t>(raw.size()));
      Put32(out, static_cast<std::uint32_t>(f.data.size()));
      Put16(out, static_cast<std::uint32_t>(f.name.size()));
      Put16(out, 0);
      if (isCentral) {
        Put16(out, 0);
        Put16(out, 0);
        Put16(out, 0);
        Put32(out, 0x20);
        Put32(out, offset);
      }
      out += f.name;
    };
    header(body, false);
    spans.push_back({body.size(), raw.size(), f.data.size(), crc});
    body += raw;
    header(central, true);
  }
  std::string out = body + central;
  Put32(out, 0x06054b50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, static_cast<std::uint32_t>(files.size()));
  Put16(out, static_cast<std::uint32_t>(files.size()));
  Put32(out, static_cast<std::uint32_t>(central.size()));
  Put32(out, static_cast<std::uint32_t>(body.size()));
  Put16(out, 0);
  return out;
}

constexpr int kDialogs = 50;

// A skin like the product's: a resource description of 500 entries and 50
// dialog files of a few dozen controls each.
std::vector<File> MakeSkin() {
  std::string res = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n";
  int entries = 0;
  auto add = [&](const std::string& line) {
    res += "  " + line + "\n";
    ++entries;
  };
  add(R"(<res type="cfg" name="defaultStyle" value="default"/>)");
  for (int i = 0; i < kDialogs; ++i)
    add("<res type=\"xml\" name=\"dlg_" + std::to_string(i) + "\" file=\"dlg_" +
        std::to_string(i) + ".xml\"/>");
  for (int i = 0; i < 99; ++i)
    add("<res type=\"cfg\" name=\"cfg_" + std::to_string(i) + "\" value=\"" + std::to_string(i * 7) + "\"/>");
  for (int i = 0; i < 50; ++i)
    add("<res type=\"style\" name=\"style_" + std::to_string(i) + "\" value=\"crtext:#FF" +
        std::to_string(100000 + i) + ";font:title\"/>");
  for (int i = 0; i < 150; ++i)
    add("<res type=\"img\" style=\"" + std::string(i % 3 == 0 ? "" : "default") + "\" name=\"img_" +
        std::to_string(i) + "\" file=\"skins\\img_" + std::to_string(i) + ".png\"/>");
  for (int i = 0; i < 120; ++i)
    add("<res type=\"str\" lang=\"" + std::string(i % 2 ? "zh-tw" : "") + "\" name=\"STR_" +
        std::to_string(i) + "\" value=\"文字 [STR_0] " + std::to_string(i) + "\"/>");
  while (entries < 500)
    add("<res type=\"font\" name=\"font_" + std::to_string(entries) +
        "\" font=\"微軟正黑體\" size=\"14\" bold=\"true\"/>");
  res += "</root>\n";
  std::vector<File> files{{"xml/resource.xml", res}};
  for (int d = 0; d < kDialogs; ++d) {
    std::string dlg = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<dlg name=\"dlg_" +
                      std::to_string(d) + "\" title=\"[STR_1]\" width=\"640\" height=\"480\">\n<base>\n";
    for (int c = 0; c < 40; ++c)
      dlg += "  <button name=\"dlg" + std::to_string(d) + ".btn." + std::to_string(c) +
             "\" pos=\"" + std::to_string(c * 10) + ",10,-10,30\" title=\"按鈕 " + std::to_string(c) +
             "\" skin=\"skin:img_" + std::to_string(c) + "\" font=\"font_300\" tip=\"第 " +
             std::to_string(c) + " 個\"/>\n";
    dlg += "</base>\n</dlg>\n";
    files.push_back({"xml/dlg_" + std::to_string(d) + ".xml", dlg});
  }
  return files;
}

// The skin archive "TQ.ui" in a program folder that also holds `others`
// unrelated files, as an installed program folder does.
struct Skin {
  explicit Skin(int others) {
    std::string pattern = (fs::temp_directory_path() / "duibench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    folder = pattern;
    files = MakeSkin();
    const std::string zip = BuildZip(files, spans);
    archive = (fs::path(folder) / "TQ.ui").string();
    std::ofstream(archive, std::ios::binary).write(zip.data(), static_cast<std::streamsize>(zip.size()));
    for (int i = 0; i < others; ++i) std::ofstream(fs::path(folder) / ("Data" + std::to_string(i) + ".dat"));
    // An installed program folder was last changed long before the program
    // starts, and the path layer keeps listings only of folders that have
    // been quiet for a moment: wait for that.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    platform::SetProgramFolderForTests(platform::ToWindowsPath(folder));
  }
  ~Skin() {
    platform::SetProgramFolderForTests(u"");
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  std::string folder;
  std::string archive;
  std::vector<File> files;
  std::vector<ItemSpan> spans;
};

std::vector<char> ReadArchive(const std::string& path) {
  std::vector<char> bytes;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return bytes;
  std::fseek(file, 0, SEEK_END);
  bytes.resize(static_cast<std::size_t>(std::ftell(file)));
  std::fseek(file, 0, SEEK_SET);
  if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) bytes.clear();
  std::fclose(file);
  return bytes;
}

bool InflateRaw(const char* packed, std::size_t packedSize, std::vector<char>& out) {
  z_stream stream{};
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed));
  stream.avail_in = static_cast<uInt>(packedSize);
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int rc = inflate(&stream, Z_FINISH);
  inflateEnd(&stream);
  return rc == Z_STREAM_END && stream.avail_out == 0;
}

// The CPU time of the calling thread, kernel time included: the ratio is of
// the work each side does, not of how often a busy machine preempts it.
struct ThreadClock {
  using duration = std::chrono::nanoseconds;
  using time_point = std::chrono::time_point<ThreadClock, duration>;
  static time_point now() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return time_point(duration(static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec));
  }
};

std::u16string DialogName(int d) {
  const std::string name = "dlg_" + std::to_string(d);
  return std::u16string(name.begin(), name.end());
}

// One run loads the skin from the archive (open, inflate, parse and fill the
// tables, as a skin switch does) and its 50 dialogs by template name. The
// floor is what any loader of this skin must do: read the archive, inflate
// every item with zlib, check its CRC-32 (a damaged skin is refused, not
// shown) and parse it with pugixml (the loader's parse options); and before
// the archive is asked for a document, look for it on disk, where a loose
// file wins: the program folder and its "xml" folder, once for the
// resource description and once for every template, each a plain stat().
// "load_over_floor" is the ratio of the two times (thread CPU time);
// "load_over_read_inflate_parse" leaves the CRC and the disk search out of
// the floor. The argument is the number of other files in the program
// folder.
void BM_LoadSkinFromZip(benchmark::State& state) {
  Skin skin(static_cast<int>(state.range(0)));
  using Clock = ThreadClock;
  Clock::duration loadTime{}, searchTime{}, inflateTime{}, crcTime{}, parseTime{};
  DuiStartRecord record;
  record.nLangId = 1028;
  record.strResourceFile = u"TQ.ui";
  DuiSystem dui(record);
  std::vector<std::u16string> dialogs;
  for (int d = 0; d < kDialogs; ++d) dialogs.push_back(DialogName(d));
  const unsigned int options = pugi::parse_default & ~pugi::parse_wconv_attribute;
  std::vector<std::vector<char>> inflated(skin.spans.size());
  // The disk places looked at before the archive, missing as in an
  // installed program folder that ships only the archive.
  std::vector<std::string> diskPlaces{skin.folder + "/xml/resource.xml",
                                      skin.folder + "/xml/xml/resource.xml"};
  for (int d = 0; d < kDialogs; ++d) {
    const std::string file = "dlg_" + std::to_string(d) + ".xml";
    diskPlaces.push_back(skin.folder + "/" + file);
    diskPlaces.push_back(skin.folder + "/xml/" + file);
  }
  for (auto _ : state) {
    const auto t0 = Clock::now();
    if (!dui.LoadResourceXml()) state.SkipWithError("resource description not read");
    for (const auto& name : dialogs) {
      DuiXmlDocument doc;
      if (!dui.LoadXmlFile(doc, name.c_str())) state.SkipWithError("dialog missing");
      benchmark::DoNotOptimize(doc.Child(u"dlg").IsValid());
    }
    const auto t1 = Clock::now();
    for (const std::string& place : diskPlaces) {
      struct stat info;
      if (::stat(place.c_str(), &info) == 0) state.SkipWithError("a loose skin file on disk");
    }
    const auto t1Search = Clock::now();
    const std::vector<char> archive = ReadArchive(skin.archive);
    for (std::size_t i = 0; i < skin.spans.size(); ++i) {
      const ItemSpan& span = skin.spans[i];
      inflated[i].resize(span.size);
      if (span.offset + span.packed > archive.size() ||
          !InflateRaw(archive.data() + span.offset, span.packed, inflated[i]))
        state.SkipWithError("floor could not inflate");
    }
    const auto t2 = Clock::now();
    for (std::size_t i = 0; i < skin.spans.size(); ++i) {
      const auto* bytes = reinterpret_cast<const Bytef*>(inflated[i].data());
      if (crc32(0, bytes, static_cast<uInt>(inflated[i].size())) != skin.spans[i].crc)
        state.SkipWithError("floor read a damaged item");
    }
    const auto t2Crc = Clock::now();
    for (const auto& bytes : inflated) {
      pugi::xml_document doc;
      benchmark::DoNotOptimize(static_cast<bool>(doc.load_buffer(bytes.data(), bytes.size(), options)));
    }
    const auto t3 = Clock::now();
    loadTime += t1 - t0;
    searchTime += t1Search - t1;
    inflateTime += t2 - t1Search;
    crcTime += t2Crc - t2;
    parseTime += t3 - t2Crc;
  }
  if (dui.GetConfig(u"cfg_98").IsEmpty()) state.SkipWithError("resource description not read");
  const auto us = [](Clock::duration d) {
    return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(d).count()) / 1000.0;
  };
  const double runs = static_cast<double>(state.iterations());
  const double plain = us(inflateTime) + us(parseTime);
  const double floor = plain + us(searchTime) + us(crcTime);
  state.counters["load_us"] = us(loadTime) / runs;
  state.counters["disk_search_us"] = us(searchTime) / runs;
  state.counters["inflate_us"] = us(inflateTime) / runs;
  state.counters["crc_us"] = us(crcTime) / runs;
  state.counters["parse_us"] = us(parseTime) / runs;
  state.counters["load_over_floor"] = us(loadTime) / (floor > 0 ? floor : 1);
  state.counters["load_over_read_inflate_parse"] = us(loadTime) / (plain > 0 ? plain : 1);
}
BENCHMARK(BM_LoadSkinFromZip)->Arg(0)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
