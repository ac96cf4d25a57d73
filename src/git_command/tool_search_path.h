#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vellumark {

// The PATH every child of the backend gets: the process PATH, then the usual install folders
// that are not in it yet, without duplicates. Empty and relative entries are dropped (on
// POSIX they would mean the current folder). Computed once per tool configuration generation.
std::string tool_search_path();

// Looks a variable up; the tool search path reads the environment through one of these.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view)>;
EnvironmentLookup process_environment_lookup();

// Builds the tool search path afresh from the environment.
std::string discover_tool_paths(const EnvironmentLookup& environment);

// Replaces how tool_search_path builds its value (none: from the process environment), so a
// test can move the generation during a build or count the builds.
void replace_tool_path_discovery(std::function<std::string()> discovery);

// Cached lookups compare this counter with the value they were computed under. Start-up's
// bundle lookup, saving a new git path and a refreshed compatibility query advance it.
std::uint64_t tool_configuration_generation();
void advance_tool_configuration_generation();

// Cuts a PATH text at every ":"; empty entries are kept.
std::vector<std::string> split_path_list(std::string_view text);
// The absolute entries of a PATH text, in order.
std::vector<std::string> usable_path_folders(std::string_view text);
// Joins entries with ":"; an entry that holds ":" cannot be written and fails the join.
std::expected<std::string, std::string> join_path_list(std::span<const std::string> entries);

// Two paths name the same folder when their components are equal: repeated and trailing
// separators and "." components do not count; ".." is an ordinary component; case counts.
bool same_folder(std::string_view left, std::string_view right);

// The first folder of the PATH text holding `name` as a regular file with an execute bit.
std::optional<std::string> find_executable_on_path(std::string_view name,
                                                   std::string_view path_text);
// True for a regular file (links followed) with an execute bit.
bool is_executable_file(const std::string& path);

}  // namespace vellumark
