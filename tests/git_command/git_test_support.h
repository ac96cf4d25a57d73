#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "diagnostics/diagnostics_log.h"
#include "git_command/tool_search_path.h"
#include "git_command/version_gate.h"
#include "platform/child_command.h"
#include "support/processes.h"
#include "support/scoped_variable.h"
#include "support/temp_dir.h"

namespace vellumark::testing {

// Sets (or removes) one variable of this process for a scope, and makes the cached tool
// lookups and the version gate start afresh on both ends.
class ScopedEnvironment {
 public:
  ScopedEnvironment(std::string name, const std::optional<std::string>& value)
      : variable_(std::move(name), value) {
    start_afresh();
  }
  ~ScopedEnvironment() {
    variable_.restore();
    start_afresh();
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  static void start_afresh() {
    advance_tool_configuration_generation();
    forget_git_startup_check();
  }
  ScopedVariable variable_;
};

inline void write_script(const std::filesystem::path& path, const std::string& body) {
  write_file(path, "#!/bin/sh\n" + body);
  ::chmod(path.c_str(), 0755);
}

// Runs a shell command line for building fixtures; fails the test when it fails.
inline void shell(const std::string& command) {
  int status = std::system(command.c_str());
  ASSERT_EQ(status, 0) << command;
}

inline std::string quoted(const std::filesystem::path& path) {
  std::string text = "'";
  for (char c : path.native()) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return text + "'";
}

// A repository with one commit at a fixed date.
inline void make_repository(const std::filesystem::path& folder) {
  std::string at = quoted(folder);
  shell("git init -q -b main " + at + " && git -C " + at + " config user.name Tester && git -C " +
        at + " config user.email tester@example.invalid && echo one > " +
        quoted(folder / "file.txt") + " && git -C " + at +
        " add file.txt && GIT_COMMITTER_DATE='2024-01-02T03:04:05Z' git -C " + at +
        " commit -q --date='2024-01-02T03:04:05Z' -m first");
}

// Splits NUL-terminated records ("printf '%s\0'", "env -0").
inline std::vector<std::string> split_nul(const std::string& bytes) {
  std::vector<std::string> parts;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.find('\0', at);
    if (end == std::string::npos) end = bytes.size();
    parts.push_back(bytes.substr(at, end - at));
    at = end + 1;
  }
  return parts;
}

// A git that answers "--version" with the given line and otherwise records its arguments and
// environment in the folder ("argv", "env", NUL-separated) and prints the given output.
inline std::filesystem::path write_recording_git(
    const std::filesystem::path& folder, const std::string& version_line = "git version 2.40.0",
    const std::string& then = "") {
  std::filesystem::path git = folder / "git";
  write_script(git, "if [ \"$1\" = --version ]; then echo '" + version_line +
                        "'; exit 0; fi\n"
                        "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > " +
                        quoted(folder / "argv") + "\nenv -0 > " + quoted(folder / "env") + "\n" +
                        then);
  return git;
}

// The value of a variable in an "env -0" capture.
inline std::optional<std::string> captured_variable(const std::filesystem::path& env_file,
                                                    const std::string& name) {
  for (const std::string& entry : split_nul(read_file(env_file))) {
    if (entry.starts_with(name + "=")) return entry.substr(name.size() + 1);
  }
  return std::nullopt;
}

// Whether any live process has the marker in its command line.
inline bool any_process_with_marker(const std::string& marker) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string cmdline = read_file(entry.path() / "cmdline");
    if (cmdline.find(marker) != std::string::npos && process_alive(std::stoi(name))) return true;
  }
  return false;
}

// The process diagnostics log, on for the whole test program in a folder of its own; the text
// written so far.
inline std::string process_diagnostics() {
  static TempDir folder;
  static bool started = [] {
    init_app_diagnostics(folder.path(), true);
    return true;
  }();
  (void)started;
  return read_file(folder / "logs" / "app-diagnostics.log");
}

}  // namespace vellumark::testing
