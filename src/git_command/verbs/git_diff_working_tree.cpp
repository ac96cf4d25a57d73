/*
 * Builds the argument list for diffing one file of the working tree and wraps it in a run.
 * working_tree_diff_arguments chooses between the tracked and the untracked form, and
 * working_tree_diff_run adds the output limit and turns optional locks off.
 */
#include "git_command/verbs/git_diff_working_tree.h"

namespace vellumark {

GitArguments patch_form_pins() {
  return {"--no-textconv", "--src-prefix=a/", "--dst-prefix=b/", "--submodule=short",
          "--no-relative"};
}

void append_whitespace_and_pathspecs(GitArguments& arguments, DiffWhitespace whitespace,
                                     const std::string& path,
                                     const std::optional<std::string>& old_path) {
  if (whitespace == DiffWhitespace::IgnoreChanges) {
    arguments.emplace_back("--ignore-space-change");
  } else if (whitespace == DiffWhitespace::IgnoreAll) {
    arguments.emplace_back("--ignore-all-space");
  }
  arguments.emplace_back("--");
  arguments.push_back(":(literal)" + path);
  // Both names are needed for a rename: limited to the new path alone, git would see only an added
  // file. An old path equal to the path adds nothing and is dropped.
  if (old_path && *old_path != path) arguments.push_back(":(literal)" + *old_path);
}

GitArguments working_tree_diff_arguments(const WorkingTreeDiffRequest& request) {
  // "-c" is an option of git itself, so it has to stand before the verb.
  GitArguments arguments = {"-c", "diff.suppressBlankEmpty=false", "diff"};
  if (request.untracked) arguments.emplace_back("--no-index");
  arguments.insert(arguments.end(), {"--no-ext-diff", "--no-color"});
  if (!request.untracked) arguments.insert(arguments.end(), {"-M", "-C"});
  arguments.push_back("--unified=" + std::to_string(request.context_lines));
  GitArguments pins = patch_form_pins();
  arguments.insert(arguments.end(), pins.begin(), pins.end());
  if (request.untracked) {
    // "--no-index" compares two files by name, so the path carries no ":(literal)" prefix, and
    // this form returns before "--cached" and the pathspecs are added.
    arguments.insert(arguments.end(), {"--", "/dev/null", request.path});
    return arguments;
  }
  if (request.staged) arguments.emplace_back("--cached");
  append_whitespace_and_pathspecs(arguments, request.whitespace, request.path, request.old_path);
  return arguments;
}

GitRun working_tree_diff_run(const std::filesystem::path& root,
                             const WorkingTreeDiffRequest& request,
                             std::optional<std::size_t> stdout_limit) {
  GitRun run = repository_run(root, working_tree_diff_arguments(request));
  run.stdout_limit = stdout_limit;
  // A diff of the working tree refreshes no index entry of its own accord.
  run.optional_locks = false;
  return run;
}

}  // namespace vellumark
