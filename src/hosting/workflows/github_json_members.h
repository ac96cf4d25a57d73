#pragma once

// Looking at one member of a GitHub answer without trusting its shape.

#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vellumark {

// The member `key` of an object; null when the value is no object or has no such member.
const nlohmann::ordered_json* json_member(const nlohmann::ordered_json& object,
                                          std::string_view key);

// A JSON integer that is not negative (no fraction, no text); none for anything else.
std::optional<std::uint64_t> json_non_negative_integer(const nlohmann::ordered_json* value);

}  // namespace vellumark
