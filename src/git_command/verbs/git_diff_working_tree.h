#pragma once

// "git diff" of one file of the working tree: the index against the working-tree file, the
// HEAD version against the index ("--cached"), or an untracked file against the null device.

#include <cstdint>
#include <optional>
#include <string>

#include "git_command/git_runner.h"

namespace vellumark {

// The options that pin a patch's form against the user's configuration, after the context
// option: no text conversion, "a/" and "b/" prefixes, submodules as commit lines, paths from
// the top of the repository.
GitArguments patch_form_pins();

enum class DiffWhitespace { Show, IgnoreChanges, IgnoreAll };

// The white-space option of the mode, then "--" and the path as a literal pathspec, with the
// rename's source beside it when it has another name.
void append_whitespace_and_pathspecs(GitArguments& arguments, DiffWhitespace whitespace,
                                     const std::string& path,
                                     const std::optional<std::string>& old_path);

struct WorkingTreeDiffRequest {
  std::string path;
  // The source of a staged rename or copy, diffed together with the path.
  std::optional<std::string> old_path;
  bool staged = false;
  bool untracked = false;
  DiffWhitespace whitespace = DiffWhitespace::Show;
  // Lines of context, already capped.
  std::uint32_t context_lines = 3;
};

// Every argument after the repository arguments. The output is pinned against the user's
// configuration as the commit patches are: no colour or external diff, blank context lines
// kept, and the patch form's pins.
// Paths go after "--" as literal pathspecs; the untracked form names the file as it stands,
// relative to the working tree's root, where the run starts, after the null device. It takes
// neither rename nor white-space options.
GitArguments working_tree_diff_arguments(const WorkingTreeDiffRequest& request);

// Standard output read no further than one byte past `stdout_limit`, or whole without one.
GitRun working_tree_diff_run(const std::filesystem::path& root,
                             const WorkingTreeDiffRequest& request,
                             std::optional<std::size_t> stdout_limit);

}  // namespace vellumark
