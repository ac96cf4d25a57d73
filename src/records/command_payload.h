#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "records/json_node.h"
#include "records/json_text.h"

namespace vellumark::records {

// The payload of one call: a JSON object (as parsed with DuplicateKeys::Record) or raw bytes.
// Argument values point into it: keep it alive and in place while they are read.
class CommandPayload {
 public:
  static CommandPayload from_json(ParsedJson parsed);
  static CommandPayload raw_bytes();
  // The request text of a call, parsed with DuplicateKeys::Record.
  static std::expected<CommandPayload, std::string> from_text(std::string_view text);

  bool is_raw_bytes() const { return !parsed_.has_value(); }
  // The value of the argument `key`; nullopt when it is missing (or the payload is not an
  // object, or raw bytes).
  std::optional<JsonNode> argument(std::string_view key) const;
  // Whether the payload object held `key` more than once.
  bool key_seen_twice(std::string_view key) const;

 private:
  CommandPayload() = default;
  explicit CommandPayload(ParsedJson parsed) : parsed_(std::move(parsed)) {}

  JsonNode root() const { return {&parsed_->value, &parsed_->source, false}; }

  std::optional<ParsedJson> parsed_;
};

}  // namespace vellumark::records
