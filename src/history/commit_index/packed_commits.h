#pragma once

// The commits a repository's packs hold whole, found from the packs' indexes and the first byte
// of each packed object: no object is inflated. A commit stored as a delta, a loose one, or one
// in a pack whose index cannot be read is not among them, so a reader of whole histories takes
// these only as where to start, and asks git for what it misses.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "history/commit_index/commit_index.h"

namespace vellumark {

// Pack by pack, in the order each pack holds them: the order they read in quickest. A commit
// two packs hold is listed twice. A pack or index that is not a whole SHA-1 pack of the version
// git writes (2 or 3, with an index of version 2) is passed over.
struct PackedCommits {
  std::vector<std::filesystem::path> packs;  // the ".pack" files
  std::vector<CommitIndexId> ids;
  std::vector<std::uint64_t> offsets;  // of each commit in its pack
  std::vector<std::uint32_t> pack_of;  // the place of its pack in `packs`
};
PackedCommits packed_commits(const std::filesystem::path& objects);

// The bytes of a pack mapped at a time (rounded up to whole pages), and the objects taken from
// it at a time. Tests make them small; the defaults are 32 MiB and 1,048,576.
void set_pack_scan_sizes(std::uint64_t window, std::uint32_t objects);

}  // namespace vellumark
