/*
 * Loads an image of the current checkout into memory and derives its MIME type from a name, not
 * from the content. The requested path is checked as text, then opened relative to a descriptor of
 * the worktree folder. From there kind, type and size are all asked of the open descriptor, so the
 * file that was checked is the file that is read.
 */
#include "working_tree/actions/image_preview.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <utility>

#include "repository/inspect_repository.h"
#include "text/utf8.h"
#include "working_tree/actions/action_refusal.h"
#include "working_tree/actions/confined_paths.h"

namespace vellumark {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kImageTypes = {{
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"webp", "image/webp"},
    {"svg", "image/svg+xml"},
    {"avif", "image/avif"},
    {"apng", "image/apng"},
}};

using working_tree_actions::refused;

}  // namespace

std::optional<std::string_view> image_mime_type(std::string_view file_path) {
  std::size_t slash = file_path.find_last_of('/');
  std::string_view name = slash == std::string_view::npos ? file_path : file_path.substr(slash + 1);
  std::size_t dot = name.find_last_of('.');
  // ".png" has its only full stop first and gives no type; "a.png" gives "png". A name ending in a
  // full stop leaves an empty extension, which matches no entry of the table.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  std::string extension(name.substr(dot + 1));
  if (!text::is_valid_utf8(extension)) return std::nullopt;
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const auto& [known, type] : kImageTypes) {
    if (extension == known) return type;
  }
  return std::nullopt;
}

Result<ImagePreview> read_worktree_image_preview(const std::string& path,
                                                 const std::string& file_path) {
  RepositorySnapshot snapshot = VM_TRY(inspect_repository_retrying(path));
  if (!snapshot.worktree_path) {
    return std::unexpected(refused("files cannot be opened from a bare repository"));
  }
  constexpr const char* kOutside = "selected file path is outside the repository worktree";
  if (!is_confined_relative_path(file_path, false)) return std::unexpected(refused(kOutside));
  platform::UniqueFd root = VM_TRY(open_worktree_folder(*snapshot.worktree_path));
  // O_NONBLOCK keeps a named pipe from holding up the open; the regular-file check below then
  // refuses it.
  platform::UniqueFd file = open_confined(root.get(), file_path, O_RDONLY | O_NONBLOCK);
  if (!file.valid()) {
    if (errno == ENOENT) {
      return std::unexpected(
          refused("this file no longer exists in the current checkout: " + file_path));
    }
    // ENOTDIR also comes from a path that goes through a plain file, such as "a.png/b"; it gets
    // the same answer.
    if (errno == EXDEV || errno == ELOOP || errno == ENOTDIR) {
      return std::unexpected(refused(kOutside));
    }
    return std::unexpected(io_error(errno));
  }
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return std::unexpected(io_error(errno));
  if (!S_ISREG(info.st_mode)) {
    return std::unexpected(refused("the current checkout path is not a file: " + file_path));
  }
  // A link counts by the name of what it names.
  auto type = image_mime_type(descriptor_path(file.get()).string());
  if (!type) return std::unexpected(refused("selected working-tree file is not a supported image"));
  // Tested before the buffer is sized, so an oversized file costs no memory. A file of exactly the
  // limit still passes.
  if (static_cast<std::uint64_t>(info.st_size) > kMostImagePreviewBytes) {
    return std::unexpected(refused("selected image is too large to preview"));
  }
  ImagePreview preview{std::string(*type), {}};
  // The size is fixed here: bytes added to the file after fstat are not read.
  preview.bytes.resize(static_cast<std::size_t>(info.st_size));
  std::size_t filled = 0;
  // One read may return less than was asked, so each goes on at "filled". An interrupted read is
  // repeated, and 0 means the file ended early.
  while (filled < preview.bytes.size()) {
    ssize_t got = ::read(file.get(), preview.bytes.data() + filled, preview.bytes.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::unexpected(io_error(errno));
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  // A file that shrank since its size was read is returned as it now stands.
  preview.bytes.resize(filled);
  return preview;
}

}  // namespace vellumark
