#pragma once

// A folder where a state file's lock file belongs that cannot be set aside either, because
// every name a set-aside could take is already taken: what stands for a data folder the program
// cannot change (chmod does nothing for root, who runs the tests in CI).

#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace vellumark::testing {

// Blocks `{file}.lock` with a folder, and every name "{file}.lock.corrupt…" of the set-asides
// that could be made within the next `seconds` seconds.
inline void block_lock_beyond_setting_aside(const std::filesystem::path& file, int seconds = 10) {
  const std::string lock = file.string() + ".lock";
  std::filesystem::create_directories(lock + "/blocker");
  write_file(lock + ".corrupt", "taken");
  const auto now = std::chrono::system_clock::now();
  for (int second = -1; second <= seconds; ++second) {
    std::time_t at = std::chrono::system_clock::to_time_t(now + std::chrono::seconds(second));
    std::tm utc{};
    ::gmtime_r(&at, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    const std::string stamped = lock + ".corrupt-" + stamp;
    write_file(stamped, "taken");
    for (int attempt = 2; attempt <= 100; ++attempt) {
      write_file(stamped + "-" + std::to_string(attempt), "taken");
    }
  }
}

// The message of a command that needed the file: the blocked lock and why it stayed.
inline std::string blocked_lock_error(const std::filesystem::path& file) {
  const std::string lock = file.string() + ".lock";
  return lock + ": Is a directory (os error 21); it could not be set aside: " + lock +
         ": every name to set it aside is taken";
}

}  // namespace vellumark::testing
