#include "git_command/git_failure.h"

#include <re2/re2.h>

#include <array>
#include <span>
#include <string>

namespace vellumark {
namespace {

std::string lowered(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

bool holds_any(const std::string& text, std::span<const std::string_view> needles) {
  for (std::string_view needle : needles) {
    if (text.find(needle) != std::string::npos) return true;
  }
  return false;
}

// ssh's own lines when the key was refused or is not at hand, and git's line after an ssh
// failure that names an SSH remote.
bool ssh_key_failure(const std::string& text) {
  static constexpr std::array<std::string_view, 5> kKey = {
      "permission denied (publickey", "sign_and_send_pubkey", "agent refused operation",
      "error connecting to agent", "no such identity"};
  static constexpr std::array<std::string_view, 3> kSshRemote = {"publickey", "git@", "ssh"};
  static const RE2 kInaccessibleIdentity("identity file .+ not accessible");
  if (holds_any(text, kKey) || RE2::PartialMatch(text, kInaccessibleIdentity)) return true;
  return text.find("could not read from remote repository") != std::string::npos &&
         holds_any(text, kSshRemote);
}

// Credentials that were refused, or that could not be asked for without a prompt; the lines
// of the program's own SSH command among them.
bool authentication_failure(const std::string& text) {
  static const RE2 kRefused(
      "authentication (?:failed|required)"
      "|could not read (?:username|password)|terminal prompts disabled|cannot prompt"
      "|user interactiv(?:ity|ion) (?:has been |is )?(?:required|disabled)"
      "|interactive prompts? (?:have been |are |is )?disabled"
      "|host key verification failed|permission denied.*(?:publickey|password)"
      "|requested url returned error: (?:401|403)|repository not found|access denied"
      "|automatic git cannot safely disable prompts|selected vellumark ssh key is unavailable");
  return RE2::PartialMatch(text, kRefused);
}

}  // namespace

GitFailure classify_git_failure(std::string_view stderr_bytes) {
  const std::string text = lowered(stderr_bytes);
  // Earlier rows win: a push refused for a held lock on the remote is about the lock.
  static constexpr std::array<std::string_view, 4> kNonFastForward = {
      "(non-fast-forward)", "(fetch first)", "(stale info)", "not possible to fast-forward"};
  static constexpr std::array<std::string_view, 4> kConflict = {
      "conflict (", "could not apply", "could not revert", "automatic merge failed"};
  static constexpr std::array<std::string_view, 3> kInvalidConfiguration = {
      "bad config variable", "bad config line", "invalid value for '"};
  if (text.find(".lock") != std::string::npos &&
      (text.find("unable to create") != std::string::npos ||
       text.find("file exists") != std::string::npos)) {
    return GitFailure::LockHeld;
  }
  if (holds_any(text, kInvalidConfiguration)) return GitFailure::InvalidConfiguration;
  if (text.find("not a git repository") != std::string::npos) return GitFailure::NotARepository;
  if (ssh_key_failure(text)) return GitFailure::SshKey;
  if (authentication_failure(text)) return GitFailure::Authentication;
  if (holds_any(text, kNonFastForward)) return GitFailure::NonFastForward;
  if (holds_any(text, kConflict)) return GitFailure::Conflict;
  return GitFailure::Unclassified;
}

std::optional<std::string> held_lock_file(std::string_view text) {
  // git: "Unable to create '<path>.lock': File exists."
  static const RE2 kHeld("(?i)unable to create '([^'\\n]+\\.lock)'");
  std::string file;
  if (!RE2::PartialMatch(text, kHeld, &file)) return std::nullopt;
  return file;
}

}  // namespace vellumark
