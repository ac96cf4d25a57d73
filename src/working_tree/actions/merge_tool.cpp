#include "working_tree/actions/merge_tool.h"

#include <cstring>
#include <vector>

#include "git_command/tracked_git_operation.h"
#include "git_command/verbs/git_config.h"
#include "git_command/verbs/git_mergetool.h"
#include "history_actions/undo_recording.h"
#include "platform/private_folder.h"
#include "platform/process_environment.h"
#include "working_tree/line_counts.h"
#include "working_tree/working_tree_repository.h"

namespace vellumark {
namespace {

// Without a tool of its own configuration git guesses one and asks on its input whether to
// start it; that input is no terminal, so it gives up and leaves its copies of the file behind.
Result<void> require_configured_merge_tool(const std::filesystem::path& repository) {
  std::string keys = VM_TRY(read_config_keys(merge_tool_keys_run(repository)));
  std::optional<std::string> display = platform::process_environment_value("DISPLAY");
  if (names_merge_tool(keys, display && !display->empty())) return {};
  return std::unexpected(AppError::refused(
      "no merge tool is configured: set merge.tool in your Git configuration "
      "(git mergetool --tool-help lists the tools), then open the merge tool again"));
}

}  // namespace

Result<void> open_merge_tool_work(const std::string& path, const std::string& file_path) {
  RepositorySnapshot snapshot = VM_TRY(inspect_working_tree_repository(path));
  std::vector<WorkingTreeStatusEntry> entries =
      VM_TRY(working_tree_status_with_counts(snapshot.path));
  for (const WorkingTreeStatusEntry& entry : entries) {
    if (entry.path != file_path) continue;
    if (!entry.conflicted) {
      return std::unexpected(AppError::refused("selected file is no longer conflicted"));
    }
    VM_TRY(require_configured_merge_tool(snapshot.path));
    // Git's copies of the file's versions go to a folder of this run, removed with whatever
    // a cancelled or failed run left in it.
    auto scratch = platform::ScopedPrivateFolder::make("vellumark-mergetool");
    if (!scratch) {
      return std::unexpected(AppError::git_failed(
          std::string("could not create a temporary folder for the merge tool: ") +
          std::strerror(scratch.error())));
    }
    GitRun run = repository_run(snapshot.path, mergetool_arguments(file_path));
    run.environment = {{"TMPDIR", scratch->path().string()}};
    Result<GitOutput> ran = run_tracked_git(std::move(run));
    // The tool may have written and staged the file even when it then failed.
    record_unrecorded_change(snapshot.path, "Merge tool", "changed a conflicted file");
    VM_TRY(checked_text(ran));
    return {};
  }
  return std::unexpected(AppError::refused("selected file is no longer changed"));
}

}  // namespace vellumark
