/*
 * Keeps a stack of scopes for each thread, linked through outer_, and lends out the repository of
 * the innermost one. Requests are matched by canonical path, and what they get is a non-owning
 * handle, so it must not outlive the scope that holds the real one.
 */
#include "libgit2/shared_repository.h"

#include <system_error>

namespace vellumark::libgit2 {
namespace {

thread_local SharedRepositoryScope* innermost = nullptr;

std::optional<std::filesystem::path> canonical_or_none(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path canonical = std::filesystem::canonical(path, error);
  if (error) return std::nullopt;
  return canonical;
}

}  // namespace

SharedRepositoryScope::SharedRepositoryScope(const std::filesystem::path& path)
    : outer_(innermost), path_(canonical_or_none(path)) {
  innermost = this;
}

SharedRepositoryScope::~SharedRepositoryScope() { innermost = outer_; }

std::optional<Result<Repository>> shared_repository(const std::filesystem::path& path) {
  SharedRepositoryScope* scope = innermost;
  if (scope == nullptr || !scope->path_) return std::nullopt;
  std::optional<std::filesystem::path> asked = canonical_or_none(path);
  // Until the first open top_ is empty, so a request by the working tree's top matches only once
  // the scope's own path has been asked for, unless both are the same folder.
  if (!asked || (asked != scope->path_ && asked != scope->top_)) return std::nullopt;
  if (!scope->repository_) {
    ensure_initialized();
    git_repository* raw = nullptr;
    if (git_repository_open_ext(&raw, scope->path_->c_str(), 0u, nullptr) != 0) {
      return refuse_with_library_error();
    }
    scope->repository_ = Repository(raw);
    if (const char* top = git_repository_workdir(raw)) scope->top_ = canonical_or_none(top);
  }
  return Repository(scope->repository_.get(), RepositoryDeleter{.owned = false});
}

}  // namespace vellumark::libgit2
