#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "dui/core/dui_system.h"
#include "dui/core/dui_xml.h"
#include "platform/base/paths.h"

namespace {

namespace fs = std::filesystem;

// zlib is the framework's private dependency; the archive writer below takes
// it from the shared library at run time.
struct Zlib {
  using CompressBound = unsigned long (*)(unsigned long);
  using Compress2 = int (*)(unsigned char*, unsigned long*, const unsigned char*, unsigned long, int);
  using Crc32 = unsigned long (*)(unsigned long, const unsigned char*, unsigned);
  Zlib() {
    void* lib = dlopen("libz.so.1", RTLD_NOW);
    if (!lib) throw std::runtime_error("libz.so.1 not found");
    bound = reinterpret_cast<CompressBound>(dlsym(lib, "compressBound"));
    compress = reinterpret_cast<Compress2>(dlsym(lib, "compress2"));
    crc = reinterpret_cast<Crc32>(dlsym(lib, "crc32"));
    if (!bound || !compress || !crc) throw std::runtime_error("zlib symbols missing");
  }
  CompressBound bound;
  Compress2 compress;
  Crc32 crc;
};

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

// A zip archive of deflated items (the zlib stream without its 2-byte header
// and 4-byte trailer is the raw deflate data a zip item holds).
std::string BuildZip(const std::vector<File>& files) {
  static const Zlib zlib;
  std::string body, central;
  for (const auto& f : files) {
    const auto* in = reinterpret_cast<const unsigned char*>(f.data.data());
    unsigned long size = zlib.bound(f.data.size());
    std::string packed(size, '\0');
    zlib.compress(reinterpret_cast<unsigned char*>(packed.data()), &size, in, f.data.size(), 9);
    const std::string raw = packed.substr(2, size - 6);
    const auto crc = static_cast<std::uint32_t>(zlib.crc(0, in, static_cast<unsigned>(f.data.size())));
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

struct Skin {
  Skin() {
    std::string pattern = (fs::temp_directory_path() / "duibench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    folder = pattern;
    files = MakeSkin();
    const std::string zip = BuildZip(files);
    std::ofstream(fs::path(folder) / "TQ.ui", std::ios::binary).write(zip.data(), static_cast<std::streamsize>(zip.size()));
    platform::SetProgramFolderForTests(platform::ToWindowsPath(folder));
  }
  ~Skin() {
    platform::SetProgramFolderForTests(u"");
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  std::string folder;
  std::vector<File> files;
};

// One run loads the skin from the archive (open, inflate, parse and fill the
// tables) and the 50 dialogs; the baseline parses the same uncompressed
// bytes with the XML wrapper's LoadBuffer, which is pugixml's load_buffer
// and nothing else. "load_over_parse" is the ratio of the two times.
void BM_LoadSkinFromZip(benchmark::State& state) {
  static Skin skin;
  using Clock = std::chrono::steady_clock;
  Clock::duration loadTime{}, parseTime{};
  DuiStartRecord record;
  record.nLangId = 1028;
  record.strResourceFile = u"TQ.ui";
  for (auto _ : state) {
    const auto t0 = Clock::now();
    {
      DuiSystem dui(record);
      for (int d = 0; d < kDialogs; ++d) {
        DuiXmlDocument doc;
        const std::u16string name = u"dlg_" + std::u16string(platform::ToWindowsPath(std::to_string(d)));
        if (!dui.LoadXmlFile(doc, name.c_str())) state.SkipWithError("dialog missing");
        benchmark::DoNotOptimize(doc.Child(u"dlg").IsValid());
      }
      if (dui.GetConfig(u"cfg_98").IsEmpty()) state.SkipWithError("resource description not read");
    }
    const auto t1 = Clock::now();
    for (const auto& f : skin.files) {
      DuiXmlDocument doc;
      benchmark::DoNotOptimize(static_cast<bool>(doc.LoadBuffer(f.data.data(), f.data.size())));
    }
    const auto t2 = Clock::now();
    loadTime += t1 - t0;
    parseTime += t2 - t1;
  }
  const auto us = [](Clock::duration d) {
    return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(d).count()) / 1000.0;
  };
  const double runs = static_cast<double>(state.iterations());
  state.counters["load_us"] = us(loadTime) / runs;
  state.counters["parse_us"] = us(parseTime) / runs;
  state.counters["load_over_parse"] = us(loadTime) / (us(parseTime) > 0 ? us(parseTime) : 1);
}
BENCHMARK(BM_LoadSkinFromZip)->Unit(benchmark::kMillisecond);

}  // namespace
