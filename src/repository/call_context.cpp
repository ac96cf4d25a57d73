/*
 * Answers from memory what the call has already asked of its repository. One mutex covers the
 * snapshot and the path map and stays held during the read, so a parallel caller waits for the
 * first answer instead of starting a second read. A failure returns before anything is stored, so
 * the next caller tries again.
 */
#include "repository/call_context.h"

#include "errors/try.h"
#include "git_command/git_runner.h"
#include "git_command/verbs/git_rev_parse.h"
#include "repository/snapshot_cache.h"
#include "text/unicode_space.h"
#include "text/utf8.h"

namespace vellumark {

CallContext::CallContext(std::filesystem::path repository,
                         const std::shared_ptr<RepositoryCaches>& caches)
    : repository_(std::move(repository)),
      cache_(caches ? caches->of(repository_) : std::make_shared<RepositoryCache>()) {}

// The members initialize in declaration order, so the path is copied before the snapshot is moved
// from.
CallContext::CallContext(RepositorySnapshot snapshot)
    : repository_(snapshot.path),
      cache_(std::make_shared<RepositoryCache>()),
      snapshot_(std::move(snapshot)) {}

Result<RepositorySnapshot> CallContext::snapshot() const {
  std::lock_guard guard(lock_);
  if (!snapshot_) snapshot_ = VM_TRY(inspect_repository_cached(repository_, *cache_));
  return *snapshot_;
}

Result<std::filesystem::path> CallContext::git_path(std::string_view name) const {
  std::lock_guard guard(lock_);
  if (auto found = git_paths_.find(name); found != git_paths_.end()) return found->second;
  GitOutput output = VM_TRY(run_git_checked(git_path_run(repository_, std::string(name))));
  std::filesystem::path path(
      std::string(trim_unicode_space(text::to_utf8_lossy(output.stdout_bytes))));
  if (path.is_relative()) path = repository_ / path;
  git_paths_.emplace(std::string(name), path);
  return path;
}

}  // namespace vellumark
