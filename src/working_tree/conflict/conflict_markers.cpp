/*
 * Finds complete conflict regions in text and works out which marker size a file uses. The parser
 * splits the text into line views, scans forward for each region's markers and copies the sections
 * between them into owned strings. Marker labels are replaced by known names where the caller
 * supplies them. read_conflicted_file joins the parts: it reads the bytes, asks git for the marker
 * size and counts regions. The line views point into the caller's text, which must outlive the
 * parse.
 */
#include "working_tree/conflict/conflict_markers.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "errors/os_error.h"
#include "git_command/verbs/git_check_attr.h"
#include "platform/descriptor_io.h"
#include "platform/unique_fd.h"
#include "text/unicode_space.h"

namespace vellumark {
namespace {

// Each line keeps its ending, so CRLF files split the same way.
std::vector<std::string_view> split_lines(std::string_view text) {
  // "a\nb" gives "a\n" and "b", and empty text gives no lines. Joining the lines again yields the
  // exact input.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(0, length));
    text.remove_prefix(length);
  }
  return lines;
}

// Looks at the first `size` characters only, so a line ending after a bare "=======" does not
// matter.
bool runs(std::string_view line, char marker, std::size_t size) {
  if (line.size() < size) return false;
  for (std::size_t i = 0; i < size; ++i) {
    if (line[i] != marker) return false;
  }
  return true;
}

// N marker characters and a space.
bool is_marker(std::string_view line, char marker, std::size_t size) {
  // A line of exactly `size` markers passes runs(), so the length is checked again before
  // line[size] is read.
  return runs(line, marker, size) && line.size() > size && line[size] == ' ';
}

bool is_hex(std::string_view text) {
  for (char c : text) {
    bool digit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!digit) return false;
  }
  return true;
}

// Joins the half-open range [from, to). Equal bounds give an empty string, which is how a side
// with no lines appears.
std::string joined(const std::vector<std::string_view>& lines, std::size_t from, std::size_t to) {
  std::string text;
  for (std::size_t i = from; i < to; ++i) text += lines[i];
  return text;
}

}  // namespace

// Tries the names in order: "HEAD" gives names.head, which may be none, then a hexadecimal label
// is looked up as an abbreviated object id, and anything else is returned as written.
std::optional<std::string> conflict_marker_label(std::string_view line, char marker,
                                                 std::size_t marker_size,
                                                 const ConflictMarkerNames& names) {
  if (!runs(line, marker, marker_size)) return std::nullopt;
  std::string_view label = trim_unicode_space(line.substr(marker_size));
  if (label.empty()) return std::nullopt;
  if (label == "HEAD") return names.head;
  // The label must be hexadecimal throughout and a prefix of a full id. "1a2b3c4" can match, while
  // "1a2b3c4 (Add parser)" is kept as it stands. If several ids share the prefix, the first in map
  // order wins.
  if (label.size() >= 7 && is_hex(label) && names.labels) {
    for (const auto& [id, name] : *names.labels) {
      if (id.size() >= label.size() && id.starts_with(label)) return name;
    }
  }
  return std::string(label);
}

std::vector<ConflictRegion> parse_conflict_markers(std::string_view text,
                                                   const ConflictMarkerNames& names,
                                                   std::size_t marker_size) {
  std::vector<std::string_view> lines = split_lines(text);
  std::vector<ConflictRegion> regions;
  std::size_t at = 0;
  while (at < lines.size()) {
    std::size_t start = at;
    while (start < lines.size() && !is_marker(lines[start], '<', marker_size)) ++start;
    if (start == lines.size()) break;
    std::size_t separator = start + 1;
    // Stops at whichever comes first, a base marker or a separator, so a "|||||||" line after the
    // separator belongs to the incoming side.
    while (separator < lines.size() && !is_marker(lines[separator], '|', marker_size) &&
           !runs(lines[separator], '=', marker_size)) {
      ++separator;
    }
    std::optional<std::size_t> base;
    if (separator < lines.size() && is_marker(lines[separator], '|', marker_size)) {
      base = separator;
      while (separator < lines.size() && !runs(lines[separator], '=', marker_size)) ++separator;
    }
    if (separator == lines.size()) {
      // Stepping past this start marker keeps the loop from finding it again forever.
      at = start + 1;
      continue;
    }
    std::size_t end = separator + 1;
    while (end < lines.size() && !is_marker(lines[end], '>', marker_size)) ++end;
    // A later start marker would need an end marker after this separator or a later one, and there
    // is none, so the scan can stop.
    if (end == lines.size()) break;

    ConflictRegion& region = regions.emplace_back();
    region.index = regions.size() - 1;
    region.start_line = static_cast<std::uint32_t>(start + 1);
    region.end_line = static_cast<std::uint32_t>(end + 1);
    region.current_label =
        conflict_marker_label(lines[start], '<', marker_size, names).value_or("Current branch");
    region.incoming_label =
        conflict_marker_label(lines[end], '>', marker_size, names).value_or("Incoming branch");
    // The current side ends at the base marker when there is one, otherwise at the separator. The
    // base text is kept out of both sides.
    region.current = joined(lines, start + 1, base.value_or(separator));
    if (base) {
      region.base_label = conflict_marker_label(lines[*base], '|', marker_size, names);
      region.base = joined(lines, *base + 1, separator);
    }
    region.incoming = joined(lines, separator + 1, end);
    at = end + 1;
  }
  return regions;
}

std::size_t count_conflict_regions(std::string_view text, std::size_t marker_size) {
  return parse_conflict_markers(text, {}, marker_size).size();
}

std::size_t read_conflict_marker_size(const std::filesystem::path& worktree_root,
                                      std::string_view file_path) {
  std::string input(file_path);
  // The path is passed as one NUL-terminated record, so spaces or newlines in it do not split it.
  input.push_back('\0');
  Result<GitOutput> run = run_git(check_attr_run(worktree_root, "conflict-marker-size", input));
  if (!run || !run->succeeded()) return kDefaultConflictMarkerSize;
  auto values = parse_check_attr_output(run->stdout_bytes);
  if (!values) return kDefaultConflictMarkerSize;
  auto found = values->find(std::string(file_path));
  if (found == values->end()) return kDefaultConflictMarkerSize;
  std::size_t size = 0;
  const std::string& value = found->second;
  auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), size);
  // The whole value must be a number from 1 to 1024: "12" gives 12, while "12x", "0", "1025" and
  // "unspecified" give the default. A size of 0 would make runs() accept every line.
  if (error != std::errc() || end != value.data() + value.size() || size == 0 || size > 1024) {
    return kDefaultConflictMarkerSize;
  }
  return size;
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
  std::size_t size = read_conflict_marker_size(worktree_root, file_path.generic_string());
  return count_conflict_regions(*text, size) > 0;
}

}  // namespace vellumark
