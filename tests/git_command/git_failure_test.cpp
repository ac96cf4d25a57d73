#include <gtest/gtest.h>

#include "git_command/git_failure.h"

namespace vellumark {
namespace {

TEST(GitFailureClass, GitsOwnMessagesAreSortedIntoKinds) {
  struct Case {
    std::string_view stderr_text;
    GitFailure expected;
  };
  const Case cases[] = {
      {"fatal: Unable to create '/r/.git/index.lock': File exists.\n\nAnother git process seems "
       "to be running in this repository",
       GitFailure::LockHeld},
      {"error: cannot lock ref 'refs/heads/main': Unable to create "
       "'/r/.git/refs/heads/main.lock': File exists.",
       GitFailure::LockHeld},
      {"index.lock is stale", GitFailure::Unclassified},
      {"fatal: not a git repository (or any of the parent directories): .git",
       GitFailure::NotARepository},
      {" ! [rejected]        main -> main (non-fast-forward)\nerror: failed to push some refs",
       GitFailure::NonFastForward},
      {" ! [rejected]        main -> main (fetch first)", GitFailure::NonFastForward},
      {" ! [rejected]        main -> main (stale info)", GitFailure::NonFastForward},
      {"fatal: Not possible to fast-forward, aborting.", GitFailure::NonFastForward},
      {"CONFLICT (content): Merge conflict in a.txt\nAutomatic merge failed; fix conflicts",
       GitFailure::Conflict},
      {"error: could not apply 1234567... message", GitFailure::Conflict},
      {"remote: Invalid username or password.\nfatal: Authentication failed for "
       "'https://example.invalid/r.git/'",
       GitFailure::Authentication},
      {"fatal: could not read Username for 'https://example.invalid': terminal prompts disabled",
       GitFailure::Authentication},
      {"git@example.invalid: Permission denied (publickey).", GitFailure::Authentication},
      {"fatal: bad config variable 'gpg.format' in file '.git/config' at line 7",
       GitFailure::InvalidConfiguration},
      {"error: invalid value for 'gpg.format': 'pgpx'", GitFailure::InvalidConfiguration},
      {"fatal: ambiguous argument 'nope': unknown revision", GitFailure::Unclassified},
      {"", GitFailure::Unclassified},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(classify_git_failure(c.stderr_text), c.expected) << c.stderr_text;
  }
}

}  // namespace
}  // namespace vellumark
