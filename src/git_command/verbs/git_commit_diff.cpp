/*
 * Builds the run that lists a commit's changed files and the arguments that print one file's
 * patch. Both use "diff" between two ids when there is a parent, and otherwise "diff-tree --root",
 * which compares the commit with an empty tree.
 */
#include "git_command/verbs/git_commit_diff.h"

namespace vellumark {

GitRun commit_changes_run(const std::filesystem::path& repository, const std::string& commit,
                          const std::optional<std::string>& parent) {
  GitArguments arguments;
  if (parent) {
    arguments = {"diff", "--no-ext-diff", "--no-textconv", "--no-color", "-r", "-M", "-C"};
  } else {
    // Without "--no-commit-id" diff-tree would print the commit's id ahead of the records.
    arguments = {"diff-tree", "--root", "--no-commit-id", "--no-textconv", "--no-color", "-r",
                 "-M",        "-C"};
  }
  arguments.emplace_back("--raw");
  arguments.emplace_back("--numstat");
  arguments.emplace_back("-z");
  arguments.emplace_back("--end-of-options");
  if (parent) arguments.push_back(*parent);
  arguments.push_back(commit);
  arguments.emplace_back("--");
  return repository_run(repository, std::move(arguments));
}

GitArguments commit_patch_arguments(const CommitPatchRequest& request) {
  // "-c" is an option of git itself and not of the verb, so it has to come before "diff" or
  // "diff-tree".
  GitArguments arguments = {"-c", "diff.suppressBlankEmpty=false"};
  if (request.parent) {
    arguments.insert(arguments.end(), {"diff", "--no-ext-diff", "--no-color", "-M", "-C"});
  } else {
    // diff-tree prints raw records unless "-p" asks for a patch, which "diff" gives by default.
    arguments.insert(arguments.end(), {"diff-tree", "--root", "--no-commit-id", "-r", "-p",
                                       "--no-ext-diff", "--no-color", "-M", "-C"});
  }
  arguments.push_back("--unified=" + std::to_string(request.context_lines));
  GitArguments pins = patch_form_pins();
  arguments.insert(arguments.end(), pins.begin(), pins.end());
  // The parent goes first, so that lines the commit brought in show as added.
  if (request.parent) arguments.push_back(*request.parent);
  arguments.push_back(request.commit);
  append_whitespace_and_pathspecs(arguments, request.whitespace, request.path, request.old_path);
  return arguments;
}

}  // namespace vellumark
