#include <gtest/gtest.h>

#include <optional>
#include <string>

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
      {"error: could not revert 1234567... message\nhint: After resolving the conflicts",
       GitFailure::Conflict},
      // The SSH key was refused or is not at hand: the window offers the key guidance.
      {"git@example.invalid: Permission denied (publickey).", GitFailure::SshKey},
      {"sign_and_send_pubkey: signing failed for ED25519", GitFailure::SshKey},
      {"Agent refused operation", GitFailure::SshKey},
      {"Error connecting to agent: No such file or directory", GitFailure::SshKey},
      {"no such identity: /home/u/.ssh/id_ed25519", GitFailure::SshKey},
      {"Warning: Identity file /home/u/.ssh/key not accessible: No such file", GitFailure::SshKey},
      {"fatal: Could not read from remote repository. git@host", GitFailure::SshKey},
      {"ssh: connect to host h port 22: refused\nfatal: Could not read from remote repository.",
       GitFailure::SshKey},
      {"fatal: Could not read from remote repository.", GitFailure::Unclassified},
      // Other credentials refused, or none to be had without a prompt.
      {"remote: authentication required", GitFailure::Authentication},
      {"fatal: could not read Password", GitFailure::Authentication},
      {"error: cannot prompt because user interactivity has been disabled",
       GitFailure::Authentication},
      {"user interactivity is required", GitFailure::Authentication},
      {"interactive prompts are disabled", GitFailure::Authentication},
      {"interactive prompt disabled", GitFailure::Authentication},
      {"Host key verification failed.", GitFailure::Authentication},
      {"Permission denied, please try again (password)", GitFailure::Authentication},
      {"The requested URL returned error: 403", GitFailure::Authentication},
      {"The requested URL returned error: 404", GitFailure::Unclassified},
      {"remote: Repository not found.", GitFailure::Authentication},
      {"Access denied", GitFailure::Authentication},
      {"Automatic Git cannot safely disable prompts for this SSH variant.",
       GitFailure::Authentication},
      {"The selected Vellumark SSH key is unavailable. Open Settings", GitFailure::Authentication},
      {"Permission denied\nover a password", GitFailure::Unclassified},
      // A push the remote refused because it moved on, in git's own words.
      {"hint: Updates were rejected because the remote contains work that you do\n"
       " ! [rejected]        main -> main (fetch first)",
       GitFailure::NonFastForward},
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

TEST(GitFailureClass, AHeldLockIsNamedAsGitWroteIt) {
  struct Case {
    std::string_view text;
    std::optional<std::string> file;
  };
  const Case cases[] = {
      {"Git failed: fatal: Unable to create '/r/my repo/.git/index.lock': File exists.\n\nAnother "
       "git process seems to be running",
       "/r/my repo/.git/index.lock"},
      {"error: cannot lock ref 'refs/heads/main': unable to create "
       "'/r/.git/refs/heads/main.lock': File exists.",
       "/r/.git/refs/heads/main.lock"},
      {"fatal: Unable to create '/r/.git/index': File exists.", std::nullopt},
      {"fatal: cannot lock the index", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(held_lock_file(c.text), c.file) << c.text;
}

}  // namespace
}  // namespace vellumark
