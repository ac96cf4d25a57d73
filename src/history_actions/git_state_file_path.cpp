/*
 * Asks git where a file belongs in the git folder, instead of building the path itself, since a
 * linked worktree keeps its git folder elsewhere.
 */
#include "history_actions/git_state_file_path.h"

#include "errors/try.h"
#include "git_command/git_runner.h"
#include "git_command/verbs/git_rev_parse.h"
#include "text/unicode_space.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

constexpr std::string_view kRewordFile = "vellumark/rebase-reword.json";

}  // namespace

Result<std::filesystem::path> git_state_file_path(const std::filesystem::path& repository,
                                                  std::string_view name) {
  GitOutput output = VM_TRY(run_git_read(git_path_run(repository, std::string(name))));
  // Git ends the path with a line break, which would become part of the file name without the
  // trim.
  std::filesystem::path path(
      std::string(trim_unicode_space(text::to_utf8_lossy(output.stdout_bytes))));
  return path.is_relative() ? repository / path : path;
}

Result<std::filesystem::path> rebase_reword_file_path(const std::filesystem::path& repository) {
  return git_state_file_path(repository, kRewordFile);
}

}  // namespace vellumark
