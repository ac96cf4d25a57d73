/*
 * Finds a record's members in a JSON object by key or in an array by position, and words the
 * failures when the shape is wrong. find() separates an absent member from a failure, so the typed
 * readers can choose between a default, an absent value and missing(). The shape check runs before
 * the members are read and the length check after, so a bad member is reported ahead of surplus
 * elements.
 */
#include "records/record_reader.h"

#include <algorithm>

#include <fmt/format.h>

namespace vellumark::records {

// The name and member list are held as views, and the node points at its value, so all of them
// must outlive the reader.
RecordReader::RecordReader(JsonNode record, std::string_view name,
                           std::span<const std::string_view> members)
    : record_(record), name_(name), members_(members) {}

bool RecordReader::in_array_form(std::string_view key) const {
  return std::find(members_.begin(), members_.end(), key) != members_.end();
}

Decoded<std::optional<JsonNode>> RecordReader::find(std::string_view key) const {
  if (record_.value->is_array()) {
    // A member outside the list has no position, so an array can never supply it and it counts as
    // absent.
    if (!in_array_form(key)) return std::optional<JsonNode>();
    auto position = static_cast<std::size_t>(std::find(members_.begin(), members_.end(), key) -
                                             members_.begin());
    // With members a, b, c and a two-element array, c has position 2 and is absent, while a and b
    // are found.
    if (position >= record_.value->size()) return std::optional<JsonNode>();
    return std::optional<JsonNode>(record_.child(position));
  }
  auto found = record_.member(key);
  if (!found) return std::optional<JsonNode>();
  // Checked only for the key being asked for, so a repeated key that no reader asks for is not
  // reported here.
  if (record_.key_seen_twice(key)) {
    return std::unexpected(
        fail_after_key(record_, found->second, fmt::format("duplicate field `{}`", key)));
  }
  return std::optional<JsonNode>(found->first);
}

std::string RecordReader::missing(std::string_view key) const {
  if (record_.value->is_array()) {
    // The position doubles as the length found: if b is missing from members a, b, c, the text
    // says length 1, expected 3 elements.
    auto position = std::find(members_.begin(), members_.end(), key) - members_.begin();
    return fail_at_end(
        record_, fmt::format("invalid length {}, expected struct {} with {} {}", position, name_,
                             members_.size(), members_.size() == 1 ? "element" : "elements"));
  }
  return fail_at_end(record_, fmt::format("missing field `{}`", key));
}

std::string unknown_field_message(std::string_view key, std::span<const std::string_view> members) {
  // With no members there is nothing to list after "expected", so this case has its own wording.
  if (members.empty()) {
    return fmt::format("unknown field `{}`, there are no fields", shortened_for_message(key));
  }
  return fmt::format("unknown field `{}`, expected {}", shortened_for_message(key),
                     one_of(members));
}

Decoded<void> check_record_value(const JsonNode& node, std::string_view name,
                                 std::span<const std::string_view> members,
                                 bool refuse_unknown_fields) {
  const auto& value = *node.value;
  if (!value.is_object() && !value.is_array()) {
    return std::unexpected(invalid_type(node, fmt::format("struct {}", name)));
  }
  if (value.is_object() && refuse_unknown_fields) {
    const auto& entries = object_entries(value);
    // Goes in entry order, so the first unknown key is the one reported, and i tells
    // fail_after_key which entry it was.
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const std::string& key = entries[i].first;
      if (std::find(members.begin(), members.end(), key) == members.end()) {
        return std::unexpected(fail_after_key(node, i, unknown_field_message(key, members)));
      }
    }
  }
  return {};
}

Decoded<void> check_record_length(const JsonNode& node, std::size_t member_count) {
  // Short arrays pass here, because reading the members has already dealt with absent ones.
  if (!node.value->is_array() || node.value->size() <= member_count) return {};
  if (node.text_positions) {
    // Elements count from 0, so member_count is the index of the first surplus one: with 2 members
    // and 3 elements, element 2 is reported.
    return std::unexpected(fail_at_element(node, member_count, "trailing characters"));
  }
  return std::unexpected(
      fmt::format("invalid length {}, expected fewer elements in array", node.value->size()));
}

}  // namespace vellumark::records
