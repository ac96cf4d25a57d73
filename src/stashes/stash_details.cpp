#include "stashes/stash_details.h"

#include <unordered_set>

#include "history/inspection/patch_work.h"
#include "repository/inspect_repository.h"
#include "stashes/stash_guards.h"

namespace vellumark {
namespace {

// A stash made with untracked files keeps them in a third parent without parents of its own.
std::optional<std::string> untracked_commit(const CommitDetails& details) {
  if (details.parents.size() < 3) return std::nullopt;
  return details.parents[2];
}

}  // namespace

Result<CommitDetailsResult> query_stash_details_work(const std::filesystem::path& path,
                                                     const std::string& reference,
                                                     const std::string& expected_commit,
                                                     std::uint64_t generation) {
  // Only reads: neither a bare repository nor an operation in progress stops them.
  RepositorySnapshot snapshot = VM_TRY(inspect_repository_retrying(path));
  VM_TRY(verify_stash_reference(snapshot.path, reference, expected_commit));
  const CallContext call(std::move(snapshot));
  CommitDetailsResult details =
      VM_TRY(load_commit_details(call, expected_commit, std::nullopt, generation));
  std::optional<std::string> untracked = untracked_commit(details.commit);
  if (!untracked) return details;

  CommitDetailsResult added =
      VM_TRY(load_commit_details(call, *untracked, std::nullopt, generation));
  std::vector<ChangedFile>& files = details.commit.files;
  std::unordered_set<std::string> listed;
  for (const ChangedFile& file : files) listed.insert(file.path);
  // The stash commit's own entry wins for a path both list.
  for (ChangedFile& file : added.commit.files) {
    if (listed.insert(file.path).second) files.push_back(std::move(file));
  }
  details.commit.additions = 0;
  details.commit.deletions = 0;
  for (const ChangedFile& file : files) {
    details.commit.additions += file.additions.value_or(0);
    details.commit.deletions += file.deletions.value_or(0);
  }
  return details;
}

Result<FilePatchResult> query_stash_file_patch_work(const StashFilePatchRequest& request) {
  RepositorySnapshot snapshot = VM_TRY(inspect_repository_retrying(request.path));
  VM_TRY(verify_stash_reference(snapshot.path, request.reference, request.expected_commit));
  const CallContext call(std::move(snapshot));
  CommitDetailsResult details =
      VM_TRY(load_commit_details(call, request.expected_commit, std::nullopt, request.generation));
  CommitFilePatchRequest patch{request.expected_commit, std::nullopt,       request.file_path,
                               request.old_path,        request.whitespace, request.context_lines,
                               request.generation};
  for (const ChangedFile& file : details.commit.files) {
    if (file.path != request.file_path) continue;
    patch.parent = details.commit.compared_parent;
    return build_stash_file_patch(call, patch);
  }
  std::optional<std::string> untracked = untracked_commit(details.commit);
  if (!untracked)
    return std::unexpected(AppError::refused("selected file is not present in the stash"));
  // The untracked file as its commit adds it; whether it holds the file is the builder's to say.
  patch.commit = *untracked;
  return build_stash_file_patch(call, patch);
}

}  // namespace vellumark
