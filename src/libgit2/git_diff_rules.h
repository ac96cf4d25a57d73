#pragma once

// Rules git's diff applies before it counts lines, shared by every road that counts in process
// what git's numstat would print.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <git2.h>

namespace vellumark::libgit2 {

// Git calls anything larger binary (core.bigFileThreshold, whose setting every counter refuses).
inline constexpr git_object_size_t kGitBigFileBytes = 512ull << 20;

// Git's binary test of a diff side: a NUL byte among the first 8,000 bytes.
bool looks_binary_to_git(std::string_view bytes);

// Lines as git counts them: line feeds, plus one for a last line without one.
std::uint64_t git_line_count(std::string_view bytes);

// Whether any attributes file git reads for these paths may exist; without one every path's
// attributes are unspecified and git need not be asked. `folders` are repository-relative ("" is
// the top).
bool attributes_may_apply(git_repository* repository, bool attributes_file_set,
                          const std::vector<std::string>& folders);

}  // namespace vellumark::libgit2
