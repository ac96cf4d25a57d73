#pragma once

// A cache folder of one folder a repository kept within a bound on its bytes.

#include <cstdint>
#include <filesystem>

namespace vellumark {

// Whole repositories' folders of `store` leave, the least recently written first, until the
// files they hold fit in `most` bytes; `kept` (the one just written) never leaves.
void keep_cache_within_bytes(const std::filesystem::path& store, const std::filesystem::path& kept,
                             std::uintmax_t most);

}  // namespace vellumark
