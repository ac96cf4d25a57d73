#include "history/commit_index/packed_commits.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <system_error>

#include "history/commit_index/packed_object_reader.h"
#include "lib/big_endian.h"
#include "platform/regular_file.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kIdBytes = 20;
constexpr std::size_t kFanoutEnd = 8 + 256 * 4;
constexpr std::size_t kPackHeader = 12;
// Entries of an index's tables read at a time.
constexpr std::uint32_t kBlock = 1 << 16;

// The pack is looked at a window at a time, so that a large one is never mapped whole: the
// pages touched stay counted against this process only while their window is mapped. Its
// objects are taken a stretch of windows at a time, so that what is held of them stays small
// however many objects the pack holds. Tests make both small.
std::atomic<std::uint64_t> window_bytes{std::uint64_t{32} << 20};
std::atomic<std::uint32_t> objects_per_stretch{1 << 20};

// The tables of a version 2 index: its objects' ids, the offsets of each in the pack (small, or
// a place among the large ones), and the large offsets.
struct IndexTables {
  const platform::RegularFile* file = nullptr;
  std::uint32_t objects = 0;
  std::uint64_t small_offsets = 0;
  std::uint64_t large_offsets = 0;
  std::uint64_t large_count = 0;
};

std::optional<IndexTables> index_tables(const platform::RegularFile& index) {
  std::array<unsigned char, kFanoutEnd> head{};
  if (index.length < kFanoutEnd || !platform::read_at(index, head.data(), head.size(), 0))
    return std::nullopt;
  constexpr std::array<unsigned char, 8> kMagic{0xff, 't', 'O', 'c', 0, 0, 0, 2};
  if (!std::equal(kMagic.begin(), kMagic.end(), head.begin())) return std::nullopt;
  IndexTables tables{.file = &index, .objects = big_endian_32(head.data() + kFanoutEnd - 4)};
  const std::uint64_t count = tables.objects;
  tables.small_offsets = kFanoutEnd + count * (kIdBytes + 4);
  tables.large_offsets = tables.small_offsets + count * 4;
  // After the tables: the large offsets, then the pack's and the index's checksums.
  if (index.length < tables.large_offsets + 2 * kIdBytes ||
      (index.length - tables.large_offsets - 2 * kIdBytes) % 8 != 0)
    return std::nullopt;
  tables.large_count = (index.length - tables.large_offsets - 2 * kIdBytes) / 8;
  return tables;
}

// Calls `take(place, offset)` for each object of the index in its (id) order, reading the
// tables a block at a time. git writes the large offsets in the same order, so they are read
// a block at a time too. False where the index cannot be read or names no such large offset.
template <typename Take>
bool each_offset(const IndexTables& tables, Take&& take) {
  std::vector<unsigned char> small;
  std::vector<unsigned char> large;
  std::uint64_t large_first = 0;
  for (std::uint32_t first = 0; first < tables.objects; first += kBlock) {
    const std::uint32_t count = std::min(kBlock, tables.objects - first);
    small.resize(std::size_t{count} * 4);
    if (!platform::read_at(*tables.file, small.data(), small.size(),
                           tables.small_offsets + std::uint64_t{first} * 4))
      return false;
    for (std::uint32_t k = 0; k < count; ++k) {
      const std::uint32_t entry = big_endian_32(small.data() + std::size_t{k} * 4);
      if ((entry & 0x8000'0000u) == 0) {
        take(first + k, std::uint64_t{entry});
        continue;
      }
      const std::uint64_t place = entry & 0x7fff'ffffu;
      if (place >= tables.large_count) return false;
      if (large.empty() || place < large_first || place >= large_first + large.size() / 8) {
        large_first = place;
        large.resize(std::min<std::uint64_t>(kBlock, tables.large_count - place) * 8);
        if (!platform::read_at(*tables.file, large.data(), large.size(),
                               tables.large_offsets + place * 8))
          return false;
      }
      take(first + k, big_endian_64(large.data() + (place - large_first) * 8));
    }
  }
  return true;
}

// A whole commit of a pack: where it lies, and its place in the pack's index.
struct PackedCommit {
  std::uint64_t offset = 0;
  std::uint32_t place = 0;
};

// A pack of the index's objects, ending in the checksum the index names for its pack, as git
// and libgit2 require before they read either: a pack replaced or cut short beside an index of
// another is passed over.
bool is_pack_of(const platform::RegularFile& pack, const platform::RegularFile& index,
                std::uint32_t objects) {
  std::array<unsigned char, kPackHeader> head{};
  if (pack.length < kPackHeader + kIdBytes ||
      !platform::read_at(pack, head.data(), head.size(), 0) ||
      std::memcmp(head.data(), "PACK", 4) != 0)
    return false;
  const std::uint32_t version = big_endian_32(head.data() + 4);
  if ((version != 2 && version != 3) || big_endian_32(head.data() + 8) != objects) return false;
  std::array<unsigned char, kIdBytes> trailer{};
  std::array<unsigned char, kIdBytes> named{};
  return platform::read_at(pack, trailer.data(), trailer.size(), pack.length - kIdBytes) &&
         platform::read_at(index, named.data(), named.size(), index.length - 2 * kIdBytes) &&
         trailer == named;
}

// Of the objects at `candidates` (all in the window that starts at `start`), those whose first
// byte says commit, added to `commits` in the pack's order. False where the window cannot be
// mapped.
bool add_commits_of_window(const platform::RegularFile& pack, std::uint64_t start,
                           std::uint64_t window, std::span<const PackedCommit> candidates,
                           std::vector<PackedCommit>& commits) {
  const std::size_t length = static_cast<std::size_t>(std::min(window, pack.length - start));
  void* mapped = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, pack.descriptor.get(),
                        static_cast<off_t>(start));
  if (mapped == MAP_FAILED) return false;
  const auto* bytes = static_cast<const unsigned char*>(mapped);
  const std::size_t before = commits.size();
  for (const PackedCommit& candidate : candidates)
    if (((bytes[candidate.offset - start] >> 4) & 7) == kCommitType) commits.push_back(candidate);
  ::munmap(mapped, length);
  std::sort(commits.begin() + static_cast<std::ptrdiff_t>(before), commits.end(),
            [](const PackedCommit& a, const PackedCommit& b) { return a.offset < b.offset; });
  return true;
}

// The pack's whole commits in the pack's order, by the type in the first byte of each object.
std::optional<std::vector<PackedCommit>> commit_objects(const platform::RegularFile& pack,
                                                        const IndexTables& tables) {
  if (!is_pack_of(pack, *tables.file, tables.objects)) return std::nullopt;
  const std::uint64_t window = window_bytes.load();
  const std::uint64_t windows = (pack.length + window - 1) / window;
  // How many objects lie in each window, to cut the pack into stretches.
  std::vector<std::uint32_t> in_window(windows, 0);
  bool in_pack = true;
  if (!each_offset(tables,
                   [&](std::uint32_t, std::uint64_t offset) {
                     if (offset < kPackHeader || offset >= pack.length - kIdBytes)
                       in_pack = false;
                     else
                       ++in_window[offset / window];
                   }) ||
      !in_pack)
    return std::nullopt;
  std::vector<PackedCommit> commits;
  std::vector<PackedCommit> candidates;
  std::vector<std::uint32_t> next;
  const std::uint32_t most = objects_per_stretch.load();
  for (std::uint64_t first = 0; first < windows;) {
    // The stretch's objects, by window: each window is then mapped once.
    std::uint64_t end = first;
    std::uint32_t held = 0;
    next.clear();
    while (end < windows && (end == first || held + in_window[end] <= most)) {
      next.push_back(held);
      held += in_window[end++];
    }
    candidates.resize(held);
    const std::uint64_t low = first * window;
    const std::uint64_t high = end * window;
    // A pack and its index never change; but a file replaced between the two readings must
    // neither be written past the stretch, nor leave a place in it unwritten, nor name a place
    // outside the pack.
    const std::vector<std::uint32_t> starts = next;
    auto bucket_end = [&](std::uint64_t w) { return starts[w - first] + in_window[w]; };
    bool fits = true;
    auto place_candidate = [&](std::uint32_t place, std::uint64_t offset) {
      if (offset < low || offset >= high) return;
      if (offset < kPackHeader || offset >= pack.length - kIdBytes) {
        fits = false;
        return;
      }
      const std::uint64_t w = offset / window;
      std::uint32_t& at = next[w - first];
      if (at >= bucket_end(w)) {
        fits = false;
        return;
      }
      candidates[at] = {offset, place};
      ++at;
    };
    if (held > 0 && !each_offset(tables, place_candidate)) return std::nullopt;
    for (std::uint64_t w = first; w < end && fits; ++w) fits = next[w - first] == bucket_end(w);
    if (!fits) return std::nullopt;
    std::uint32_t from = 0;
    for (std::uint64_t w = first; w < end; ++w) {
      const std::uint32_t to = from + in_window[w];
      if (to > from &&
          !add_commits_of_window(pack, w * window, window,
                                 std::span(candidates).subspan(from, to - from), commits))
        return std::nullopt;
      from = to;
    }
    first = end;
  }
  return commits;
}

// The pack's whole commits in the order the pack holds them, added to `found` as commits of
// the pack numbered `pack_number`; false, with nothing added, for a pack that cannot be read.
bool add_commits_of_pack(const fs::path& index_path, std::uint32_t pack_number,
                         PackedCommits& found) {
  std::optional<platform::RegularFile> index = platform::open_regular_file(index_path);
  fs::path pack_path = index_path;
  pack_path.replace_extension(".pack");
  std::optional<platform::RegularFile> pack = platform::open_regular_file(pack_path);
  if (!index || !pack) return false;
  std::optional<IndexTables> tables = index_tables(*index);
  if (!tables) return false;
  std::optional<std::vector<PackedCommit>> commits = commit_objects(*pack, *tables);
  if (!commits) return false;
  // The ids, read a block of the index at a time in its order, each put in its commit's place
  // in the pack's order: of a large index only the ids are wanted, and only some.
  const std::size_t base = found.ids.size();
  std::vector<std::uint32_t> by_place(commits->size());
  for (std::uint32_t k = 0; k < by_place.size(); ++k) by_place[k] = k;
  std::ranges::sort(by_place, {}, [&](std::uint32_t k) { return (*commits)[k].place; });
  found.ids.resize(base + commits->size());
  std::vector<unsigned char> block;
  std::uint32_t block_first = 0;
  for (std::size_t n = 0; n < by_place.size(); ++n) {
    const std::uint32_t place = (*commits)[by_place[n]].place;
    if (n == 0 || place >= block_first + kBlock) {
      block_first = place;
      const std::uint32_t count = std::min(kBlock, tables->objects - place);
      block.resize(std::size_t{count} * kIdBytes);
      if (!platform::read_at(*index, block.data(), block.size(),
                             kFanoutEnd + std::uint64_t{place} * kIdBytes)) {
        found.ids.resize(base);
        return false;
      }
    }
    std::memcpy(found.ids[base + by_place[n]].data(),
                block.data() + std::size_t{place - block_first} * kIdBytes, kIdBytes);
  }
  for (const PackedCommit& commit : *commits) {
    found.offsets.push_back(commit.offset);
    found.pack_of.push_back(pack_number);
  }
  return true;
}

}  // namespace

void set_pack_scan_sizes(std::uint64_t window, std::uint32_t objects) {
  const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  window_bytes = std::max<std::uint64_t>(page, (window + page - 1) / page * page);
  objects_per_stretch = std::max<std::uint32_t>(objects, 1);
}

PackedCommits packed_commits(const fs::path& objects) {
  PackedCommits found;
  std::error_code error;
  for (fs::directory_iterator it(objects / "pack", error), end; !error && it != end;
       it.increment(error)) {
    if (it->path().extension() != ".idx") continue;
    const auto number = static_cast<std::uint32_t>(found.packs.size());
    if (!add_commits_of_pack(it->path(), number, found)) continue;
    fs::path pack = it->path();
    found.packs.push_back(pack.replace_extension(".pack"));
  }
  return found;
}

}  // namespace vellumark
