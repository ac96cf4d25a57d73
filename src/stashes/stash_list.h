#pragma once

// The stash list: read afresh by every stash command that changes something, so that each
// answers with the list as git now has it.

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "errors/app_error.h"
#include "repository/repository_snapshot.h"
#include "stashes/stash_entry.h"

namespace vellumark {

// A fresh inspection (a bare repository refused), the list newest first, each entry's graph
// base resolved through the checked-out branch's rebases.
Result<std::vector<StashEntry>> read_stash_list(const std::filesystem::path& path);

// One record: selector, commit, parents, committer time, subject (the subject keeps any
// further U+001F). The graph base is left empty.
Result<StashEntry> parse_stash_list_line(std::string_view line);

// An unsigned decimal, optionally after one "+", as `git_unsigned_seconds` reads it (0 where
// git prints no time, or one past 64 bits); the reason of a failure as the text after
// "invalid stash timestamp: ".
Result<std::uint64_t> parse_stash_timestamp(std::string_view text);

// Where each stash's base commit went through the rebases the branch's 128 newest reflog
// entries record; a failed reflog read changes nothing.
void resolve_stash_graph_bases(const std::filesystem::path& repository, const RepositoryHead& head,
                               std::vector<StashEntry>& stashes);

// What every stash command that changes the list or the working tree asks first: not bare,
// and no Git operation in progress.
Result<RepositorySnapshot> open_for_stash_change(const std::filesystem::path& path);

}  // namespace vellumark
