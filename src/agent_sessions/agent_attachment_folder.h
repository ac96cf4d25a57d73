#pragma once

// The private folder that holds what the user attaches to an agent turn: one per user in the
// local cache folder, 0700, never a link, every file in it reached through the folder's own
// descriptor so that nothing swapped in after the check is followed.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/unique_fd.h"

namespace vellumark::agent_sessions {

// Every stored or read attachment holds 1 to 10 MiB.
inline constexpr std::uintmax_t kLargestAgentAttachment = 10UL * 1024 * 1024;
// A file last written this many whole seconds ago or earlier is removed by the next prune.
inline constexpr std::int64_t kLongestKeptAttachmentAge = 86'399;

inline constexpr std::string_view kAttachmentFolderName = "agent-attachments";
inline constexpr std::string_view kNotPrivateFolder =
    "Agent attachment location is not a private directory";

// Where and when attachments are handled: the application's local cache folder (none when it
// cannot be found) and the one reading of the clock a command works with.
struct AttachmentSite {
  std::optional<std::filesystem::path> cache_dir;
  std::chrono::system_clock::time_point now;
};

// The cache folder of this process's environment and the clock's present.
AttachmentSite current_attachment_site();

// The open attachment folder.
struct AgentAttachmentFolder {
  std::filesystem::path path;
  platform::UniqueFd fd;
};

// Finds, creates (0700, parents as needed) and checks the folder: a real directory owned by
// this user, its mode narrowed to 0700 when it was wider.
std::expected<AgentAttachmentFolder, std::string> open_agent_attachment_folder(
    const AttachmentSite& site);

// Removes the regular files of the folder that are a day old or older; folders, links and
// files written in the future stay. Gives how many were removed.
std::expected<std::uint64_t, std::string> prune_agent_attachments(
    const AgentAttachmentFolder& folder, std::chrono::system_clock::time_point now);

}  // namespace vellumark::agent_sessions
