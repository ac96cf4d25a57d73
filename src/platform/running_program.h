#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace vellumark::platform {

// The installed program is one file: a small starter that serves git's editors, its SSH command
// and the other helper modes itself, and otherwise runs the window program it carries, from a
// copy in memory. There "/proc/self/exe" names that copy, so the starter hands its own path over
// in this variable; helpers, restarts and updates must name the file on disk.
inline constexpr const char* kStarterPathVariable = "VELLUMARK_STARTED_FROM";

// First thing in main, before any thread: takes the handed-over path out of the environment,
// so no child inherits it, and keeps it only when this process runs from memory.
void adopt_starter_path();

// The program file this process runs as; nullopt when it cannot be read.
std::optional<std::filesystem::path> running_program_path();

// The choice made by running_program_path: what "/proc/self/exe" links to and the path handed
// over, if any. A hand-over counts only for a process run from memory and only when absolute.
std::optional<std::filesystem::path> choose_running_program(
    std::optional<std::string_view> executable_link, std::optional<std::string_view> handed_over);

}  // namespace vellumark::platform
