#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "hosting/gh_runners.h"

namespace vellumark::hosting {

// A commit id field of a GitHub answer: a string of 40 or 64 hexadecimal digits, either case.
GhResult<std::string> read_commit_identity(const nlohmann::json& object, std::string_view field);

}  // namespace vellumark::hosting
