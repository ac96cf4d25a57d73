/*
 * Turns the diff text of one changed file into totals of added and deleted lines, kept for the
 * file and for the hunk that the latest "@@" line opened.
 */
#include "agent_sessions/file_change_diff.h"

#include "text/text_lines.h"

namespace vellumark::agent_sessions {
namespace {

std::string_view diff_text(const nlohmann::json& change) {
  if (!change.is_object()) return {};
  for (const char* key : {"unified_diff", "diff"}) {
    auto member = change.find(key);
    if (member != change.end() && member->is_string()) {
      return member->get_ref<const std::string&>();
    }
  }
  return {};
}

// A "+" or "-" line that is not the "+++"/"---" file header of a diff.
bool counts_as(std::string_view line, char sign) {
  if (!line.starts_with(sign)) return false;
  // The size test comes first so that a short line is not indexed past its end: "+" and "++" count
  // as additions, "+++ b/x" does not.
  return line.size() < 3 || line[1] != sign || line[2] != sign;
}

}  // namespace

ActivityFileChange summarize_file_change_diff(std::string_view path, const nlohmann::json& change) {
  ActivityFileChange file{.path = std::string(path)};
  for (std::string_view line : text::text_lines(diff_text(change), true)) {
    if (line.starts_with("@@")) {
      // The index is the number of hunks already stored, so the first hunk gets 0.
      file.hunks.push_back({.index = file.hunks.size(), .header = std::string(line)});
      continue;
    }
    // Lines before the first hunk count for the file only.
    ActivityHunk* hunk = file.hunks.empty() ? nullptr : &file.hunks.back();
    if (counts_as(line, '+')) {
      ++file.additions;
      if (hunk != nullptr) ++hunk->additions;
    } else if (counts_as(line, '-')) {
      ++file.deletions;
      if (hunk != nullptr) ++hunk->deletions;
    }
  }
  return file;
}

}  // namespace vellumark::agent_sessions
