#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace vellumark {

// Replaces the content of a file that is not ours alone (another program's configuration), so
// that a crash or a failed write leaves the old content whole: the bytes go to a temp file of a
// unique name ("{name}.tmp-XXXXXX") beside the file, are flushed to disk, take the file's mode,
// and the temp file is renamed over the file. A symbolic link is followed: its target is
// replaced and the link stays. A file that vanished meanwhile is created. No lock file is left
// beside it. A failure is the system's message and leaves no temp file.
std::expected<void, std::string> replace_file_contents(const std::filesystem::path& file,
                                                       std::string_view bytes);

// The same for a cache file of our own that checks its content when read, without waiting for
// the disk: a crash may leave it damaged, and it is then read as missing. The content may be
// too large to hold whole beside what it is made from: `write` hands it to `put` piece by
// piece, in order.
using PieceSink = std::function<void(std::string_view piece)>;
std::expected<void, std::string> replace_cache_file(
    const std::filesystem::path& file, const std::function<void(const PieceSink& put)>& write);

// The same through temp files named "{temp_base}-XXXXXX", for tests that make that place
// unusable; the rename needs it in the target's file system.
std::expected<void, std::string> replace_file_contents(const std::filesystem::path& file,
                                                       std::string_view bytes,
                                                       const std::filesystem::path& temp_base);

}  // namespace vellumark
