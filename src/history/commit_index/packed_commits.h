#pragma once

// The ids of the commits a repository's packs hold whole, read from the packs' indexes and the
// first byte of each packed object: no object is inflated. A commit stored as a delta, a loose
// one, or one in a pack whose index cannot be read is not among them, so a reader of whole
// histories takes these ids only as where to start, and asks git for what it misses.

#include <filesystem>
#include <vector>

#include "history/commit_index/commit_index.h"

namespace vellumark {

// Pack by pack, in the order each pack holds them, which is the order git reads them in
// quickest: a commit two packs hold is listed twice. A pack or index that is not a whole SHA-1
// pack of the version git writes (2 or 3, with an index of version 2) is passed over.
std::vector<CommitIndexId> packed_commit_ids(const std::filesystem::path& objects);

}  // namespace vellumark
