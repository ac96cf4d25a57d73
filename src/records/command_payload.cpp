/*
 * Builds a call's payload from parsed JSON or as raw bytes, which are represented by an empty
 * optional, and answers lookups by key against the parsed root.
 */
#include "records/command_payload.h"

#include <utility>

namespace vellumark::records {

CommandPayload CommandPayload::from_json(ParsedJson parsed) {
  return CommandPayload(std::move(parsed));
}

CommandPayload CommandPayload::raw_bytes() { return CommandPayload(); }

std::expected<CommandPayload, std::string> CommandPayload::from_text(std::string_view text) {
  auto parsed = parse_json_text(text, DuplicateKeys::Record);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  return CommandPayload(std::move(*parsed));
}

std::optional<JsonNode> CommandPayload::argument(std::string_view key) const {
  // root() dereferences the optional, so a raw-bytes payload has to return before it is called.
  if (!parsed_) return std::nullopt;
  auto found = root().member(key);
  if (!found) return std::nullopt;
  return found->first;
}

bool CommandPayload::key_seen_twice(std::string_view key) const {
  return parsed_ && root().key_seen_twice(key);
}

}  // namespace vellumark::records
