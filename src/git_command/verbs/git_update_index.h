#pragma once

// "git update-index --index-info": many index entries set or removed in one run, the entries
// on standard input, NUL-ended, so that no path is ever read as an option or unquoted.

#include <filesystem>
#include <string>
#include <string_view>

#include "git_command/git_runner.h"

namespace vellumark {

GitRun index_info_run(const std::filesystem::path& repository, std::string_view entries);

// One entry of the input: the path at that mode and object id.
void append_index_entry(std::string& entries, std::string_view mode, std::string_view object_id,
                        std::string_view path);

// Takes the NUL-ended paths of the input out of the index, whatever the working tree holds; a
// path that is not there stays absent.
GitRun index_removal_run(const std::filesystem::path& repository, std::string_view paths);

}  // namespace vellumark
