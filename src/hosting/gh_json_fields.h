#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vellumark::hosting {

// Readers of the members of GitHub's answers. `label` names the object in the message
// "GitHub {label} was missing {key}."; a value that is not an object has no members.

// A JSON number that is a non-negative integer (not -1, 1.5 or "7").
std::expected<std::uint64_t, std::string> require_u64_field(const nlohmann::json& object,
                                                            std::string_view key,
                                                            std::string_view label);
// A JSON string; the empty one passes.
std::expected<std::string, std::string> require_string_field(const nlohmann::json& object,
                                                             std::string_view key,
                                                             std::string_view label);
// The text of a string member; none for any other value or an absent member.
std::optional<std::string> optional_string_field(const nlohmann::json& object,
                                                 std::string_view key);
// A member that is present and null (none) or a string; else "GitHub returned unexpected {key}.".
std::expected<std::optional<std::string>, std::string> nullable_string_field(
    const nlohmann::json& object, std::string_view key);

// The "message" strings of a list's items, in order (a GraphQL "errors" list); items without a
// text message are skipped.
std::vector<std::string> read_json_message_field(const nlohmann::json& items);

// The member, or null when the value is no object or lacks it.
const nlohmann::json* find_member(const nlohmann::json& object, std::string_view key);

// The login at "/author/login", when there is one.
std::optional<std::string> author_login(const nlohmann::json& node);

}  // namespace vellumark::hosting
