#pragma once

// Whether a pull request record GitHub returned is really the one asked for, and the parts of
// a `gh api --include` answer.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "hosting/pull_request_creation.h"

namespace vellumark::hosting {

// An open pull request of this repository (never a fork's) from `head` into `base` with a
// number and its expected address; none otherwise.
std::optional<CreatedPullRequest> verify_pull_request_identity(
    const nlohmann::json& record, std::string_view repository,
    const contract::PullRequestCreationInput& input, bool created);

// The head (status line and headers) and the body, split at the first "\r\n\r\n", else at the
// first "\n\n"; none when the text has neither.
std::optional<std::pair<std::string_view, std::string_view>> split_response_head_and_body(
    std::string_view text);

}  // namespace vellumark::hosting
