#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "hosting/gh_deadlines.h"

namespace vellumark::hosting {

using Json = nlohmann::json;
// A value, or one message shown to the user as it stands.
template <typename T>
using GhResult = std::expected<T, std::string>;

// Whether a request may have changed something on GitHub: its time-out then says the action
// may have been accepted, so the user checks before retrying.
enum class GhRequestKind { Read, MayHaveActed };

// gh with the arguments as given and the input, when there is one, on its standard input; the
// standard output bytes (at most 16 MiB) when gh exits 0, else the workflow classification of
// its standard error (at most 64 KiB).
GhResult<std::string> run_gh_command(const std::string& gh, std::span<const std::string> arguments,
                                     std::optional<std::string_view> input, GhRequestKind kind);

// `gh api <path>`: the parsed answer of a REST read. The path's query is already encoded.
GhResult<Json> run_gh_api_get(const std::string& gh, std::string_view path);

// `gh api graphql -f query=<query>`: the whole parsed answer; a non-empty "errors" list fails.
GhResult<Json> run_gh_graphql_query(const std::string& gh, std::string_view query,
                                    GhDuration deadline);

}  // namespace vellumark::hosting
