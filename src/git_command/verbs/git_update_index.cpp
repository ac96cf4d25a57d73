/*
 * Feeds index changes to git on standard input: entries gathered with append_index_entry go to
 * index_info_run, bare NUL-ended paths to index_removal_run.
 */
#include "git_command/verbs/git_update_index.h"

namespace vellumark {

GitRun index_info_run(const std::filesystem::path& repository, std::string_view entries) {
  GitRun run = repository_run(repository, "update-index", {"-z", "--index-info"});
  run.input = entries;
  run.deadline = kGitChangeDeadline;
  return run;
}

void append_index_entry(std::string& entries, std::string_view mode, std::string_view object_id,
                        std::string_view path) {
  // The tab ends the id and the NUL ends the path, so blanks and newlines in a path survive.
  entries.append(mode).append(" ").append(object_id).append("\t").append(path).push_back('\0');
}

GitRun index_removal_run(const std::filesystem::path& repository, std::string_view paths) {
  GitRun run = repository_run(repository, "update-index", {"-z", "--force-remove", "--stdin"});
  run.input = paths;
  run.deadline = kGitChangeDeadline;
  return run;
}

}  // namespace vellumark
