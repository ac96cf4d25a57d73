/*
 * Turns lists of strings into positions, branch names or binary ids. Each list function passes its
 * single-item twin to convert_all, so both apply the same checks and give the same errors. The
 * first failure is returned as it is and the values converted so far are dropped.
 */
#include "history/inspection/list_conversions.h"

#include <algorithm>
#include <cstring>

#include "libgit2/objects.h"

namespace vellumark {
namespace {

// The results keep the order and the duplicates of the input, and an empty list gives an empty
// list.
template <class Value, class Convert>
Result<std::vector<Value>> convert_all(const std::vector<std::string>& items, Convert convert) {
  std::vector<Value> values;
  values.reserve(items.size());
  for (const std::string& item : items) values.push_back(VM_TRY(convert(item)));
  return values;
}

constexpr std::string_view kRemotesPrefix = "refs/remotes/";

}  // namespace

Result<std::size_t> position_of_selected_commit(std::string_view selected,
                                                const std::vector<std::string>& branch_commits) {
  // A linear search from the front: with commits a, b, c, selecting "c" gives 2.
  auto found = std::find(branch_commits.begin(), branch_commits.end(), selected);
  if (found == branch_commits.end()) {
    return std::unexpected(AppError::refused("the selected commit is not on the current branch"));
  }
  return static_cast<std::size_t>(found - branch_commits.begin());
}

Result<std::vector<std::size_t>> positions_of_selected_commits(
    const std::vector<std::string>& selected, const std::vector<std::string>& branch_commits) {
  return convert_all<std::size_t>(selected, [&](const std::string& id) {
    return position_of_selected_commit(id, branch_commits);
  });
}

Result<std::string> remote_branch_name_from_reference_line(std::string_view line) {
  // The line must be longer than the prefix, so a bare "refs/remotes/" is an error and never an
  // empty name.
  if (line.size() <= kRemotesPrefix.size() || !line.starts_with(kRemotesPrefix)) {
    return std::unexpected(AppError::git_failed("remote branch references could not be read"));
  }
  return std::string(line.substr(kRemotesPrefix.size()));
}

Result<std::vector<std::string>> remote_branch_names_from_reference_lines(
    const std::vector<std::string>& lines) {
  return convert_all<std::string>(
      lines, [](const std::string& line) { return remote_branch_name_from_reference_line(line); });
}

Result<HistoryObjectId> history_object_id_from_line(std::string_view line) {
  // Checked before parsing, so that a shortened id is turned away here with its own message.
  if (line.size() != 40) {
    return std::unexpected(AppError::git_failed("Unexpected history object ID"));
  }
  git_oid oid = VM_TRY(libgit2::parse_object_id(line));
  HistoryObjectId id;
  // The array's 20 bytes match the raw size of a SHA-1 id; the two sizes must stay equal.
  std::memcpy(id.data(), oid.id, id.size());
  return id;
}

Result<std::vector<HistoryObjectId>> history_object_ids_from_lines(
    const std::vector<std::string>& lines) {
  return convert_all<HistoryObjectId>(
      lines, [](const std::string& line) { return history_object_id_from_line(line); });
}

}  // namespace vellumark
