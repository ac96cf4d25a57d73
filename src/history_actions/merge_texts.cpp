/*
 * Builds the text of merge commits. build_merge_commit_message passes branch and source names
 * through merge_display_name, so no name can break the subject line.
 */
#include "history_actions/merge_texts.h"

#include <fmt/format.h>

#include "text/unicode_space.h"

namespace vellumark {

// " topic\t one\n" becomes "topic one".
std::string merge_display_name(std::string_view text) {
  std::string name;
  for (std::string_view piece : split_at_unicode_space(text)) {
    if (!name.empty()) name += ' ';
    name += piece;
  }
  return name.empty() ? std::string("selected branch") : name;
}

std::string build_merge_commit_message(const RepositorySnapshot& snapshot, std::string_view source,
                                       std::string_view target, std::string_view verb) {
  // Stays as it is when HEAD is on neither a branch nor an unborn branch.
  std::string head = "detached HEAD";
  if (const auto* branch = std::get_if<BranchHead>(&snapshot.head)) {
    head = merge_display_name(branch->name);
  } else if (const auto* unborn = std::get_if<UnbornHead>(&snapshot.head)) {
    head = merge_display_name(unborn->name);
  }
  // The target is written unchanged: "Merge topic into main", an empty line, then "Commit sha: "
  // and the id.
  return fmt::format("{} {} into {}\n\nCommit sha: {}", verb, merge_display_name(source), head,
                     target);
}

}  // namespace vellumark
