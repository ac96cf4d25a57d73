/*
 * Finds the transcripts of an agent's subagents and turns them into messages labelled with the
 * subagent that wrote them. Claude's lie in a folder beside the parent transcript, while Codex's
 * are picked from the whole store by their first record. Both readers check that the file belongs
 * to the parent session, parse all its lines, work out whether the subagent is still active and
 * pass the records to subagent_items. The file's stamp is returned with the messages.
 */
#include "agent_sessions/subagent_transcripts.h"

#include <string>
#include <system_error>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "agent_sessions/json_lookups.h"
#include "agent_sessions/session_file_reads.h"
#include "agent_sessions/session_file_walk.h"
#include "agent_sessions/transcript_entry.h"
#include "text/utf8.h"

namespace vellumark::agent_sessions {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Each "\n"-ended piece of the text parsed, with its number; pieces that are not JSON stay
// discarded values so that numbering matches the file.
std::vector<json> parse_lines(std::string_view text) {
  // "{}\n\nx" gives three entries, the last two discarded; a line feed at the very end adds no
  // entry.
  std::vector<json> records;
  while (!text.empty()) {
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The last argument turns exceptions off, so a broken line becomes a discarded value and does
    // not end the parse.
    records.push_back(json::parse(line, nullptr, false));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return records;
}

// The assistant items of a subagent's lines, relabelled as written by that subagent.
std::vector<AgentMessage> subagent_items(std::string_view agent, const std::vector<json>& records,
                                         const std::string& agent_id, const std::string& label,
                                         bool active) {
  std::vector<AgentMessage> items;
  for (std::size_t line = 0; line < records.size(); ++line) {
    // Skipped only here, so `line` still counts the broken lines before it.
    if (records[line].is_discarded()) continue;
    auto item = transcript_entry_to_items(agent, records[line], line);
    if (!item || item->role != "assistant") continue;
    // The prefix keeps the item apart from items of the parent and of other subagents: item "7" of
    // agent "a1" becomes "subagent-a1-7".
    item->id = fmt::format("subagent-{}-{}", agent_id, item->id);
    item->agentLabel = label;
    item->agentId = agent_id;
    item->agentActive = active;
    items.push_back(std::move(*item));
  }
  return items;
}

}  // namespace

std::vector<fs::path> list_claude_subagent_transcripts(const fs::path& transcript) {
  std::vector<fs::path> files;
  std::error_code error;
  // "/s/abc.jsonl" leads to "/s/abc/subagents".
  fs::path folder = fs::path(transcript).replace_extension() / "subagents";
  // A missing folder sets the error and gives an empty list; an error partway ends the listing and
  // keeps the files found so far.
  for (fs::directory_iterator entries(folder, error), end; !error && entries != end;
       entries.increment(error)) {
    if (entries->path().extension() == ".jsonl") files.push_back(entries->path());
  }
  return files;
}

std::vector<fs::path> list_codex_subagent_transcripts(const fs::path& store,
                                                      std::string_view session_id) {
  std::vector<fs::path> rollouts = collect_jsonl_files(store);
  // Opens every collected rollout but reads only its first record, and drops those that name
  // another parent or lack a usable id or name.
  std::erase_if(rollouts, [&](const fs::path& rollout) {
    return !read_codex_subagent_session(rollout, session_id);
  });
  return rollouts;
}

std::optional<SubagentTranscript> read_sidechain_agent_events(const fs::path& file,
                                                              std::string_view parent_session_id) {
  // Taken before the read, so a write in between leaves a stamp older than the text, not one that
  // hides the change.
  auto stamp = file_stamp(file);
  if (!stamp) return std::nullopt;
  auto text = read_session_file_bytes(file);
  if (!text) return std::nullopt;
  std::vector<json> records = parse_lines(*text);

  const json* identity = nullptr;
  bool active = true;
  // Runs over all records even once the identity is known, because the end of the turn may come
  // much later. Discarded lines are no objects and match nothing.
  for (const json& record : records) {
    const json* agent_id = json_member(record, {"agentId"});
    const json* sidechain = json_member(record, {"isSidechain"});
    // The first record that is a sidechain of this parent and names an agent supplies the
    // identity; later ones do not replace it.
    if (identity == nullptr && sidechain != nullptr && *sidechain == true &&
        is_text(json_member(record, {"sessionId"}), parent_session_id) && agent_id != nullptr &&
        agent_id->is_string()) {
      identity = &record;
    }
    if (is_text(json_member(record, {"type"}), "assistant") &&
        is_text(json_member(record, {"message", "stop_reason"}), "end_turn")) {
      active = false;
    }
  }
  if (identity == nullptr) return std::nullopt;

  // Refers into `records`, which must stay unchanged until the items are built. The member is
  // known to be there from the loop above.
  const auto& agent_id = (*identity)["agentId"].get_ref<const std::string&>();
  const json* attribution = json_member(*identity, {"attributionAgent"});
  std::string name = attribution != nullptr && attribution->is_string()
                         ? attribution->get<std::string>()
                         : std::string("Agent");
  // An agent "Explore" with the id "abcdef123" is labelled "Claude · Explore · abcdef"; without a
  // name it reads "Agent".
  std::string label = fmt::format("Claude · {} · {}", name, text::first_characters(agent_id, 6));
  return SubagentTranscript{subagent_items("claude", records, agent_id, label, active), *stamp};
}

std::optional<SubagentTranscript> read_subagent_transcript_events(
    const fs::path& file, std::string_view parent_thread_id) {
  // Needs only the first record, so a rollout of another parent is turned away before the whole
  // file is read.
  auto facts = read_codex_subagent_session(file, parent_thread_id);
  if (!facts) return std::nullopt;
  auto stamp = file_stamp(file);
  if (!stamp) return std::nullopt;
  auto text = read_session_file_bytes(file);
  if (!text) return std::nullopt;
  std::vector<json> records = parse_lines(*text);

  // One completed task anywhere in the rollout marks the subagent as no longer active, whatever
  // records follow.
  bool active = true;
  for (const json& record : records) {
    if (is_text(json_member(record, {"type"}), "event_msg") &&
        is_text(json_member(record, {"payload", "type"}), "task_complete")) {
      active = false;
    }
  }
  return SubagentTranscript{subagent_items("codex", records, facts->id, facts->label, active),
                            *stamp};
}

std::optional<SubagentTranscript> read_subagent_transcript(std::string_view agent,
                                                           const fs::path& file,
                                                           std::string_view session_id) {
  // Any agent other than "claude" is read in the Codex format.
  return agent == "claude" ? read_sidechain_agent_events(file, session_id)
                           : read_subagent_transcript_events(file, session_id);
}

}  // namespace vellumark::agent_sessions
