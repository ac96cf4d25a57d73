/*
 * Builds the patch of one file, either for a commit against a chosen parent or between two
 * revisions. Both queries check the paths, take a snapshot of the repository and resolve the two
 * sides to commits, then hand over to build_file_patch, which runs the diff and reads the file's
 * contents. A failing step ends the query with its error, so a result is returned only once the
 * steps before it have succeeded.
 */
#include "history/inspection/patch_work.h"

#include "history/inspection/commit_metadata.h"
#include "history/inspection/commit_resolution.h"
#include "history/inspection/file_contents.h"
#include "history/inspection/patch_diff.h"
#include "libgit2/read_backend.h"
#include "libgit2/shared_repository.h"
#include "repository/inspect_repository.h"

namespace vellumark {
namespace {

// The new side and the old side of the diff. In a compare the old side is a commit of its own
// choosing rather than a parent, but it travels in the same member.
struct PatchSides {
  std::string commit;
  std::optional<std::string> parent;
};

// The diff, its lines and both contents, once the two sides are known. The removed lines'
// blame is not waited for: on a large merge it costs many times the diff, and the interface
// asks for the blame of the rows in view once its blame column is switched on.
Result<FilePatch> build_file_patch(const std::filesystem::path& repository, PatchSides sides,
                                   const std::string& file_path,
                                   const std::optional<std::string>& old_path,
                                   PatchWhitespace whitespace,
                                   const std::optional<std::uint32_t>& context_lines,
                                   bool library_allowed) {
  FileDiffRequest diff_request{sides.commit, sides.parent, file_path,
                               old_path,     whitespace,   context_lines};
  // The diff has to run before the ids are moved out of sides below, since its request is made
  // from them.
  FileDiffOutput diff = VM_TRY(run_file_diff(repository, diff_request));

  FilePatch patch;
  patch.commit = std::move(sides.commit);
  patch.parent = std::move(sides.parent);
  patch.path = file_path;
  patch.old_path = old_path;
  // A false return is not an error: the patch goes back as it stands, and the contents are neither
  // read nor set.
  if (!read_patch_text(patch, diff.bytes, diff.over_cap)) return patch;
  // Takes the ids from patch, as those in sides have been moved away. The old side comes first
  // here, the reverse of the order in FileDiffRequest.
  FileBlobRequest contents_request{patch.parent, patch.commit, file_path, old_path};
  FileBlobPair contents =
      VM_TRY(read_patch_contents(repository, contents_request, library_allowed));
  patch.old_content = std::move(contents.old_content);
  patch.new_content = std::move(contents.new_content);
  patch.content_truncated = contents.truncated;
  return patch;
}

Result<void> check_paths(const std::string& file_path, const std::optional<std::string>& old_path) {
  // Git paths cannot hold a NUL, and a C string ends at the first one: "a", NUL, "b" would be
  // taken for the path "a". An absent old path passes.
  if (path_holds_nul(file_path) || (old_path && path_holds_nul(*old_path)))
    return std::unexpected(path_with_nul_error());
  return {};
}

}  // namespace

Result<FilePatchResult> query_commit_file_patch_work(const CallContext& call,
                                                     const CommitFilePatchRequest& request) {
  VM_TRY(check_paths(request.file_path, request.old_path));
  // Asked once and passed on, so the commit and the file contents are read under the same choice
  // of backend.
  bool library_allowed = libgit2_is_read_backend();
  RepositorySnapshot snapshot = VM_TRY(call.snapshot());
  std::filesystem::path repository = snapshot.path;
  // The commit's parents and both contents come from one opened repository.
  libgit2::SharedRepositoryScope shared(repository);
  CommitWithParents commit =
      VM_TRY(read_commit_and_parents(repository, request.commit, library_allowed));
  std::optional<std::string> parent = VM_TRY(select_commit_parent(commit.parents, request.parent));
  FilePatchResult result;
  result.generation = request.generation;
  // The patch carries the id of the commit that was read, not the text the request named it by. An
  // empty parent means a diff against nothing.
  result.patch =
      VM_TRY(build_file_patch(repository, {commit.id, parent}, request.file_path, request.old_path,
                              request.whitespace, request.context_lines, library_allowed));
  return result;
}

Result<FilePatchResult> build_stash_file_patch(const CallContext& call,
                                               const CommitFilePatchRequest& request) {
  // A stash entry is itself a commit with parents, so with both already chosen it needs no path of
  // its own.
  return query_commit_file_patch_work(call, request);
}

Result<FilePatchResult> query_compare_file_patch_work(const CallContext& call,
                                                      const CompareFilePatchRequest& request) {
  VM_TRY(check_paths(request.file_path, request.old_path));
  bool library_allowed = libgit2_is_read_backend();
  RepositorySnapshot snapshot = VM_TRY(call.snapshot());
  std::filesystem::path repository = snapshot.path;
  CommitPair pair = VM_TRY(resolve_commit_pair(repository, request.base, request.target));
  FilePatchResult result;
  result.generation = request.generation;
  // The second commit of the pair is the new side and the first the old one. Swapped, this would
  // still compile, but additions would show as deletions.
  result.patch = VM_TRY(build_file_patch(repository, {pair.second, pair.first}, request.file_path,
                                         request.old_path, request.whitespace,
                                         request.context_lines, library_allowed));
  return result;
}

}  // namespace vellumark
