#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "state_files/state_file_lock.h"

namespace vellumark {

// The temp name a state file is written through, before its unique suffix: "{name}.tmp".
std::filesystem::path sibling_temp_path(const std::filesystem::path& target);

// Replaces the locked state file so that a crash leaves either the old or the new content and a
// reader never sees a half-written file: the bytes go to a temp file of a unique name
// ("{temp_base}-XXXXXX", in the target's folder), are flushed to disk, and the temp file is
// renamed over the target. Temp files that a killed writer left behind are removed first: no
// writer of this file is at work while the lock is held. A failure names the target and leaves
// no temp file.
std::expected<void, std::string> write_file_atomically(const StateFileLock& lock,
                                                       const std::filesystem::path& temp_base,
                                                       std::string_view bytes);

}  // namespace vellumark
