#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "tool_compatibility/stand_in_tools.h"

namespace vellumark::testing {

// A session id of the form the agents write.
inline constexpr std::string_view kUuid = "0199a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b";

// A home folder of the test's own holding both agents' stores, CODEX_HOME and USERPROFILE unset,
// and stand-in tools on a search path of its own.
class SessionStores : public StandInTools {
 protected:
  fs::path claude_store() const { return home_.path() / ".claude" / "projects"; }
  fs::path codex_store() const { return home_.path() / ".codex" / "sessions"; }

  // One JSON value a line; the folders are made as needed.
  static fs::path write_session(const fs::path& path, const std::vector<std::string>& records) {
    std::string text;
    for (const std::string& record : records) text += record + "\n";
    fs::create_directories(path.parent_path());
    write_file(path, text);
    return path;
  }
  // Sets the file's last change to `millis` since 1970.
  static void set_modified(const fs::path& path, std::uint64_t millis) {
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(millis / 1000);
    times[0].tv_nsec = times[1].tv_nsec = static_cast<long>(millis % 1000) * 1'000'000;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
  }

  ScopedEnvironment codex_home_env_{"CODEX_HOME", std::nullopt};
  ScopedEnvironment profile_env_{"USERPROFILE", std::nullopt};
};

}  // namespace vellumark::testing
