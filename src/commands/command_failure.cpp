/*
 * Gives failures their JSON form for the page. Two switches supply the names that the enum
 * descriptions use, and `command_failure_json` fills a `CommandFailure` record and encodes it with
 * them.
 */
#include "commands/command_failure.h"

#include "git_command/git_failure.h"

namespace vellumark {

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// new one. A new kind must also be added to the `enum_description` list in the header.
std::string_view app_error_kind_name(AppErrorKind kind) {
  switch (kind) {
    case AppErrorKind::RepositoryNotFound:
      return "repositoryNotFound";
    case AppErrorKind::NotARepository:
      return "notARepository";
    case AppErrorKind::GitUnavailable:
      return "gitUnavailable";
    case AppErrorKind::GitFailed:
      return "gitFailed";
    case AppErrorKind::InvalidRepositoryPath:
      return "invalidRepositoryPath";
    case AppErrorKind::SettingsRead:
      return "settingsRead";
    case AppErrorKind::SettingsWrite:
      return "settingsWrite";
  }
  // Reached only by a value outside the cases above; the name matches the default kind of
  // `FailureKind`.
  return "gitFailed";
}

std::string_view git_failure_name(GitFailure failure) {
  switch (failure) {
    case GitFailure::Unclassified:
      return "unclassified";
    case GitFailure::LockHeld:
      return "lockHeld";
    case GitFailure::NonFastForward:
      return "nonFastForward";
    case GitFailure::Conflict:
      return "conflict";
    case GitFailure::Authentication:
      return "authentication";
    case GitFailure::NotARepository:
      return "notARepository";
    case GitFailure::InvalidConfiguration:
      return "invalidConfiguration";
    case GitFailure::TimedOut:
      return "timedOut";
    case GitFailure::Cancelled:
      return "cancelled";
    case GitFailure::SshKey:
      return "sshKey";
    case GitFailure::NotStarted:
      return "notStarted";
    case GitFailure::Refused:
      return "refused";
    case GitFailure::Stale:
      return "stale";
  }
  return "unclassified";
}

std::optional<std::string> command_failure_json(std::string message, FailureKind kind) {
  CommandFailure failure{.message = std::move(message),
                         .kind = kind.kind,
                         .git_failure = kind.git_failure,
                         .lock_file = std::nullopt};
  // Reads `failure.message` because `message` was moved from above. Other failure classes leave
  // `lock_file` empty, and the field is then omitted from the JSON.
  if (kind.git_failure == GitFailure::LockHeld) failure.lock_file = held_lock_file(failure.message);
  auto encoded = records::encode(failure);
  // With no JSON, the dispatcher rejects with the message alone.
  if (!encoded) return std::nullopt;
  return std::move(*encoded);
}

}  // namespace vellumark
