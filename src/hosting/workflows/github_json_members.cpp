/*
 * Reads single members out of parsed JSON; the lookup's null result can be passed straight to the
 * integer reader, which answers none.
 */
#include "hosting/workflows/github_json_members.h"

namespace vellumark {

const nlohmann::ordered_json* json_member(const nlohmann::ordered_json& object,
                                          std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

std::optional<std::uint64_t> json_non_negative_integer(const nlohmann::ordered_json* value) {
  if (value == nullptr) return std::nullopt;
  // This test comes first because is_number_integer also holds for unsigned values, and those
  // above the signed range would turn negative in the int64 read below.
  if (value->is_number_unsigned()) return value->get<std::uint64_t>();
  if (value->is_number_integer() && value->get<std::int64_t>() >= 0) {
    return static_cast<std::uint64_t>(value->get<std::int64_t>());
  }
  return std::nullopt;
}

}  // namespace vellumark
