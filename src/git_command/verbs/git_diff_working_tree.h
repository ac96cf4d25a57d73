#pragma once

// "git diff" of one file of the working tree: the index against the working-tree file, the
// HEAD version against the index ("--cached"), or an untracked file against the null device.

#include <cstdint>
#include <optional>
#include <string>

#include "git_command/git_runner.h"

namespace vellumark {

enum class DiffWhitespace { Show, IgnoreChanges, IgnoreAll };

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
// configuration as the commit patches are: no colour, external diff or text conversion, "a/"
// and "b/" prefixes, blank context lines kept, submodules as commit lines, paths from the top.
// Paths go after "--" as literal pathspecs; the untracked form names the file as it stands,
// relative to the working tree's root, where the run starts, after the null device. It takes
// neither rename nor white-space options.
GitArguments working_tree_diff_arguments(const WorkingTreeDiffRequest& request);

// Standard output read no further than one byte past `stdout_limit`.
GitRun working_tree_diff_run(const std::filesystem::path& root,
                             const WorkingTreeDiffRequest& request, std::size_t stdout_limit);

}  // namespace vellumark
