#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "state_files/set_aside.h"

namespace vellumark {

// The user's tool settings, persisted in "onboarding.json". Paths are kept as raw bytes.
struct ToolConfig {
  std::optional<std::string> git_path;
  bool force_git_cli_reads = false;
  std::optional<std::string> gh_path;
  std::optional<std::string> github_ssh_key;

  bool operator==(const ToolConfig&) const = default;
};

inline constexpr std::string_view kPoisonedLockText = "poisoned lock: another task failed inside";

// The process-wide store: the settings, where they live, and whether this is a first run.
// Readers copy one value under the lock; writers hold it across change, save and rollback.
struct ToolConfigStore {
  std::filesystem::path config_path;
  ToolConfig config;
  bool first_run_eligible = false;
};

// What loading set aside, for setup to report once the diagnostics log has started.
using ToolConfigLoadNote = SetAsideNote;

// Parses the bytes of "onboarding.json"; a failure is the reader's message.
std::expected<ToolConfig, std::string> parse_tool_config(std::string_view bytes);
// The pretty two-space form, keys in their fixed order; fails for a path that is not UTF-8.
std::expected<std::string, std::string> serialize_tool_config(const ToolConfig& config);
// Writes under the file's lock through a unique "onboarding.tmp-XXXXXX" and a rename; a failure
// names the file and gives the operating system's description.
std::expected<void, std::string> save_tool_config(const std::filesystem::path& file,
                                                  const ToolConfig& config);

struct LoadedToolConfig {
  ToolConfigStore store;
  std::optional<ToolConfigLoadNote> note;
};
// Reads the settings of a data folder: first-run check, then "onboarding.json".
LoadedToolConfig read_tool_config(const std::filesystem::path& data_dir);

// Fills the process-wide store from the data folder once; never fails. A file that cannot be
// read or parsed (a folder in its place too) is moved aside to "onboarding.json.corrupt" (or a
// later "onboarding.json.corrupt-{time}"), the defaults are used, and the note describes it.
std::optional<ToolConfigLoadNote> load_tool_config(const std::filesystem::path& data_dir);

// The store's mutex and contents, or "Tool configuration is not initialized".
struct LockedToolConfig {
  std::unique_lock<std::mutex> lock;
  ToolConfigStore* store;
};
std::expected<LockedToolConfig, std::string> lock_tool_config();

// Changes the settings the way every writer must: under the store's lock and the file's lock,
// the change is made to what the file holds now (another process may have saved since), then
// saved; memory takes the result only once it is saved, so memory and file never disagree and
// no process loses another's change. A file that cannot be read is set aside first.
std::expected<void, std::string> update_tool_config(const std::function<void(ToolConfig&)>& change);

std::optional<std::string> configured_git_path();
std::optional<std::string> configured_gh_path();
std::expected<std::optional<std::string>, std::string> configured_github_ssh_key();
bool force_git_cli_reads_enabled();
bool tool_config_first_run_eligible();

}  // namespace vellumark
