/*
 * Turns git's NUL-separated raw and numstat listings into ChangedFile values. When one run printed
 * both, split_raw_and_numstat cuts the output first; one parser then takes modes, status and paths
 * from the raw half, and the other takes line counts from the numstat half.
 * collect_changed_file_map joins the halves by new path, so both parsers must clean paths in the
 * same way or the counts would not be found. Malformed input ends a parser with an error instead
 * of a partial list.
 */
#include "history/inspection/changed_file_parsing.h"

#include <charconv>

#include "history/inspection/inspection_text.h"

namespace vellumark {
namespace {

// The NUL-separated segments of a listing, empty ones dropped.
std::vector<std::string_view> nul_segments(std::string_view bytes) {
  // The views point into `bytes`, which must outlive them. Because empty segments vanish, the
  // parsers step by segments and not by NULs.
  std::vector<std::string_view> segments;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t nul = bytes.find('\0', start);
    std::size_t end = nul == std::string_view::npos ? bytes.size() : nul;
    if (end > start) segments.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  return segments;
}

AppError failure(std::string_view text) { return AppError::git_failed(std::string(text)); }

// "12" gives 12 and "-", git's mark for a binary file, gives no value. Empty text, "1a" or a
// number too large for 64 bits is an error.
Result<std::optional<std::uint64_t>> parse_count(std::string_view text) {
  if (text == "-") return std::optional<std::uint64_t>();
  std::string_view digits = text;
  // from_chars accepts no plus sign, so one is taken off first.
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::unexpected(failure("invalid diff statistics output"));
  }
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) {
    return std::unexpected(failure("invalid diff statistics output"));
  }
  return std::optional<std::uint64_t>(value);
}

}  // namespace

Result<std::vector<RawChangeRecord>> parse_changed_file_records(std::string_view raw) {
  std::vector<std::string_view> segments = nul_segments(raw);
  std::vector<RawChangeRecord> records;
  std::size_t at = 0;
  while (at < segments.size()) {
    std::vector<std::string> fields =
        unicode_space_segments(lossy_text_trim_leading_newlines(segments[at]));
    // A header such as ":100644 100644 1a 2b M" splits into five fields: two modes, two object ids
    // and the status.
    if (fields.size() != 5 || !fields[0].starts_with(':')) {
      return std::unexpected(failure("unexpected changed-file output"));
    }
    RawChangeRecord record;
    std::string_view old_mode = fields[0];
    while (old_mode.starts_with(':')) old_mode.remove_prefix(1);
    record.old_mode = std::string(old_mode);
    record.new_mode = fields[1];
    record.status = fields[4];
    bool two_paths = record.status.starts_with('R') || record.status.starts_with('C');
    std::size_t needed = two_paths ? 2 : 1;
    // `at` stands on the header, so a rename at 0 needs segments 1 and 2 and fails when fewer than
    // three are there.
    if (at + needed >= segments.size()) {
      return std::unexpected(failure("missing changed-file path"));
    }
    if (two_paths) {
      record.old_path = lossy_text_trim_leading_newlines(segments[at + 1]);
      record.path = lossy_text_trim_leading_newlines(segments[at + 2]);
    } else {
      record.path = lossy_text_trim_leading_newlines(segments[at + 1]);
    }
    records.push_back(std::move(record));
    at += needed + 1;
  }
  return records;
}

Result<DiffStatisticsMap> parse_diff_numstat_records(std::string_view numstat) {
  std::vector<std::string_view> segments = nul_segments(numstat);
  DiffStatisticsMap statistics;
  std::size_t at = 0;
  while (at < segments.size()) {
    std::string text = lossy_text_trim_leading_newlines(segments[at]);
    std::string_view segment = text;
    std::size_t first_tab = segment.find('\t');
    DiffLineCounts counts;
    // Without a tab the whole segment is tried as a count, so the missing tab is reported only if
    // that text is a number.
    counts.additions = VM_TRY(parse_count(segment.substr(0, first_tab)));
    if (first_tab == std::string_view::npos) {
      return std::unexpected(failure("unexpected diff statistics output"));
    }
    std::string_view after_first = segment.substr(first_tab + 1);
    std::size_t second_tab = after_first.find('\t');
    counts.deletions = VM_TRY(parse_count(after_first.substr(0, second_tab)));
    if (second_tab == std::string_view::npos) {
      return std::unexpected(failure("unexpected diff statistics output"));
    }
    // Only the first two tabs separate fields; later ones stay part of the path.
    std::string path(after_first.substr(second_tab + 1));
    std::size_t step = 1;
    // A rename or copy leaves the path after the second tab empty and puts the old and new paths
    // in the next two segments. The new one becomes the key, and the step covers all three
    // segments.
    if (path.empty()) {
      if (at + 2 >= segments.size()) return std::unexpected(failure("missing changed-file path"));
      path = lossy_text_trim_leading_newlines(segments[at + 2]);
      step = 3;
    }
    statistics.insert_or_assign(std::move(path), counts);
    at += step;
  }
  return statistics;
}

std::vector<ChangedFile> collect_changed_file_map(const std::vector<RawChangeRecord>& records,
                                                  const DiffStatisticsMap& statistics) {
  std::vector<ChangedFile> files;
  files.reserve(records.size());
  for (const RawChangeRecord& record : records) {
    ChangedFile file;
    file.path = record.path;
    file.old_path = record.old_path;
    file.status = record.status;
    // A record without statistics keeps empty counts and is not marked binary.
    if (auto found = statistics.find(record.path); found != statistics.end()) {
      file.additions = found->second.additions;
      file.deletions = found->second.deletions;
      file.binary = !found->second.additions.has_value();
    }
    file.old_mode = record.old_mode;
    file.new_mode = record.new_mode;
    // 160000 is git's mode for a submodule link. Testing both sides also catches a submodule that
    // was added, removed or replaced by a file.
    file.submodule = record.old_mode == "160000" || record.new_mode == "160000";
    file.mode_changed = record.old_mode != record.new_mode;
    files.push_back(std::move(file));
  }
  return files;
}

std::pair<std::string_view, std::string_view> split_raw_and_numstat(std::string_view output) {
  // Paths are skipped by count, so a path that begins with ":" is not taken for a header. For
  // ":100644 100644 1a 2b M", NUL, "f", NUL, the header ends at 22 and the path at 24, so the
  // numstat half starts at 25.
  std::size_t at = 0;
  // A raw record is a header that begins with ":" and ends with the status, then one path, or
  // two for a rename or a copy.
  while (at < output.size() && output[at] == ':') {
    std::size_t header_end = output.find('\0', at);
    // An unfinished header stays in the second half, where the numstat parser rejects it.
    if (header_end == std::string_view::npos) break;
    std::string_view header = output.substr(at, header_end - at);
    std::size_t space = header.rfind(' ');
    // Only the letter matters here, so "R100" counts as R and takes two paths.
    char status =
        space == std::string_view::npos || space + 1 >= header.size() ? '\0' : header[space + 1];
    at = header_end + 1;
    int paths = status == 'R' || status == 'C' ? 2 : 1;
    for (int i = 0; i < paths && at < output.size(); ++i) {
      std::size_t end = output.find('\0', at);
      at = end == std::string_view::npos ? output.size() : end + 1;
    }
  }
  return {output.substr(0, at), output.substr(at)};
}

}  // namespace vellumark
