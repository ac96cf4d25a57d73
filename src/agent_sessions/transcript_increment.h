#pragma once

// The transcript items of the lines an agent appended since the last read.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "agent_sessions/agent_message.h"
#include "agent_sessions/transcript_lines.h"

namespace vellumark::agent_sessions {

struct TranscriptIncrement {
  // In file order.
  std::vector<AgentMessage> items;
  LinePosition end;
  FileStamp stamp;
};

// The items of the complete lines from `from` on; a line that is not JSON (or not UTF-8) gives
// no item but is counted. Nothing where read_complete_lines gives nothing.
std::optional<TranscriptIncrement> read_transcript_increment(const std::filesystem::path& path,
                                                             std::string_view agent,
                                                             LinePosition from);

}  // namespace vellumark::agent_sessions
