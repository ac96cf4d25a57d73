#pragma once

// What a commit changed against its parent ("git diff" of the two ids), or against nothing
// for a root commit ("git diff-tree --root"). Both ids are full ids git itself resolved; they
// come after the options, never the interface's own text.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "git_command/git_runner.h"
#include "git_command/verbs/git_diff_working_tree.h"

namespace vellumark {

// The raw records and the line counts of every changed file, in one NUL-separated output:
// renames and copies are looked for once. No external diff or text conversion.
GitRun commit_changes_run(const std::filesystem::path& repository, const std::string& commit,
                          const std::optional<std::string>& parent);

struct CommitPatchRequest {
  std::string commit;
  std::optional<std::string> parent;
  std::string path;
  // The file's path in the parent, when it had another name.
  std::optional<std::string> old_path;
  DiffWhitespace whitespace = DiffWhitespace::Show;
  // Lines of context, already capped.
  std::uint32_t context_lines = 3;
};

// Every argument of one file's patch after the repository arguments, pinned against the user's
// configuration: no colour or external diff, blank context lines kept, and the patch form's
// pins.
GitArguments commit_patch_arguments(const CommitPatchRequest& request);

}  // namespace vellumark
