#include "remote_actions/fetch_all_remotes.h"

#include <algorithm>

#include "errors/try.h"
#include "git_command/verbs/git_config.h"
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

namespace {

// The remotes an automatic fetch of all remotes fetches one by one, in the snapshot's order:
// those "--all" would fetch, when there are several and one of them names an upload-pack of
// its own. None when one run of "--all" runs nothing the repository names.
Result<std::vector<std::string>> remotes_fetched_one_by_one(const std::filesystem::path& path,
                                                            const RepositorySnapshot& snapshot) {
  if (snapshot.remotes.size() < 2) return std::vector<std::string>{};
  if (parse_upload_pack_remotes(VM_TRY(read_config_keys(upload_pack_keys_run(path)))).empty()) {
    return std::vector<std::string>{};
  }
  std::vector<std::string> skipped =
      parse_skipped_remotes(VM_TRY(read_config_keys(skip_fetch_all_keys_run(path))));
  std::vector<std::string> remotes;
  for (const RepositoryRemote& remote : snapshot.remotes) {
    if (std::ranges::find(skipped, remote.name) == skipped.end()) remotes.push_back(remote.name);
  }
  return remotes;
}

// Each remote fetched in a tracked run of its own, all of them even when one fails, as "--all"
// does; their outputs one after another. A cancelled run ends the fetch. A failure carries the
// whole text and the first failure's class.
Result<std::string> fetch_one_by_one(const std::filesystem::path& path,
                                     const std::vector<std::string>& remotes,
                                     const FetchRequest& request, const TrackedRunTiming& timing) {
  std::string output;
  std::optional<GitFailure> failed;
  for (const std::string& remote : remotes) {
    Result<std::string> fetched = run_tracked_git_operation(
        path, fetch_remote_arguments(remote, request.prune, request.tags), true, timing);
    if (!fetched && fetched.error().git_failure() == GitFailure::Cancelled) return fetched;
    const std::string& text = fetched ? *fetched : fetched.error().payload();
    if (!output.empty() && !output.ends_with('\n')) output += '\n';
    output += text;
    if (!fetched && !failed) failed = fetched.error().git_failure();
  }
  if (failed)
    return std::unexpected(AppError::git_failed(std::move(output)).with_git_failure(*failed));
  return output;
}

}  // namespace

Result<RemoteActionResult> fetch_all_remotes_work(const CallContext& call,
                                                  const FetchRequest& request,
                                                  const TrackedRunTiming& timing) {
  const std::filesystem::path& repository = call.repository();
  RepositoryCache& cache = *call.cache();
  // The branches' positions before the fetch are read beside the inspection, on a thread
  // with its own opened repository; they count only when the path named the top folder.
  auto tracking_beside = start_beside([&repository, &cache] {
    libgit2::SharedRepositoryScope beside(repository);
    return snapshot_tracking_branches(cache, repository);
  });
  // Every library read of this fetch opens the repository once.
  libgit2::SharedRepositoryScope shared(repository);
  RepositorySnapshot snapshot = VM_TRY(ensure_remote_action_allowed(repository));
  if (snapshot.remotes.empty()) {
    return std::unexpected(AppError::refused("add a remote before fetching"));
  }
  const std::filesystem::path path = snapshot.path;
  Result<TrackingBranchStates> tracking = tracking_beside.get();
  if (path != repository) tracking = snapshot_tracking_branches(cache, path);
  TrackingBranchStates before = VM_TRY(std::move(tracking));

  std::vector<std::string> one_by_one;
  if (request.automatic) one_by_one = VM_TRY(remotes_fetched_one_by_one(path, snapshot));
  Result<std::string> fetched =
      one_by_one.empty()
          ? run_tracked_git_operation(path, fetch_all_arguments(request), request.automatic, timing)
          : fetch_one_by_one(path, one_by_one, request, timing);
  // Even a failed or cancelled fetch may have brought tags.
  if (request.tags != FetchTagMode::None) invalidate_remote_tags_cache(path);
  std::string output = VM_TRY(std::move(fetched));

  std::vector<std::string> moved =
      VM_TRY(fast_forward_tracking_branches(cache, snapshot, request.automatic, before));
  return finish_remote_action(path, fetch_output_with_moved_branches(output, moved));
}

}  // namespace vellumark
