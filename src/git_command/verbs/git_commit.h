#pragma once

// "git commit" of what the index holds, its message on standard input.

#include <filesystem>
#include <string_view>

#include "git_command/git_runner.h"

namespace vellumark {

// Whether a commit is signed: as the configuration says ("commit.gpgSign"), or as the user asked,
// either way: a user who asked for no signature gets none, whatever the repository configures.
enum class CommitSigning { AsConfigured, Sign, DoNotSign };

struct CommitOptions {
  bool amend = false;
  CommitSigning signing = CommitSigning::AsConfigured;
  bool skip_hooks = false;
  bool only = false;  // with amend: the message alone, whatever the index holds
};

// "commit", "--file=-", "--cleanup=whitespace", then "--amend", "--only", "--gpg-sign" or
// "--no-gpg-sign" and "--no-verify" as asked, in that order. The cleanup is pinned: a
// "commit.cleanup=strip" of the user's would drop every message line that begins with "#".
// Signing uses git's own key and format. The message comes with the run, so git never starts an
// editor.
GitArguments commit_arguments(const CommitOptions& options);

// The run of those arguments with the message as standard input. The user started it, so it
// has no deadline: hooks may run as long as they need, and the user cancels it instead.
GitRun commit_run(const std::filesystem::path& repository, const CommitOptions& options,
                  std::string_view message);

}  // namespace vellumark
