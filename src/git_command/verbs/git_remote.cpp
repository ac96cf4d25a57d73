/*
 * Builds the runs that change remotes or read their push URLs, and asks git whether a remote name
 * is usable. The changes share one helper, which gives them the deadline and logging mode of a
 * change; the two queries use the plain repository run instead.
 */
#include "git_command/verbs/git_remote.h"

namespace vellumark {
namespace {

// Places "--" between the two lists, so options such as "--push" must be in the first and names or
// URLs in the second: {"set-url", "--push"} and {name, url} become "remote set-url --push -- name
// url".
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

}  // namespace

GitRun remote_add_run(const std::filesystem::path& repository, std::string_view name,
                      std::string_view fetch_url) {
  return remote_change_run(repository, {"add"}, {name, fetch_url});
}

GitRun remote_rename_run(const std::filesystem::path& repository, std::string_view from,
                         std::string_view to) {
  return remote_change_run(repository, {"rename"}, {from, to});
}

GitRun remote_set_url_run(const std::filesystem::path& repository, std::string_view name,
                          std::string_view fetch_url) {
  return remote_change_run(repository, {"set-url"}, {name, fetch_url});
}

GitRun remote_set_push_url_run(const std::filesystem::path& repository, std::string_view name,
                               std::string_view push_url) {
  return remote_change_run(repository, {"set-url", "--push"}, {name, push_url});
}

// `pattern` is a regular expression, so a caller that means one exact URL must escape and anchor
// it: a plain "." matches any character.
GitRun remote_delete_push_urls_run(const std::filesystem::path& repository, std::string_view name,
                                   std::string_view pattern) {
  return remote_change_run(repository, {"set-url", "--delete", "--push"}, {name, pattern});
}

GitRun remote_remove_run(const std::filesystem::path& repository, std::string_view name) {
  return remote_change_run(repository, {"remove"}, {name});
}

// For a remote without push URLs of its own git prints the fetch URLs, so the output alone does
// not tell whether any are set.
GitRun push_urls_run(const std::filesystem::path& repository, const std::string& remote) {
  return repository_run(repository, "remote", {"get-url", "--push", "--all", "--", remote});
}

// Tests the name inside a whole reference: "origin" is checked as "refs/remotes/origin/HEAD". An
// empty name leaves two slashes in a row, which git refuses. A refusal is the answer `false`, not
// an error.
Result<bool> remote_name_is_well_formed(const std::filesystem::path& repository,
                                        const std::string& name) {
  GitOutput checked = VM_TRY(
      run_git(repository_run(repository, {"check-ref-format", "refs/remotes/" + name + "/HEAD"})));
  return checked.succeeded();
}

}  // namespace vellumark
