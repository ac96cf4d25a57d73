#pragma once

// Which stash a command acts on: the listed reference together with the commit the interface
// saw. A list that changed in between (another stash pushed, one dropped) is refused before
// anything is changed.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "errors/app_error.h"
#include "stashes/stash_entry.h"

namespace vellumark {

inline constexpr std::string_view kStashListChanged = "stash list changed; review the action again";

// The index of "stash@{<decimal digits>}"; "invalid stash reference" for anything else, so a
// date ("stash@{yesterday}"), a negative or an empty index never reaches git.
Result<std::uint64_t> parse_stash_index(std::string_view reference);

// The reference's form, then git's resolution of it, which must be the expected commit byte for
// byte; git's own text when it cannot resolve it (an index past the end of the list).
Result<void> verify_stash_reference(const std::filesystem::path& repository,
                                    const std::string& reference,
                                    const std::string& expected_commit);

// The entry of a fresh list that carries both the reference and the expected commit.
Result<StashEntry> find_expected_stash_entry(const std::filesystem::path& repository,
                                             const std::string& reference,
                                             const std::string& expected_commit);

// The paths the stash touches against its base, its untracked files included, as git prints
// them (NUL-separated, so any byte of a name comes through).
Result<std::vector<std::string>> list_stash_paths(const std::filesystem::path& repository,
                                                  const std::string& reference);

}  // namespace vellumark
