/*
 * Builds the git status runs and turns their output into StatusRecord values. The NUL-separated v2
 * and v1 forms go through parse_status_v2 and parse_status_v1, which cut the output into records,
 * fill one entry for each path and give up on the first record they cannot read. The line-based
 * short form is instead walked by next_status_path, one path a call. The runs switch optional
 * locks off, which changes_listing_arguments, being arguments alone, cannot do.
 */
#include "git_command/verbs/git_status.h"

#include "git_command/verbs/git_output_records.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

AppError unexpected_record(std::string_view record) {
  return AppError::git_failed("unexpected working-tree status record: " +
                              text::to_utf8_lossy(record));
}

// Splits at single blanks into at most `count` fields, the last one keeping its blanks.
std::vector<std::string_view> split_fields(std::string_view record, std::size_t count) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  // Stops one field short of `count`, so the rest stays whole: "1 M. a b" with a count of 3 gives
  // "1", "M." and "a b". This keeps blanks inside a path. A record with too few blanks gives fewer
  // fields, which callers detect by the size.
  while (fields.size() + 1 < count) {
    std::size_t blank = record.find(' ', start);
    if (blank == std::string_view::npos) break;
    fields.push_back(record.substr(start, blank - start));
    start = blank + 1;
  }
  fields.push_back(record.substr(start));
  return fields;
}

StatusRecord tracked_record(StatusRecord::Kind kind, std::string_view xy,
                            std::string_view submodule, std::string_view path) {
  // Filled by position, in the member order of StatusRecord; the three empty values are the
  // original path and the two object names, which callers add where the record has them.
  return StatusRecord{kind, std::string(xy), std::string(submodule), std::string(path), {}, {}, {}};
}

// The submodule field stays empty for both formats, so untracked_status_record equals the parsed
// record of the same path.
StatusRecord path_record(bool untracked, std::string_view path) {
  StatusRecord record;
  record.kind = untracked ? StatusRecord::Kind::Untracked : StatusRecord::Kind::Ignored;
  record.xy = untracked ? "??" : "!!";
  record.path = std::string(path);
  return record;
}

// The v1 form has no record type for conflicts, only these letter pairs. Looking for a "U" would
// not do, since "AA" and "DD" are conflicts too.
bool is_conflict_pair(std::string_view xy) {
  for (std::string_view pair : {"AA", "AU", "DD", "DU", "UA", "UD", "UU"}) {
    if (xy == pair) return true;
  }
  return false;
}

GitRun porcelain_status_run(const std::filesystem::path& repository, StatusFormat format,
                            std::string untracked) {
  GitRun run;
  run.repository = repository;
  run.arguments = {"status", format == StatusFormat::V2 ? "--porcelain=v2" : "--porcelain=v1", "-z",
                   std::move(untracked)};
  run.optional_locks = false;
  return run;
}

}  // namespace

GitRun status_run(const std::filesystem::path& repository, StatusFormat format) {
  return porcelain_status_run(repository, format, "--untracked-files=all");
}

GitRun tracked_status_run(const std::filesystem::path& repository) {
  return porcelain_status_run(repository, StatusFormat::V2, "--untracked-files=no");
}

GitRun tracked_changes_run(const std::filesystem::path& repository) {
  GitRun run = repository_run(repository, "status", {"--porcelain", "-z", "--untracked-files=no"});
  run.optional_locks = false;
  return run;
}

GitArguments changes_listing_arguments() {
  return {"status", "--porcelain", "--untracked-files=all"};
}

StatusRecord untracked_status_record(std::string_view path) { return path_record(true, path); }

GitRun short_status_run(const std::filesystem::path& repository) {
  GitRun run;
  run.repository = repository;
  // With core.quotePath off, git prints non-ASCII path bytes as they are instead of as octal
  // escapes.
  run.arguments = {"-c", "core.quotePath=false", "status", "--porcelain", "--untracked-files=all"};
  run.optional_locks = false;
  return run;
}

// Given "M  a.txt" and "R  old -> new" on two lines, the first call returns "a.txt" and the second
// "old". The returned view points into the caller's text, which must outlive it.
std::optional<std::string_view> next_status_path(std::string_view& listing) {
  while (!listing.empty()) {
    const std::size_t end = listing.find('\n');
    std::string_view line = listing.substr(0, end);
    listing.remove_prefix(end == std::string_view::npos ? listing.size() : end + 1);
    // A carriage return is dropped only before a newline; on an unended last line it counts as
    // part of the path.
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    if (line.size() < 3) continue;
    line.remove_prefix(3);
    return line.substr(0, line.find(" -> "));
  }
  return std::nullopt;
}

Result<std::vector<StatusRecord>> parse_status_v2(std::string_view output) {
  std::vector<std::string_view> records = nul_records(output);
  std::vector<StatusRecord> parsed;
  for (std::size_t i = 0; i < records.size(); ++i) {
    // Fields are split on the raw bytes so an invalid byte in a path cannot shift them.
    std::string_view record = records[i];
    switch (record.front()) {
      case '1': {
        // Nine fields: type, letters, submodule, three modes, the HEAD and index object names (6
        // and 7), and the path (8).
        auto fields = split_fields(record, 9);
        if (fields.size() < 9) return std::unexpected(unexpected_record(record));
        StatusRecord changed =
            tracked_record(StatusRecord::Kind::Changed, fields[1], fields[2], fields[8]);
        changed.head_object = fields[6];
        changed.index_object = fields[7];
        parsed.push_back(std::move(changed));
        break;
      }
      case '2': {
        // One field more than a "1" record: the rename or copy score sits at 8 and moves the path
        // to 9.
        auto fields = split_fields(record, 10);
        if (fields.size() < 10 || i + 1 >= records.size())
          return std::unexpected(unexpected_record(record));
        StatusRecord renamed =
            tracked_record(StatusRecord::Kind::Renamed, fields[1], fields[2], fields[9]);
        // With "-z" the old path is a NUL-ended record of its own. Advancing `i` consumes it, or
        // the loop would read a path as a status record.
        renamed.original_path = std::string(records[++i]);
        renamed.head_object = fields[6];
        renamed.index_object = fields[7];
        parsed.push_back(std::move(renamed));
        break;
      }
      case 'u': {
        // Four modes and three stage object names come before the path at 10. HEAD and index names
        // stay empty, as a conflict has no single index object.
        auto fields = split_fields(record, 11);
        if (fields.size() < 11) return std::unexpected(unexpected_record(record));
        parsed.push_back(
            tracked_record(StatusRecord::Kind::Unmerged, fields[1], fields[2], fields[10]));
        break;
      }
      case '?':
      case '!': {
        // The path starts at byte 2, after the mark and a blank.
        if (record.size() < 2) return std::unexpected(unexpected_record(record));
        parsed.push_back(path_record(record.front() == '?',
                                     record.size() > 2 ? record.substr(2) : std::string_view()));
        break;
      }
      default:
        return std::unexpected(unexpected_record(record));
    }
  }
  return parsed;
}

Result<std::vector<StatusRecord>> parse_status_v1(std::string_view output) {
  std::vector<std::string_view> records = nul_records(output);
  std::vector<StatusRecord> parsed;
  for (std::size_t i = 0; i < records.size(); ++i) {
    std::string_view record = records[i];
    // The shortest valid record is two letters, a blank and one path byte.
    if (record.size() < 4 || record[2] != ' ') return std::unexpected(unexpected_record(record));
    std::string_view xy = record.substr(0, 2);
    std::string_view path = record.substr(3);
    if (xy == "??" || xy == "!!") {
      parsed.push_back(path_record(xy == "??", path));
      continue;
    }
    StatusRecord::Kind kind =
        is_conflict_pair(xy) ? StatusRecord::Kind::Unmerged : StatusRecord::Kind::Changed;
    StatusRecord entry = tracked_record(kind, xy, "N...", path);
    // Either column can carry the rename or copy letter. The record holds the new path and the
    // next one the old. No conflict pair contains "R" or "C", so an Unmerged kind is never
    // overwritten here.
    if (xy.find_first_of("RC") != std::string_view::npos) {
      if (i + 1 >= records.size()) return std::unexpected(unexpected_record(record));
      entry.kind = StatusRecord::Kind::Renamed;
      entry.original_path = std::string(records[++i]);
    }
    parsed.push_back(std::move(entry));
  }
  return parsed;
}

}  // namespace vellumark
