// Skin archives: the input is a zip archive ("*.ui" skins and "UI"
// resources). Every item is listed, looked up by its own name, inflated
// into a bounded memory buffer and written under its own name below a
// scratch folder, which nothing may leave.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "dui/core/dui_zip.h"
#include "fuzz/support/fuzz_support.h"

namespace fs = std::filesystem;

namespace {

// Larger items answer ZipMore with the first bytes in place.
constexpr unsigned int kMemoryRoom = 1 << 16;
constexpr int kMaxItems = 64;

// Extraction by name writes relative to the current folder when the
// archive is opened: a scratch folder inside another, so that anything
// written beside it would show.
const fs::path& ScratchFolder() {
  static const fs::path folder = [] {
    const fs::path outer = fs::path(fuzz::ProgramFolder()) / "zip";
    fs::create_directories(outer / "inside");
    return outer / "inside";
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path& scratch = ScratchFolder();
  const fs::path previous = fs::current_path();
  fs::current_path(scratch);
  HZIP zip = OpenZip(data, static_cast<unsigned int>(size), ZipKindMemory);
  fs::current_path(previous);
  if (!zip) return 0;

  ZipEntry all{};
  if (GetZipItem(zip, -1, &all) == ZipOk) {
    std::vector<std::uint8_t> memory(kMemoryRoom);
    for (int i = 0; i < all.index && i < kMaxItems; ++i) {
      ZipEntry entry{};
      if (GetZipItem(zip, i, &entry) != ZipOk) continue;
      FUZZ_CHECK(entry.index == i);
      int found = -2;
      ZipEntry again{};
      FindZipItem(zip, entry.name, true, &found, &again);
      FUZZ_CHECK(found >= -1 && found < all.index);
      UnzipItem(zip, i, memory.data(), kMemoryRoom, ZipKindMemory);
      // Extracted under its own name, as an unpacker would; short names
      // only, so that no input builds a deep tree.
      if (std::char_traits<char16_t>::length(entry.name) < 64)
        UnzipItem(zip, i, entry.name, 0, ZipKindFileName);
    }
  }
  FUZZ_CHECK(CloseZip(zip) == ZipOk);

  // Nothing may appear beside the scratch folder, and what is inside goes.
  for (const auto& entry : fs::directory_iterator(scratch.parent_path()))
    FUZZ_CHECK(entry.path().filename() == "inside");
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(scratch)) fs::remove_all(entry.path(), ignored);
  return 0;
}
