/*
 * Builds the argument lists of rebases. The pinned kinds start from one shared list, in which the
 * "-c" pairs precede the verb and the options follow it, and then append their own commits. A pin
 * added to that list therefore reaches each of them, the interactive one included, but not
 * rebase_branch_arguments, which leaves the user's configuration in force.
 */
#include "git_command/verbs/git_rebase.h"

#include <algorithm>

namespace vellumark {
namespace {

GitArguments pinned_rebase() {
  return {"-c",
          "rebase.updateRefs=false",
          "-c",
          "rebase.autoSquash=false",
          "-c",
          "rebase.autoStash=false",
          "-c",
          "rebase.abbreviateCommands=false",
          "-c",
          "core.commentChar=#",
          "rebase",
          "--merge",
          "--no-update-refs",
          "--no-autosquash",
          "--no-autostash",
          "--no-fork-point",
          "--no-rebase-merges"};
}

}  // namespace

GitArguments scripted_rebase_continuation_pins() {
  // Whitespace cleanup strips no comment lines, so a message line beginning with "#" survives.
  return {"-c", "core.commentChar=#",       "-c", "rebase.missingCommitsCheck=ignore",
          "-c", "commit.cleanup=whitespace"};
}

GitArguments pinned_interactive_rebase_arguments(const std::string& upstream) {
  // These pairs are global git options, so they must come before the pinned list, which already
  // contains the verb "rebase".
  GitArguments arguments = {"-c", "rebase.instructionFormat=%s",
                            "-c", "rebase.missingCommitsCheck=ignore",
                            "-c", "commit.cleanup=whitespace"};
  GitArguments pinned = pinned_rebase();
  // "--interactive" brings the merge backend itself. The erase relies on pinned_rebase()
  // containing "--merge": without it, find returns the end, which must not be erased.
  pinned.erase(std::ranges::find(pinned, "--merge"));
  arguments.insert(arguments.end(), pinned.begin(), pinned.end());
  arguments.insert(arguments.end(), {"--interactive", "--end-of-options", upstream});
  return arguments;
}

GitArguments rebase_branch_arguments(const std::string& upstream, const std::string& branch) {
  return {"rebase", "--end-of-options", upstream, branch};
}

GitArguments pinned_rebase_arguments(const std::string& onto) {
  GitArguments arguments = pinned_rebase();
  arguments.insert(arguments.end(), {"--end-of-options", onto});
  return arguments;
}

GitArguments pinned_rebase_branch_arguments(const std::string& onto, const std::string& branch) {
  GitArguments arguments = pinned_rebase();
  arguments.insert(arguments.end(), {"--end-of-options", onto, branch});
  return arguments;
}

GitArguments pinned_rebase_onto_arguments(const std::string& onto, const std::string& upstream) {
  GitArguments arguments = pinned_rebase();
  // `onto` is the value of an option and so stands before "--end-of-options"; only `upstream` is
  // an operand.
  arguments.insert(arguments.end(), {"--onto", onto, "--end-of-options", upstream});
  return arguments;
}

}  // namespace vellumark
