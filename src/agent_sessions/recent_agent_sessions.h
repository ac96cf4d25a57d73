#pragma once

// The agent's past sessions, newest first, each with the preview of its first and last prompt.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "agent_sessions/agent_session_store_records.h"

namespace vellumark::agent_sessions {

struct RecentSessionsQuery {
  std::string_view agent;
  std::string_view cwd;  // with repo_only, a session's origin must equal it byte for byte
  const std::vector<std::string>& owned_ids;
  std::optional<std::string_view> search;
  bool repo_only = false;
  std::optional<std::uint64_t> limit;  // none: 50; 0 lists one, at most 2048
};

// `now_millis` is the time a search's seven days count back from.
std::vector<AgentSessionSummary> list_recent_agent_sessions(const RecentSessionsQuery& query,
                                                            std::uint64_t now_millis);

// One session file's summary; with a search text (lowercased), only when the lowercased file
// holds it. None for a file that cannot be read.
std::optional<AgentSessionSummary> summarize_agent_session_file(
    const std::filesystem::path& path, std::string_view agent, std::string_view id,
    std::uint64_t modified, const std::set<std::string, std::less<>>& owned,
    std::optional<std::string_view> search);

// The first 256 valid agent session ids of `ids` (invalid ones do not count).
void retain_valid_agent_session_ids(const std::vector<std::string>& ids,
                                    std::set<std::string, std::less<>>& owned);

}  // namespace vellumark::agent_sessions
