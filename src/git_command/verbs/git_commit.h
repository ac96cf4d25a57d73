#pragma once

// "git commit" of what the index holds, its message on standard input.

#include <filesystem>
#include <string_view>

#include "git_command/git_runner.h"

namespace vellumark {

struct CommitOptions {
  bool amend = false;
  bool sign = false;
  bool skip_hooks = false;
  bool only = false;  // with amend: the message alone, whatever the index holds
};

// "commit", "--file=-", "--cleanup=whitespace", then "--amend", "--only", "--gpg-sign" and
// "--no-verify" as asked, in that order. The cleanup is pinned: a "commit.cleanup=strip" of the
// user's would drop every message line that begins with "#". Signing uses git's own key and format.
GitArguments commit_arguments(const CommitOptions& options);

// The run of those arguments with the message as standard input. The user started it, so it
// has no deadline: hooks may run as long as they need, and the user cancels it instead.
GitRun commit_run(const std::filesystem::path& repository, const CommitOptions& options,
                  std::string_view message);

}  // namespace vellumark
