/*
 * Shows a worktree file as a patch in which no line has changed. A bounded prefix is read, its
 * error number turned into a refusal, and the bytes then end as binary, too large or text, where
 * only text carries lines and contents.
 */
#include "working_tree/patch/working_tree_file_preview.h"

#include <cerrno>

#include <fmt/format.h>

#include "history_actions/worktree_files.h"
#include "working_tree/blob_library/blob_reads.h"
#include "working_tree/patch/file_lines.h"
#include "working_tree/patch/patch_refusal.h"

namespace vellumark {
namespace {

using working_tree_patch::kOutside;

// The read can succeed as a call and still carry an errno value in its error field, so both are
// checked.
Result<WorktreeFileRead> read_checkout_file(const std::filesystem::path& root,
                                            const std::string& file_path) {
  // An absolute path, an empty, ".", ".." or ".git" component names no file of the checkout.
  if (!check_worktree_path(file_path))
    return std::unexpected(AppError::refused(std::string(kOutside)));
  WorktreeFileRead read = VM_TRY(read_worktree_file_prefix(root, file_path, kBlobReadLimitBytes));
  switch (read.error) {
    case 0:
      return read;
    // A link that may not be followed, or a path part that is no folder, is refused like a path
    // outside the worktree.
    case ELOOP:
    case ENOTDIR:
      return std::unexpected(AppError::refused(std::string(kOutside)));
    case ENOENT:
      return std::unexpected(AppError::refused(
          fmt::format("this file no longer exists in the current checkout: {}", file_path)));
    default:
      return std::unexpected(
          AppError::refused(fmt::format("the current checkout path is not a file: {}", file_path)));
  }
}

}  // namespace

Result<FilePatchResult> build_working_tree_file_preview(const std::filesystem::path& root,
                                                        const std::string& file_path,
                                                        std::uint64_t generation) {
  WorktreeFileRead read = VM_TRY(read_checkout_file(root, file_path));
  FilePatchResult result;
  result.generation = generation;
  FilePatch& patch = result.patch;
  patch.commit = "working-tree";
  patch.path = file_path;
  patch.byte_count = read.size;
  // Tested before the size, so a large file with a NUL in the bytes read is marked binary and
  // truncated, not content_truncated.
  if (read.bytes.find('\0') != std::string::npos) {
    patch.binary = true;
    patch.truncated = read.size > kBlobTextCapBytes;
    return result;
  }
  if (read.size > kBlobTextCapBytes || read.bytes.size() > kBlobTextCapBytes) {
    patch.truncated = true;
    patch.content_truncated = true;
    return result;
  }
  patch.lines = VM_TRY(file_bytes_to_context_lines(read.bytes));
  // Copied here before the move below empties the buffer; both sides hold the same text.
  patch.old_content = read.bytes;
  patch.new_content = std::move(read.bytes);
  return result;
}

}  // namespace vellumark
