#include "git_command/verbs/git_remote.h"

namespace vellumark {

GitRun remote_change_run(const std::filesystem::path& repository,
                         std::initializer_list<std::string_view> subcommand_and_options,
                         std::initializer_list<std::string_view> operands) {
  GitRun run;
  run.repository = repository;
  run.deadline = kGitChangeDeadline;
  run.logging = GitLogging::Checked;
  run.arguments = {"remote"};
  for (std::string_view option : subcommand_and_options) run.arguments.emplace_back(option);
  run.arguments.emplace_back("--");
  for (std::string_view operand : operands) run.arguments.emplace_back(operand);
  return run;
}

GitRun push_urls_run(const std::filesystem::path& repository, const std::string& remote) {
  return repository_run(repository, "remote", {"get-url", "--push", "--all", "--", remote});
}

Result<bool> remote_name_is_well_formed(const std::filesystem::path& repository,
                                        const std::string& name) {
  GitOutput checked = VM_TRY(
      run_git(repository_run(repository, {"check-ref-format", "refs/remotes/" + name + "/HEAD"})));
  return checked.succeeded();
}

}  // namespace vellumark
