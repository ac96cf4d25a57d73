#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace vellumark::hosting {

// The owner/name rule every hosting command applies to its repository: two parts split at "/",
// neither empty, "." or "..", of ASCII letters, digits, "-", "." and "_" only. No length bound.
std::expected<std::string, std::string> validate_github_repository(std::string_view repository);

// RFC 3986 percent-encoding of every byte outside the unreserved set, for values in REST paths.
std::string percent_encode_component(std::string_view text);

}  // namespace vellumark::hosting
