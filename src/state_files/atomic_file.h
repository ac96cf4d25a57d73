#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace vellumark {

// Writes a state file so that a crash leaves either the old or the new content: the bytes go
// to `temp_path` beside the target, are flushed to disk, and the temp file is renamed over the
// target. Missing parent folders are created. A failure is the operating system's description;
// a failed rename leaves the temp file in place.
std::expected<void, std::string> write_file_atomically(const std::filesystem::path& target,
                                                       const std::filesystem::path& temp_path,
                                                       std::string_view bytes);

// The sibling temp file the state files use: "{name}.tmp" ("repositories.json.tmp").
std::filesystem::path sibling_temp_path(const std::filesystem::path& target);

// Moves an unreadable state file aside to "{name}.corrupt" so that start-up can go on with
// the defaults without losing what the file held.
std::expected<std::filesystem::path, std::string> set_aside_corrupt_file(
    const std::filesystem::path& file);

}  // namespace vellumark
