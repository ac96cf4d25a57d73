/*
 * Reads single members out of GitHub's JSON without throwing on an unexpected shape. The readers
 * look a member up through find_member, which gives null for a value that is no object, and check
 * its type before they take the value. They differ in whether absence or a wrong type is an error
 * or just none.
 */
#include "hosting/gh_json_fields.h"

#include <fmt/format.h>

namespace vellumark::hosting {
namespace {

std::string missing(std::string_view label, std::string_view key) {
  return fmt::format("GitHub {} was missing {}.", label, key);
}

}  // namespace

// The pointer leads into `object` and holds only while that lives unchanged, so it must not be
// kept beyond the document.
const nlohmann::json* find_member(const nlohmann::json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto member = object.find(key);
  return member == object.end() ? nullptr : &*member;
}

std::vector<std::string> read_json_message_field(const nlohmann::json& items) {
  std::vector<std::string> messages;
  if (!items.is_array()) return messages;
  for (const nlohmann::json& item : items) {
    const nlohmann::json* message = find_member(item, "message");
    if (message != nullptr && message->is_string()) messages.push_back(message->get<std::string>());
  }
  return messages;
}

std::expected<std::uint64_t, std::string> require_u64_field(const nlohmann::json& object,
                                                            std::string_view key,
                                                            std::string_view label) {
  const nlohmann::json* member = find_member(object, key);
  // The parser stores an integer as unsigned only when it has no minus sign and fits 64 bits, so
  // 1.0 and 18446744073709551616 fail as well.
  if (member == nullptr || !member->is_number_unsigned()) {
    return std::unexpected(missing(label, key));
  }
  return member->get<std::uint64_t>();
}

std::expected<std::string, std::string> require_string_field(const nlohmann::json& object,
                                                             std::string_view key,
                                                             std::string_view label) {
  const nlohmann::json* member = find_member(object, key);
  if (member == nullptr || !member->is_string()) return std::unexpected(missing(label, key));
  return member->get<std::string>();
}

std::optional<std::string> optional_string_field(const nlohmann::json& object,
                                                 std::string_view key) {
  const nlohmann::json* member = find_member(object, key);
  if (member == nullptr || !member->is_string()) return std::nullopt;
  return member->get<std::string>();
}

std::expected<std::optional<std::string>, std::string> nullable_string_field(
    const nlohmann::json& object, std::string_view key) {
  const nlohmann::json* member = find_member(object, key);
  // An empty optional is a success here, unlike the error below for an absent member.
  if (member != nullptr && member->is_null()) return std::optional<std::string>();
  if (member != nullptr && member->is_string()) return member->get<std::string>();
  return std::unexpected(fmt::format("GitHub returned unexpected {}.", key));
}

std::optional<std::string> author_login(const nlohmann::json& node) {
  const nlohmann::json* author = find_member(node, "author");
  // An "author" that is null is found but has no members, so it gives none just like an absent
  // one.
  return author != nullptr ? optional_string_field(*author, "login") : std::nullopt;
}

}  // namespace vellumark::hosting
