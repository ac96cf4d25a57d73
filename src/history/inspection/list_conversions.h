#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "errors/app_error.h"

namespace vellumark {

// Each conversion takes the whole list or stops at the first element that does not convert.

// The zero-based index of each selected id in the branch's first-parent list (first match,
// exact bytes).
Result<std::vector<std::size_t>> positions_of_selected_commits(
    const std::vector<std::string>& selected, const std::vector<std::string>& branch_commits);
Result<std::size_t> position_of_selected_commit(std::string_view selected,
                                                const std::vector<std::string>& branch_commits);

// "refs/remotes/origin/main" gives "origin/main".
Result<std::string> remote_branch_name_from_reference_line(std::string_view line);
Result<std::vector<std::string>> remote_branch_names_from_reference_lines(
    const std::vector<std::string>& lines);

// A 40-character hexadecimal line as the 20 bytes of its object id.
using HistoryObjectId = std::array<unsigned char, 20>;
Result<HistoryObjectId> history_object_id_from_line(std::string_view line);
Result<std::vector<HistoryObjectId>> history_object_ids_from_lines(
    const std::vector<std::string>& lines);

}  // namespace vellumark
