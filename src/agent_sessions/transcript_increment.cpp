/*
 * Connects the line reader to the record rules: read_complete_lines passes lines to the callback,
 * and the position it ends at is returned for use as the next `from`.
 */
#include "agent_sessions/transcript_increment.h"

#include <nlohmann/json.hpp>

#include "agent_sessions/transcript_entry.h"
#include "text/json_nesting.h"

namespace vellumark::agent_sessions {

std::optional<TranscriptIncrement> read_transcript_increment(const std::filesystem::path& path,
                                                             std::string_view agent,
                                                             LinePosition from) {
  std::vector<AgentMessage> items;
  auto read = read_complete_lines(path, from, [&](std::string_view line, std::uint64_t number) {
    // The parser refuses ill-formed UTF-8 as well.
    auto record = text::parse_outside_json<nlohmann::json>(line);
    // Leaves the callback for this line; the reader goes on and keeps its own count.
    if (record.is_discarded()) return;
    if (auto item = transcript_entry_to_items(agent, record, number)) {
      items.push_back(std::move(*item));
    }
  });
  // A read can fail after lines were delivered; the items gathered so far are then dropped with
  // it.
  if (!read) return std::nullopt;
  return TranscriptIncrement{std::move(items), read->end, read->stamp};
}

}  // namespace vellumark::agent_sessions
