/*
 * Reads the old and new text of one file at two revisions, through the library or through git.
 * read_patch_contents hands both readers to library_or_git with the same request and result type.
 * The git reader fetches each requested side by itself, cuts it to the size cap and decodes it to
 * UTF-8, then merges the two into one pair.
 */
#include "history/inspection/file_contents.h"

#include "git_command/git_runner.h"
#include "git_command/verbs/git_log.h"
#include "libgit2/two_roads.h"
#include "text/utf8.h"

namespace vellumark {

Result<std::optional<RevisionFileText>> read_revision_file_cli(
    const std::filesystem::path& repository, std::string_view revision, std::string_view path) {
  // A backslash is a file-name character on this system, so the path is looked up as it
  // stands, as the library reader does.
  std::string object_name;
  object_name.append(revision).append(":").append(path);
  GitRun run = shown_file_run(repository, std::move(object_name));
  run.stdout_limit = kBlobTextCapBytes;
  GitOutput output = VM_TRY(run_git(run));
  // Output over the limit is kept whatever the exit code; otherwise a non-zero exit means this
  // side has no text, which is not an error.
  if (!output.stdout_over_limit && output.exit_code != 0) return std::optional<RevisionFileText>();
  RevisionFileText side;
  // Exactly the cap still counts as complete; one byte more marks the text as truncated.
  side.truncated = output.stdout_bytes.size() > kBlobTextCapBytes;
  // A character the cap would split is left out whole rather than shown as U+FFFD.
  if (side.truncated) {
    output.stdout_bytes.resize(
        text::utf8_boundary_at_or_before(output.stdout_bytes, kBlobTextCapBytes));
  }
  // Decoding follows the cut, so the cap applies to git's bytes; replacement characters can make
  // the resulting text longer.
  side.text = text::to_utf8_lossy(output.stdout_bytes);
  return std::optional<RevisionFileText>(std::move(side));
}

Result<FileBlobPair> read_patch_contents_cli(const std::filesystem::path& repository,
                                             const FileBlobRequest& request) {
  FileBlobPair pair;
  if (request.old_revision) {
    // The old side uses the earlier path when one is given, as for a renamed file, and the current
    // path otherwise.
    std::optional<RevisionFileText> old_side = VM_TRY(read_revision_file_cli(
        repository, *request.old_revision, request.old_path.value_or(request.path)));
    if (old_side) {
      pair.old_content = std::move(old_side->text);
      // One flag serves both sides: it is set if either text was cut and does not tell which.
      pair.truncated |= old_side->truncated;
    }
  }
  if (request.new_revision) {
    std::optional<RevisionFileText> new_side =
        VM_TRY(read_revision_file_cli(repository, *request.new_revision, request.path));
    if (new_side) {
      pair.new_content = std::move(new_side->text);
      pair.truncated |= new_side->truncated;
    }
  }
  return pair;
}

Result<FileBlobPair> read_patch_contents(const std::filesystem::path& repository,
                                         const FileBlobRequest& request, bool library_allowed) {
  return libgit2::library_or_git(
      library_allowed, [&] { return read_file_blobs_with_backend(repository, request); },
      [&] { return read_patch_contents_cli(repository, request); });
}

}  // namespace vellumark
