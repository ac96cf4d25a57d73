/*
 * Checks members of a parsed GraphQL answer and turns an absent or mistyped one into a message for
 * the user. Each reader tests the JSON type before converting, so bad input comes back as an error
 * value and not as a thrown type error. The messages written here contain "missing" or
 * "unexpected", the words kPullRequestReaderUnsupportedWords lists, so rewording one can change
 * how a failure is classified.
 */
#include "hosting/graphql_fields.h"

#include <fmt/format.h>

#include "errors/try.h"
#include "hosting/gh_json_fields.h"
#include "text/ascii_case.h"

namespace vellumark::hosting {
std::expected<bool, std::string> require_bool_field(const nlohmann::json& object,
                                                    std::string_view key) {
  const nlohmann::json* member = find_member(object, key);
  if (member == nullptr || !member->is_boolean()) {
    return std::unexpected(fmt::format("GitHub response was missing {}.", key));
  }
  return member->get<bool>();
}

std::expected<void, std::string> check_commit_id(std::string_view text) {
  if (!text::is_hex_commit_id(text)) {
    return std::unexpected(std::string("GitHub returned an unexpected commit identity."));
  }
  return {};
}

std::expected<std::string, std::string> require_commit_id_field(const nlohmann::json& object,
                                                                std::string_view key) {
  std::string text = VM_TRY(require_string_field(object, key, "commit"));
  VM_TRY(check_commit_id(text));
  return text;
}

// The result is the pointer find_member gave, not a copy of the array, so the parsed answer has to
// outlive it.
std::expected<const nlohmann::json*, std::string> require_connection_nodes(
    const nlohmann::json& object, std::string_view key) {
  const nlohmann::json* connection = find_member(object, key);
  const nlohmann::json* nodes = connection ? find_member(*connection, "nodes") : nullptr;
  if (nodes == nullptr || !nodes->is_array()) {
    return std::unexpected(fmt::format("GitHub response was missing {} nodes.", key));
  }
  return nodes;
}

std::expected<bool, std::string> connection_complete(const nlohmann::json& object,
                                                     std::string_view key) {
  const nlohmann::json* connection = find_member(object, key);
  const nlohmann::json* page = connection ? find_member(*connection, "pageInfo") : nullptr;
  const nlohmann::json* more = page ? find_member(*page, "hasNextPage") : nullptr;
  if (more == nullptr || !more->is_boolean()) {
    return std::unexpected(fmt::format("GitHub response was missing {} pagination.", key));
  }
  // The flag is inverted: hasNextPage false gives true, meaning complete.
  return !more->get<bool>();
}

}  // namespace vellumark::hosting
