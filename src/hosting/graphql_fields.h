#pragma once

#include <array>
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "hosting/gh_deadlines.h"

namespace vellumark::hosting {

// The deadline of the details, comparison and linked-ticket queries.
inline constexpr GhDuration kPullRequestQueryDeadline{60'000};
// The words of a pull request reader's failure that show an answer this gh cannot give.
inline constexpr std::array<std::string_view, 2> kPullRequestReaderUnsupportedWords{"missing",
                                                                                    "unexpected"};

// Readers of GraphQL answer members; each takes an object and a member key.

// A boolean member; else "GitHub response was missing {key}.".
std::expected<bool, std::string> require_bool_field(const nlohmann::json& object,
                                                    std::string_view key);
// Exactly 40 or 64 hexadecimal digits (either case); else "GitHub returned an unexpected commit
// identity.".
std::expected<void, std::string> check_commit_id(std::string_view text);
// A string of exactly 40 or 64 hexadecimal digits (either case), returned unchanged; absent or
// not a string fails as a "commit" string member would, any other text with the identity text.
std::expected<std::string, std::string> require_commit_id_field(const nlohmann::json& object,
                                                                std::string_view key);
// The array at "nodes" of the member; else "GitHub response was missing {key} nodes.".
std::expected<const nlohmann::json*, std::string> require_connection_nodes(
    const nlohmann::json& object, std::string_view key);
// True when the member's "/pageInfo/hasNextPage" is false: nothing was left out.
std::expected<bool, std::string> connection_complete(const nlohmann::json& object,
                                                     std::string_view key);

}  // namespace vellumark::hosting
