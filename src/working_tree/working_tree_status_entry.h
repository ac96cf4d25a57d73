#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vellumark {

// One changed, untracked, conflicted or ignored path of the working tree.
struct WorkingTreeStatusEntry {
  std::string path;  // "/" separators; invalid UTF-8 already replaced
  std::optional<std::string> old_path;
  std::optional<std::string> index_status;
  std::optional<std::string> worktree_status;
  bool staged = false;
  bool unstaged = false;
  bool untracked = false;
  bool conflicted = false;
  bool ignored = false;
  bool submodule = false;
  std::optional<std::uint32_t> staged_additions;
  std::optional<std::uint32_t> staged_deletions;
  std::optional<std::uint32_t> unstaged_additions;
  std::optional<std::uint32_t> unstaged_deletions;
  bool operator==(const WorkingTreeStatusEntry&) const = default;
};

// A tracked entry from git's XY letters and its submodule field ("N..." or "S...").
WorkingTreeStatusEntry build_tracked_status_entry(std::string path,
                                                  std::optional<std::string> old_path,
                                                  std::string_view xy,
                                                  std::string_view submodule_field,
                                                  bool conflicted);

}  // namespace vellumark
