#include "git_command/git_failure.h"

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

}  // namespace

GitFailure classify_git_failure(std::string_view stderr_bytes) {
  const std::string text = lowered(stderr_bytes);
  // Earlier rows win: a push refused for a held lock on the remote is about the lock.
  static constexpr std::array<std::string_view, 3> kAuthentication = {
      "authentication failed", "could not read username", "permission denied (publickey"};
  static constexpr std::array<std::string_view, 4> kNonFastForward = {
      "(non-fast-forward)", "(fetch first)", "(stale info)", "not possible to fast-forward"};
  static constexpr std::array<std::string_view, 3> kConflict = {"conflict (", "could not apply",
                                                                "automatic merge failed"};
  static constexpr std::array<std::string_view, 3> kInvalidConfiguration = {
      "bad config variable", "bad config line", "invalid value for '"};
  if (text.find(".lock") != std::string::npos &&
      (text.find("unable to create") != std::string::npos ||
       text.find("file exists") != std::string::npos)) {
    return GitFailure::LockHeld;
  }
  if (holds_any(text, kInvalidConfiguration)) return GitFailure::InvalidConfiguration;
  if (text.find("not a git repository") != std::string::npos) return GitFailure::NotARepository;
  if (holds_any(text, kAuthentication) ||
      text.find("terminal prompts disabled") != std::string::npos) {
    return GitFailure::Authentication;
  }
  if (holds_any(text, kNonFastForward)) return GitFailure::NonFastForward;
  if (holds_any(text, kConflict)) return GitFailure::Conflict;
  return GitFailure::Unclassified;
}

}  // namespace vellumark
