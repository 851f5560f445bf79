#include "platform/base/folder_listing.h"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "platform/base/folder_listing_testing.h"
#include "platform/base/paths.h"
#include "platform/base/utf.h"

namespace platform {
namespace {

// Second-granular file systems (and FAT's two seconds) cannot tell a change
// made within this time of the last one apart from it.
constexpr std::chrono::nanoseconds kDefaultQuietTime = std::chrono::milliseconds(2500);
// Listings and entries kept at once; past either all are dropped and read
// again on demand.
constexpr std::size_t kMaxKeptListings = 64;
constexpr std::size_t kMaxKeptEntries = 100'000;

std::atomic<long long> g_quietNs{-1};
std::atomic<unsigned long> g_reads{0};

std::u16string Fold(std::u16string_view name) {
  std::u16string folded(name);
  for (auto& c : folded) c = UpcaseChar(c);
  return folded;
}

struct Stamp {
  dev_t dev = 0;
  ino_t ino = 0;
  timespec mtime{};
  timespec ctime{};
  bool operator==(const Stamp& o) const {
    return dev == o.dev && ino == o.ino && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec &&
           ctime.tv_nsec == o.ctime.tv_nsec;
  }
};

bool StampOf(const std::string& folder, Stamp& stamp) {
  struct stat st;
  if (::stat(folder.empty() ? "." : folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  stamp.dev = st.st_dev;
  stamp.ino = st.st_ino;
  stamp.mtime = st.st_mtim;
  stamp.ctime = st.st_ctim;
  return true;
}

struct Listing {
  Stamp stamp;
  // Folded name -> the first entry in byte order with that folded name.
  std::unordered_map<std::u16string, std::string> byFolded;
  // The other entries of folded names that several entries share.
  std::unordered_set<std::string> others;

  FolderEntry Find(std::u16string_view name) const {
    FolderEntry entry;
    const auto hit = byFolded.find(Fold(name));
    if (hit == byFolded.end()) {
      entry.kind = FolderEntry::Absent;
      return entry;
    }
    const std::string written = Utf16ToUtf8(name);
    entry.kind = hit->second == written || others.count(written) ? FolderEntry::Exact : FolderEntry::Folded;
    entry.name = entry.kind == FolderEntry::Exact ? written : hit->second;
    return entry;
  }
};

// Folder keys are looked up by the prefixes of a path, without copying them.
struct KeyHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>()(key); }
};

struct Cache {
  std::mutex mutex;
  std::unordered_map<std::string, std::shared_ptr<const Listing>, KeyHash, std::equal_to<>> listings;
  std::size_t entries = 0;  // in all kept listings, roughly (replaced ones stay counted)
  // Moves on every change the layer makes, so that a listing read while one
  // happened is not kept.
  std::atomic<unsigned long long> generation{0};
};

Cache& TheCache() {
  static Cache* cache = new Cache;  // outlives every static that resolves paths
  return *cache;
}

std::shared_ptr<const Listing> Kept(const std::string& folder) {
  Cache& cache = TheCache();
  std::lock_guard lock(cache.mutex);
  const auto it = cache.listings.find(folder);
  return it == cache.listings.end() ? nullptr : it->second;
}

bool Quiet(const Stamp& stamp, const timespec& now) {
  long long quiet = g_quietNs.load();
  if (quiet < 0) quiet = kDefaultQuietTime.count();
  const auto ns = [](const timespec& t) {
    return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
  };
  const long long last = std::max(ns(stamp.mtime), ns(stamp.ctime));
  return last + quiet < ns(now);
}

std::shared_ptr<Listing> Read(const std::string& folder, const Stamp& stamp) {
  DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return nullptr;
  ++g_reads;
  auto listing = std::make_shared<Listing>();
  listing->stamp = stamp;
  while (dirent* e = ::readdir(d)) {
    const std::string_view entry = e->d_name;
    if (entry == "." || entry == "..") continue;
    auto [it, added] = listing->byFolded.try_emplace(Fold(Utf8ToUtf16(entry)), entry);
    if (added) continue;
    if (entry < it->second) {
      listing->others.emplace(std::move(it->second));
      it->second = entry;
    } else {
      listing->others.emplace(entry);
    }
  }
  ::closedir(d);
  return listing;
}

}  // namespace

FolderEntry FindInFolder(const std::string& folder, std::u16string_view name) {
  // Taken before the folder is looked at: a change after this moment gives
  // the folder times later than any that count as quiet. File times come
  // from the coarse clock.
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
  Cache& cache = TheCache();
  const unsigned long long generation = cache.generation.load();
  Stamp stamp;
  if (!StampOf(folder, stamp)) return {};
  const bool keepable = !folder.empty() && folder[0] == '/';
  if (keepable) {
    if (auto kept = Kept(folder)) {
      if (kept->stamp == stamp) return kept->Find(name);
      std::lock_guard lock(cache.mutex);
      const auto it = cache.listings.find(folder);
      if (it != cache.listings.end() && it->second == kept) cache.listings.erase(it);
    }
  }
  std::shared_ptr<const Listing> listing = Read(folder, stamp);
  if (!listing) return {};
  if (keepable && Quiet(stamp, now)) {
    std::lock_guard lock(cache.mutex);
    if (cache.generation.load() == generation) {
      const std::size_t size = listing->byFolded.size() + listing->others.size();
      if (cache.listings.size() >= kMaxKeptListings || cache.entries + size > kMaxKeptEntries) {
        cache.listings.clear();
        cache.entries = 0;
      }
      cache.listings[folder] = listing;
      cache.entries += size;
    }
  }
  return listing->Find(name);
}

FolderEntry FindInKeptListing(const std::string& folder, std::u16string_view name) {
  const auto kept = Kept(folder);
  Stamp stamp;
  if (!kept || !StampOf(folder, stamp) || !(kept->stamp == stamp)) return {};
  return kept->Find(name);
}

int DeepestKeptListing(const std::vector<std::string_view>& folders) {
  Cache& cache = TheCache();
  std::lock_guard lock(cache.mutex);
  if (cache.listings.empty()) return -1;
  for (size_t i = folders.size(); i-- > 0;) {
    if (cache.listings.find(folders[i]) != cache.listings.end()) return static_cast<int>(i);
  }
  return -1;
}

void NoteEntryChanged(const std::string& path) {
  Cache& cache = TheCache();
  std::lock_guard lock(cache.mutex);
  ++cache.generation;
  if (path.empty() || path[0] != '/') {
    // Relative to a current folder the keys do not record.
    cache.listings.clear();
    cache.entries = 0;
    return;
  }
  cache.listings.erase(path);
  const std::size_t slash = path.find_last_of('/');
  cache.listings.erase(slash == 0 ? std::string("/") : path.substr(0, slash));
}

void SetFolderQuietTimeForTests(std::chrono::nanoseconds quiet) { g_quietNs = quiet.count(); }

unsigned long FolderReadsForTests() { return g_reads.load(); }

}  // namespace platform
