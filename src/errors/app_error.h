#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <utility>

#include "errors/try.h"

namespace vellumark {

// The one error of the git and repository layer. The kinds and their order are fixed;
// what the user sees is text(). The interface also receives the kind and the class of the
// failure behind it, so that it can present a cancel, a refusal or a conflict as what it is.
enum class AppErrorKind {
  RepositoryNotFound,
  NotARepository,
  GitUnavailable,
  GitFailed,
  InvalidRepositoryPath,
  SettingsRead,
  SettingsWrite,
};

// What went wrong in a git run that failed, classified once where the run ends, so callers
// match a kind and never a message. It never changes the error's text.
enum class GitFailure {
  Unclassified,
  LockHeld,
  NonFastForward,
  Conflict,
  Authentication,
  NotARepository,
  InvalidConfiguration,
  TimedOut,
  Cancelled,
  // The SSH key was refused or is not available to ssh (not loaded into the agent, say).
  SshKey,
  // A program passed its checks but the system could not start it (git, an IDE).
  NotStarted,
  // The program declined before it changed anything (nothing to undo, a selection no longer
  // there); the text says why.
  Refused,
  // A refusal of a request made against a state that has since changed (a plan whose HEAD moved,
  // a history page whose history was rewritten): asking again from the current state may do.
  Stale,
};

class AppError {
 public:
  static AppError repository_not_found(std::string path_bytes) {
    return {AppErrorKind::RepositoryNotFound, std::move(path_bytes)};
  }
  static AppError not_a_repository(std::string path_bytes) {
    return {AppErrorKind::NotARepository, std::move(path_bytes)};
  }
  static AppError git_unavailable(std::string message) {
    return {AppErrorKind::GitUnavailable, std::move(message)};
  }
  static AppError git_failed(std::string message) {
    return {AppErrorKind::GitFailed, std::move(message)};
  }
  static AppError invalid_repository_path(std::string path_bytes) {
    return {AppErrorKind::InvalidRepositoryPath, std::move(path_bytes)};
  }
  static AppError settings_read(std::string message) {
    return {AppErrorKind::SettingsRead, std::move(message)};
  }
  static AppError settings_write(std::string message) {
    return {AppErrorKind::SettingsWrite, std::move(message)};
  }
  // A git failure told in a message of its own, of the class of the failure it tells of.
  static AppError git_failed_like(const AppError& cause, std::string message) {
    return git_failed(std::move(message)).with_git_failure(cause.git_failure());
  }
  // A refusal: shown as a git failure, classed as refused.
  static AppError refused(std::string message) {
    return git_failed(std::move(message)).with_git_failure(GitFailure::Refused);
  }
  // A refusal because what the request was made against has changed since: shown as a git
  // failure, classed as stale.
  static AppError stale(std::string message) {
    return git_failed(std::move(message)).with_git_failure(GitFailure::Stale);
  }

  // The same error, marked with the class of the git failure behind it.
  AppError with_git_failure(GitFailure failure) && {
    git_failure_ = failure;
    return std::move(*this);
  }

  AppErrorKind kind() const { return kind_; }
  GitFailure git_failure() const { return git_failure_; }
  // The path (as raw bytes) or the message, as given.
  const std::string& payload() const { return payload_; }
  // The fixed prefix and the payload; a path payload that is not UTF-8 shows U+FFFD.
  std::string text() const;

 private:
  AppError(AppErrorKind kind, std::string payload) : kind_(kind), payload_(std::move(payload)) {}
  AppErrorKind kind_;
  std::string payload_;
  GitFailure git_failure_ = GitFailure::Unclassified;
};

template <typename T>
using Result = std::expected<T, AppError>;

// The text of an error by its kind.
std::string format_app_error(const AppError& error);

// How the message of a run the user cancelled begins.
inline constexpr std::string_view kGitOperationCancelled = "Git operation cancelled.";

}  // namespace vellumark
