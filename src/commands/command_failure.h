#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "errors/app_error.h"
#include "records/record_fields.h"

namespace vellumark {

// What kind of failure a command's AppError was: its kind and the class of the git failure
// behind it.
struct FailureKind {
  AppErrorKind kind = AppErrorKind::GitFailed;
  GitFailure git_failure = GitFailure::Unclassified;

  static FailureKind of(const AppError& error) { return {error.kind(), error.git_failure()}; }
  friend bool operator==(const FailureKind&, const FailureKind&) = default;
};

// The rejection the page receives for a command that failed with an AppError: the whole
// message, as any rejection has it, and beside it what kind of failure it is, so that the
// window presents a cancel, a refusal, a conflict or a held lock as what it is without reading
// the message's words. A held lock names its file as git gave it.
struct CommandFailure {
  std::string message;
  AppErrorKind kind = AppErrorKind::GitFailed;
  GitFailure git_failure = GitFailure::Unclassified;
  std::optional<std::string> lock_file;
};

std::string_view app_error_kind_name(AppErrorKind kind);
std::string_view git_failure_name(GitFailure failure);

constexpr auto enum_description(records::Tag<AppErrorKind>) {
  return records::describe_enum(
      "AppErrorKind", app_error_kind_name, AppErrorKind::RepositoryNotFound,
      AppErrorKind::NotARepository, AppErrorKind::GitUnavailable, AppErrorKind::GitFailed,
      AppErrorKind::InvalidRepositoryPath, AppErrorKind::SettingsRead, AppErrorKind::SettingsWrite);
}

constexpr auto enum_description(records::Tag<GitFailure>) {
  return records::describe_enum("GitFailure", git_failure_name, GitFailure::Unclassified,
                                GitFailure::LockHeld, GitFailure::NonFastForward,
                                GitFailure::Conflict, GitFailure::Authentication,
                                GitFailure::NotARepository, GitFailure::InvalidConfiguration,
                                GitFailure::TimedOut, GitFailure::Cancelled, GitFailure::SshKey,
                                GitFailure::NotStarted, GitFailure::Refused, GitFailure::Stale);
}

constexpr auto record_description(records::Tag<CommandFailure>) {
  return records::describe<CommandFailure>(
      "CommandFailure", records::field("message", &CommandFailure::message),
      records::field("kind", &CommandFailure::kind),
      records::field("gitFailure", &CommandFailure::git_failure),
      records::omitted_when_absent("lockFile", &CommandFailure::lock_file));
}

// The rejection's JSON for `message` of that kind; none when it cannot be written, and the
// message then goes alone.
std::optional<std::string> command_failure_json(std::string message, FailureKind kind);

}  // namespace vellumark
