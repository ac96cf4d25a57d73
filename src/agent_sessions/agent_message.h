#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vellumark::agent_sessions {

// One "@@" region of a changed file.
struct ActivityHunk {
  // 0-based position of the hunk in its file.
  std::uint64_t index = 0;
  // The whole "@@" line.
  std::string header{};
  std::uint64_t additions = 0;
  std::uint64_t deletions = 0;

  friend bool operator==(const ActivityHunk&, const ActivityHunk&) = default;
};

// One file of a file-change activity.
struct ActivityFileChange {
  std::string path{};
  std::uint64_t additions = 0;
  std::uint64_t deletions = 0;
  std::vector<ActivityHunk> hunks{};

  friend bool operator==(const ActivityFileChange&, const ActivityFileChange&) = default;
};

// One transcript item: a user or assistant message, or an activity (a command, file changes, a
// background report, a compaction). Ids are not unique: a Codex tool call and its output share
// one.
struct AgentMessage {
  std::string id{};
  // "user", "assistant" or "activity".
  std::string role{};
  // Empty for activities.
  std::string text{};
  // "fileChange", "command", "backgroundReview" or "compaction"; none for messages.
  std::optional<std::string> activityKind{};
  std::optional<std::string> activityTitle{};
  // A command's working folder.
  std::optional<std::string> activityDetail{};
  std::optional<std::string> activityOutput{};
  // "completed", "failed", or the status text the agent wrote.
  std::optional<std::string> activityStatus{};
  std::vector<ActivityFileChange> activityFiles{};
  std::vector<std::string> imagePaths{};
  // The subagent that wrote the item.
  std::optional<std::string> agentLabel{};
  std::optional<std::string> agentId{};
  // Set only on subagent items, by the transcript reader.
  std::optional<bool> agentActive{};
  // The record's "timestamp" as the agent wrote it, or empty.
  std::string occurredAt{};

  friend bool operator==(const AgentMessage&, const AgentMessage&) = default;
};

// A session's transcript items at one revision; the interface passes the revision back to learn
// whether anything changed.
struct AgentSessionMessages {
  std::uint64_t revision = 0;
  std::vector<AgentMessage> messages{};

  friend bool operator==(const AgentSessionMessages&, const AgentSessionMessages&) = default;
};

}  // namespace vellumark::agent_sessions
