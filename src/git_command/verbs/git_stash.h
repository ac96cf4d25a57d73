#pragma once

// "git stash": the list by name and commit, and putting an entry back or taking it out.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "git_command/git_runner.h"

namespace vellumark {

struct StashListEntry {
  std::string name;    // the reflog selector, "stash@{0}"
  std::string commit;  // the stash commit's full id
  bool operator==(const StashListEntry&) const = default;
};

// Every entry, newest first, as "<selector> U+001F <id>" records ended by NUL.
GitRun stash_list_run(const std::filesystem::path& repository);
// Records without U+001F are passed over; a field after the id is ignored.
std::vector<StashListEntry> parse_stash_list(std::string_view output);

GitArguments stash_drop_arguments(const std::string& name);
// Puts the commit back as the newest entry, with the message.
GitArguments stash_store_arguments(const std::string& message, const std::string& commit);

}  // namespace vellumark
