/*
 * Builds the text shown for an error from its kind and payload; the git failure class plays no
 * part in it.
 */
#include "errors/app_error.h"

#include "text/utf8.h"

namespace vellumark {

// Path payloads are raw bytes and go through the lossy conversion; message payloads are appended
// unchanged.
std::string AppError::text() const {
  switch (kind_) {
    case AppErrorKind::RepositoryNotFound:
      return "repository path does not exist: " + text::to_utf8_lossy(payload_);
    case AppErrorKind::NotARepository:
      return "path is not a Git repository: " + text::to_utf8_lossy(payload_);
    case AppErrorKind::GitUnavailable:
      return "Git is not installed or could not be started: " + payload_;
    case AppErrorKind::GitFailed:
      return "Git failed: " + payload_;
    case AppErrorKind::InvalidRepositoryPath:
      return "repository path has no final component: " + text::to_utf8_lossy(payload_);
    case AppErrorKind::SettingsRead:
      return "could not read application settings: " + payload_;
    case AppErrorKind::SettingsWrite:
      return "could not save application settings: " + payload_;
  }
  // Reached only by a value outside the enumerators, since each of them returns above.
  return payload_;
}

std::string format_app_error(const AppError& error) { return error.text(); }

}  // namespace vellumark
