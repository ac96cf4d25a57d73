#include "remote_actions/fetch_all_remotes.h"

#include "errors/try.h"
#include "lib/run_beside.h"
#include "libgit2/shared_repository.h"
#include "remote_actions/remote_tag_cache.h"
#include "remote_actions/tracking_branches.h"

namespace vellumark {

std::vector<std::string> fetch_all_arguments(const FetchRequest& request) {
  return fetch_all_arguments(request.prune, request.tags, request.automatic);
}

std::string fetch_output_with_moved_branches(std::string fetch_output,
                                             const std::vector<std::string>& moved) {
  if (moved.empty()) return fetch_output;
  if (!fetch_output.empty() && !fetch_output.ends_with('\n')) fetch_output += '\n';
  fetch_output += "Fast-forwarded local branches: ";
  for (std::size_t i = 0; i < moved.size(); ++i) {
    if (i > 0) fetch_output += ", ";
    fetch_output += moved[i];
  }
  fetch_output += '\n';
  return fetch_output;
}

Result<RemoteActionResult> fetch_all_remotes_work(const std::filesystem::path& repository,
                                                  const FetchRequest& request,
                                                  const TrackedRunTiming& timing) {
  // The branches' positions before the fetch are read beside the inspection, on a thread
  // with its own opened repository; they count only when the path named the top folder.
  auto tracking_beside = start_beside([&repository] {
    libgit2::SharedRepositoryScope beside(repository);
    return snapshot_tracking_branches(repository);
  });
  // Every library read of this fetch opens the repository once.
  libgit2::SharedRepositoryScope shared(repository);
  RepositorySnapshot snapshot = VM_TRY(ensure_remote_action_allowed(repository));
  if (snapshot.remotes.empty()) {
    return std::unexpected(AppError::git_failed("add a remote before fetching"));
  }
  const std::filesystem::path path = snapshot.path;
  Result<TrackingBranchStates> tracking = tracking_beside.get();
  if (path != repository) tracking = snapshot_tracking_branches(path);
  TrackingBranchStates before = VM_TRY(std::move(tracking));

  Result<std::string> fetched =
      run_tracked_git_operation(path, fetch_all_arguments(request), request.automatic, timing);
  // Even a failed or cancelled fetch may have brought tags.
  if (request.tags != FetchTagMode::None) invalidate_remote_tags_cache(path);
  std::string output = VM_TRY(std::move(fetched));

  std::vector<std::string> moved =
      VM_TRY(fast_forward_tracking_branches(snapshot, request.automatic, before));
  return finish_remote_action(path, fetch_output_with_moved_branches(output, moved));
}

}  // namespace vellumark
