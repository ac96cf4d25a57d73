#include "working_tree/conflict/conflict_markers.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "errors/os_error.h"
#include "platform/descriptor_io.h"
#include "platform/unique_fd.h"

namespace vellumark {
namespace {

// Each line keeps its ending, so CRLF files split the same way.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(0, length));
    text.remove_prefix(length);
  }
  return lines;
}

bool is_start(std::string_view line) { return line.starts_with("<<<<<<< "); }
bool is_base(std::string_view line) { return line.starts_with("||||||| "); }
bool is_separator(std::string_view line) { return line.starts_with("======="); }
bool is_end(std::string_view line) { return line.starts_with(">>>>>>> "); }

}  // namespace

std::size_t count_conflict_regions(std::string_view text) {
  std::vector<std::string_view> lines = split_lines(text);
  std::size_t regions = 0;
  std::size_t at = 0;
  while (at < lines.size()) {
    std::size_t start = at;
    while (start < lines.size() && !is_start(lines[start])) ++start;
    if (start == lines.size()) break;
    std::size_t separator = start + 1;
    while (separator < lines.size() && !is_base(lines[separator]) &&
           !is_separator(lines[separator])) {
      ++separator;
    }
    if (separator < lines.size() && is_base(lines[separator])) {
      while (separator < lines.size() && !is_separator(lines[separator])) ++separator;
    }
    if (separator == lines.size()) {
      at = start + 1;
      continue;
    }
    std::size_t end = separator + 1;
    while (end < lines.size() && !is_end(lines[end])) ++end;
    if (end == lines.size()) break;
    ++regions;
    at = end + 1;
  }
  return regions;
}

Result<bool> read_conflicted_file(const std::filesystem::path& worktree_root,
                                  const std::filesystem::path& file_path) {
  const std::filesystem::path file = worktree_root / file_path;
  platform::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) {
    if (errno == ENOENT) return false;
    return std::unexpected(AppError::git_failed(os_error_text(errno)));
  }
  auto text = platform::read_descriptor(fd.get());
  if (!text) return std::unexpected(AppError::git_failed(os_error_text(text.error())));
  // Markers are ASCII at the start of a line: an invalid byte elsewhere changes none of them.
  return count_conflict_regions(*text) > 0;
}

}  // namespace vellumark
