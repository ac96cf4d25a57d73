#include "history/commit_index/packed_commits.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <system_error>

#include "lib/big_endian.h"
#include "platform/regular_file.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kIdBytes = 20;
constexpr std::size_t kFanoutEnd = 8 + 256 * 4;
constexpr std::size_t kPackHeader = 12;
constexpr unsigned kCommitType = 1;
// The pack is looked at a window at a time, so that a large one is never mapped whole: the
// pages touched stay counted against this process only while their window is mapped.
constexpr std::uint64_t kWindow = std::uint64_t{32} << 20;

// The offset of each object of a version 2 index, in the index's (id) order.
std::optional<std::vector<std::uint64_t>> object_offsets(const platform::RegularFile& index,
                                                         std::uint32_t& objects) {
  std::array<unsigned char, kFanoutEnd> head{};
  if (index.length < kFanoutEnd || !platform::read_at(index, head.data(), head.size(), 0))
    return std::nullopt;
  constexpr std::array<unsigned char, 8> kMagic{0xff, 't', 'O', 'c', 0, 0, 0, 2};
  if (!std::equal(kMagic.begin(), kMagic.end(), head.begin())) return std::nullopt;
  objects = big_endian_32(head.data() + kFanoutEnd - 4);
  const std::uint64_t count = objects;
  const std::uint64_t small_offsets = kFanoutEnd + count * (kIdBytes + 4);
  const std::uint64_t large_offsets = small_offsets + count * 4;
  // After the tables: the large offsets, then the pack's and the index's checksums.
  if (index.length < large_offsets + 2 * kIdBytes ||
      (index.length - large_offsets - 2 * kIdBytes) % 8 != 0)
    return std::nullopt;
  const std::uint64_t large_count = (index.length - large_offsets - 2 * kIdBytes) / 8;
  std::vector<unsigned char> table(count * 4);
  if (!platform::read_at(index, table.data(), table.size(), small_offsets)) return std::nullopt;
  std::vector<std::uint64_t> offsets(count);
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint32_t small = big_endian_32(table.data() + i * 4);
    if ((small & 0x8000'0000u) == 0) {
      offsets[i] = small;
      continue;
    }
    const std::uint64_t place = small & 0x7fff'ffffu;
    std::array<unsigned char, 8> large{};
    if (place >= large_count ||
        !platform::read_at(index, large.data(), large.size(), large_offsets + place * 8))
      return std::nullopt;
    offsets[i] = big_endian_64(large.data());
  }
  return offsets;
}

// A whole commit of a pack: where it lies, and its place in the pack's index.
struct PackedCommit {
  std::uint64_t offset = 0;
  std::uint32_t place = 0;
};

// The pack's whole commits, by the type in the first byte of each object.
std::optional<std::vector<PackedCommit>> commit_objects(const platform::RegularFile& pack,
                                                        const std::vector<std::uint64_t>& offsets) {
  std::array<unsigned char, kPackHeader> head{};
  if (pack.length < kPackHeader || !platform::read_at(pack, head.data(), head.size(), 0) ||
      std::memcmp(head.data(), "PACK", 4) != 0)
    return std::nullopt;
  const std::uint32_t version = big_endian_32(head.data() + 4);
  if ((version != 2 && version != 3) || big_endian_32(head.data() + 8) != offsets.size())
    return std::nullopt;
  // Objects by window, so that each window is mapped once.
  const std::uint64_t windows = (pack.length + kWindow - 1) / kWindow;
  std::vector<std::uint32_t> window_start(windows + 1, 0);
  for (std::uint64_t offset : offsets) {
    if (offset < kPackHeader || offset >= pack.length) return std::nullopt;
    ++window_start[offset / kWindow + 1];
  }
  for (std::uint64_t w = 1; w <= windows; ++w) window_start[w] += window_start[w - 1];
  std::vector<std::uint32_t> by_window(offsets.size());
  {
    std::vector<std::uint32_t> next(window_start.begin(), window_start.end() - 1);
    for (std::uint32_t i = 0; i < offsets.size(); ++i) by_window[next[offsets[i] / kWindow]++] = i;
  }
  std::vector<PackedCommit> commits;
  for (std::uint64_t w = 0; w < windows; ++w) {
    if (window_start[w] == window_start[w + 1]) continue;
    const std::uint64_t start = w * kWindow;
    const std::size_t length = static_cast<std::size_t>(std::min(kWindow, pack.length - start));
    void* mapped = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, pack.descriptor.get(),
                          static_cast<off_t>(start));
    if (mapped == MAP_FAILED) return std::nullopt;
    const auto* bytes = static_cast<const unsigned char*>(mapped);
    for (std::uint32_t k = window_start[w]; k < window_start[w + 1]; ++k) {
      const std::uint32_t object = by_window[k];
      if (((bytes[offsets[object] - start] >> 4) & 7) == kCommitType)
        commits.push_back({offsets[object], object});
    }
    ::munmap(mapped, length);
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
  std::uint32_t objects = 0;
  std::optional<std::vector<std::uint64_t>> offsets = object_offsets(*index, objects);
  if (!offsets) return false;
  std::optional<std::vector<PackedCommit>> commits = commit_objects(*pack, *offsets);
  if (!commits) return false;
  offsets.reset();
  // The ids, read a block of the index at a time, in its order: of a large index only the ids
  // are wanted, and only some.
  std::ranges::sort(*commits, {}, &PackedCommit::place);
  constexpr std::uint32_t kBlock = 1 << 16;
  std::vector<CommitIndexId> by_place(commits->size());
  std::vector<unsigned char> block;
  std::uint32_t block_first = 0;
  for (std::size_t k = 0; k < commits->size(); ++k) {
    const std::uint32_t place = (*commits)[k].place;
    if (k == 0 || place >= block_first + kBlock) {
      block_first = place;
      const std::uint32_t count = std::min(kBlock, objects - place);
      block.resize(std::size_t{count} * kIdBytes);
      if (!platform::read_at(*index, block.data(), block.size(),
                             kFanoutEnd + std::uint64_t{place} * kIdBytes))
        return false;
    }
    std::memcpy(by_place[k].data(), block.data() + std::size_t{place - block_first} * kIdBytes,
                kIdBytes);
  }
  std::vector<std::uint32_t> order(commits->size());
  for (std::uint32_t k = 0; k < order.size(); ++k) order[k] = k;
  std::ranges::sort(order, {}, [&](std::uint32_t k) { return (*commits)[k].offset; });
  for (std::uint32_t k : order) {
    found.ids.push_back(by_place[k]);
    found.offsets.push_back((*commits)[k].offset);
    found.pack_of.push_back(pack_number);
  }
  return true;
}

}  // namespace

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
