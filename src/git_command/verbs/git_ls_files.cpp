#include "git_command/verbs/git_ls_files.h"

#include "git_command/verbs/git_output_records.h"

namespace vellumark {
namespace {

GitRun ls_files(const std::filesystem::path& repository, GitArguments options) {
  GitRun run;
  run.repository = repository;
  run.arguments = {"ls-files"};
  for (std::string& option : options) run.arguments.push_back(std::move(option));
  run.arguments.emplace_back("-z");
  return run;
}

}  // namespace

GitRun ls_files_run(const std::filesystem::path& repository) { return ls_files(repository, {}); }

GitRun ignored_files_run(const std::filesystem::path& repository, bool directories) {
  GitArguments options = {"--others", "--ignored", "--exclude-standard"};
  if (directories) options.emplace_back("--directory");
  return ls_files(repository, std::move(options));
}

GitRun staged_files_run(const std::filesystem::path& repository) {
  return ls_files(repository, {"--stage"});
}

GitRun unmerged_files_run(const std::filesystem::path& repository) {
  return ls_files(repository, {"--unmerged"});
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
