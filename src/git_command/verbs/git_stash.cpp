#include "git_command/verbs/git_stash.h"

#include "git_command/verbs/git_output_records.h"

namespace vellumark {

GitRun stash_list_run(const std::filesystem::path& repository) {
  return repository_run(repository, "stash", {"list", "-z", "--format=%gd%x1f%H"});
}

std::vector<StashListEntry> parse_stash_list(std::string_view output) {
  std::vector<StashListEntry> entries;
  for (std::string_view record : nul_records(output)) {
    if (record.front() == '\n') record.remove_prefix(1);
    std::size_t separator = record.find('\x1f');
    if (separator == std::string_view::npos) continue;
    std::string_view commit = record.substr(separator + 1);
    commit = commit.substr(0, commit.find('\x1f'));
    entries.push_back({std::string(record.substr(0, separator)), std::string(commit)});
  }
  return entries;
}

GitArguments stash_drop_arguments(const std::string& name) {
  return {"stash", "drop", "--end-of-options", name};
}

GitArguments stash_store_arguments(const std::string& message, const std::string& commit) {
  return {"stash", "store", "-m", message, "--end-of-options", commit};
}

}  // namespace vellumark
