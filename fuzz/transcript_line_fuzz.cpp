// Reads arbitrary bytes as the lines of an agent's session store, as the transcript reader takes
// them: each line that parses becomes at most one item of Claude's or Codex's transcript, a
// compaction marker or a subagent's report. Items carry the line they were read from.
#include <cstddef>
#include <cstdint>
#include <string>

#include "agent_sessions/session_file_reads.h"
#include "agent_sessions/transcript_entry.h"
#include "fuzz_input.h"
#include "text/text_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vellumark;
  using namespace vellumark::agent_sessions;
  std::string_view text = fuzz::input_text(data, size);
  std::uint64_t number = 0;
  for (std::string_view line : text::text_lines(text, false)) {
    std::optional<nlohmann::json> record = parse_json_line(line);
    ++number;
    if (!record) continue;
    for (std::string_view agent : {"claude", "codex"}) {
      (void)transcript_entry_to_items(agent, *record, number);
      (void)compaction_marker_item(agent, *record, number);
    }
    (void)parse_subagent_handback(*record);
  }
  return 0;
}
