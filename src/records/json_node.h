#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "records/json_text.h"

namespace vellumark::records {

// A value being decoded, with where it came from. Argument values carry their source only for
// the keys seen twice; values of a record read from JSON text also put the text position in
// every failure message.
struct JsonNode {
  const nlohmann::ordered_json* value = nullptr;
  const JsonSource* source = nullptr;  // may be null (a value built in code)
  bool text_positions = false;

  // The i-th element of an array, or the value of the i-th member of an object.
  JsonNode child(std::size_t index) const;
  // The member `key` of an object and its index, or nullopt when there is none.
  std::optional<std::pair<JsonNode, std::size_t>> member(std::string_view key) const;
  bool key_seen_twice(std::string_view key) const;
};

// The members of an object in order, reachable by position.
inline const nlohmann::ordered_json::object_t::Container& object_entries(
    const nlohmann::ordered_json& object) {
  return object.get_ref<const nlohmann::ordered_json::object_t&>();
}

// What a failure message says was found: "null", "boolean `true`", "integer `-5`",
// "floating point `1.5`", "string \"abc\"", "sequence", "map".
std::string found_text(const nlohmann::ordered_json& value);

// Messages echo outside text only up to this many characters; a longer text ends in "…".
inline constexpr std::size_t kEchoedCharacters = 100;

// A string in double quotes, escaped as the found-value texts show it, cut after
// kEchoedCharacters characters.
std::string quoted_for_message(std::string_view text);
// Outside text echoed as it is (a variant name, a key), cut after kEchoedCharacters characters.
std::string shortened_for_message(std::string_view text);

// "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
template <class Names>
std::string one_of(const Names& names) {
  std::string out;
  std::size_t count = std::size(names);
  if (count > 2) out = "one of ";
  std::size_t i = 0;
  for (const auto& name : names) {
    if (i > 0) out += count == 2 ? " or " : ", ";
    out += '`';
    out += std::string_view(name);
    out += '`';
    ++i;
  }
  return out;
}

// Failure messages placed where the text reader stops for them (nothing is added to
// argument values):
// at the value's end (wrong numbers, missing members, strings that name nothing);
std::string fail_at_end(const JsonNode& node, std::string message);
// where a value of the wrong kind is met: before an array or object, after anything else;
std::string fail_at_found(const JsonNode& node, std::string message);
// after the key of the node's index-th member;
std::string fail_after_key(const JsonNode& node, std::size_t index, std::string message);
// at the first byte of the node's index-th element.
std::string fail_at_element(const JsonNode& node, std::size_t index, std::string message);

// "invalid type: {found}, expected {expected}", placed as fail_at_found.
std::string invalid_type(const JsonNode& node, std::string_view expected);
// "invalid value: {found}, expected {expected}", placed as fail_at_end.
std::string invalid_value(const JsonNode& node, std::string_view expected);

}  // namespace vellumark::records
