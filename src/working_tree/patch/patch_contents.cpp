/*
 * Reads the old and new text that one side of a status entry compares.
 * read_working_tree_patch_contents picks the source of each: blobs come through read_side_blob,
 * which hands a libgit2 reader and a git command reader to read_two_roads, and the unstaged new
 * text comes from the file on disk. A version that is not there is an empty optional, while a
 * failed read is returned as an error.
 */
#include "working_tree/patch/patch_contents.h"

#include "history/inspection/file_contents.h"
#include "history_actions/worktree_files.h"
#include "libgit2/read_backend.h"
#include "libgit2/two_roads.h"
#include "text/utf8.h"
#include "working_tree/blob_library/blob_reads.h"

namespace vellumark {
namespace {

Result<std::optional<SideText>> read_side_blob_library(const std::filesystem::path& repository,
                                                       BlobSource source, std::string_view path) {
  libgit2::Repository opened = VM_TRY(open_repository_for_blob_reads(repository));
  BlobRevision revision{
      source == BlobSource::Index ? BlobRevision::Kind::Index : BlobRevision::Kind::Head, {}};
  BlobText blob = VM_TRY(read_blob_text(opened.get(), revision, path));
  if (!blob.text) return std::optional<SideText>();
  return std::optional<SideText>(SideText{std::move(*blob.text), blob.truncated});
}

Result<std::optional<SideText>> read_side_blob_cli(const std::filesystem::path& repository,
                                                   BlobSource source, std::string_view path) {
  // ":path" names the index's version, "HEAD:path" the commit's.
  std::optional<RevisionFileText> side =
      VM_TRY(read_revision_file_cli(repository, source == BlobSource::Index ? "" : "HEAD", path));
  if (!side) return std::optional<SideText>();
  return std::optional<SideText>(SideText{std::move(side->text), side->truncated});
}

std::optional<std::string> text_of(std::optional<SideText> side, bool& truncated) {
  if (!side) return std::nullopt;
  // Or-ed in, so a whole second side does not clear the mark left by a cut first one.
  truncated |= side->truncated;
  return std::move(side->text);
}

}  // namespace

Result<std::optional<SideText>> read_side_blob(const std::filesystem::path& repository,
                                               BlobSource source, std::string_view path) {
  static constexpr libgit2::ReadRecord kRecord{.kind = "blob_read_backend"};
  return libgit2::read_two_roads(
      libgit2_is_read_backend(), kRecord,
      [&] { return read_side_blob_library(repository, source, path); },
      [&] { return read_side_blob_cli(repository, source, path); });
}

Result<std::optional<SideText>> read_working_tree_side(const std::filesystem::path& root,
                                                       std::string_view path) {
  WorktreeFileRead read = VM_TRY(read_worktree_file_prefix(root, path, kBlobReadLimitBytes));
  // Nothing there, a linked folder on the way (the file git diffs is not there either), or a
  // folder (a submodule, whose patch names commits): no text to show.
  if (read.error != 0) return std::optional<SideText>();
  SideText side;
  // The read may go one byte past the cap, which tells a file of exactly the cap, shown whole,
  // from a longer one.
  side.truncated = read.bytes.size() > kBlobTextCapBytes;
  // The cut moves back to a character boundary: a three-byte character starting one byte before
  // the cap is dropped whole, where half of it would become a replacement mark.
  if (side.truncated)
    read.bytes.resize(text::utf8_boundary_at_or_before(read.bytes, kBlobTextCapBytes));
  side.text = text::to_utf8_lossy(read.bytes);
  return std::optional<SideText>(std::move(side));
}

std::string old_side_path(const WorkingTreeStatusEntry& entry, bool staged) {
  // For a staged rename from a.txt to b.txt HEAD knows only a.txt.
  return staged ? entry.old_path.value_or(entry.path) : entry.path;
}

Result<PatchContents> read_working_tree_patch_contents(
    const std::filesystem::path& repository, const std::optional<std::filesystem::path>& root,
    const WorkingTreeStatusEntry& entry, bool staged) {
  PatchContents contents;
  std::optional<SideText> old_side;
  // An untracked file has no index version, so the unstaged side does not ask for one.
  if (!entry.untracked || staged) {
    old_side = VM_TRY(read_side_blob(repository, staged ? BlobSource::Head : BlobSource::Index,
                                     old_side_path(entry, staged)));
  }
  // Stays empty on the unstaged side when the repository has no working-tree root.
  std::optional<SideText> new_side;
  if (staged) {
    new_side = VM_TRY(read_side_blob(repository, BlobSource::Index, entry.path));
  } else if (root) {
    new_side = VM_TRY(read_working_tree_side(*root, entry.path));
  }
  contents.old_content = text_of(std::move(old_side), contents.truncated);
  contents.new_content = text_of(std::move(new_side), contents.truncated);
  return contents;
}

}  // namespace vellumark
