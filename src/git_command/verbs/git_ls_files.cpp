#include "git_command/verbs/git_ls_files.h"

#include "git_command/verbs/git_output_records.h"

namespace vellumark {

// Every listing is NUL-separated: paths exactly as git holds them, never quoted.
GitRun ls_files_run(const std::filesystem::path& repository) {
  return repository_run(repository, "ls-files", {"-z"});
}

GitRun ignored_files_run(const std::filesystem::path& repository, bool directories) {
  GitArguments options = {"--others", "--ignored", "--exclude-standard"};
  if (directories) options.emplace_back("--directory");
  options.emplace_back("-z");
  return repository_run(repository, "ls-files", std::move(options));
}

GitRun staged_files_run(const std::filesystem::path& repository) {
  return repository_run(repository, "ls-files", {"--stage", "-z"});
}

GitRun unmerged_files_run(const std::filesystem::path& repository) {
  return repository_run(repository, "ls-files", {"--unmerged", "-z"});
}

std::set<std::string> gitlink_paths(std::string_view staged_output) {
  std::set<std::string> paths;
  for (std::string_view record : nul_records(staged_output)) {
    if (record.size() < 7 || !record.starts_with("160000 ")) continue;
    std::size_t tab = record.find('\t');
    if (tab == std::string_view::npos) continue;
    paths.insert(std::string(record.substr(tab + 1)));
  }
  return paths;
}

}  // namespace vellumark
