#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vellumark::hosting {

// "https://{host}/{repository}/pull/{number}": a pull request's web address.
std::string pull_request_web_address(std::string_view repository, std::uint64_t number);
// "https://{host}/{repository}/issues/{number}": an issue's web address.
std::string issue_web_address(std::string_view repository, std::uint64_t number);

// The same length and the same bytes once ASCII letters are folded; GitHub may spell an owner
// or a commit id in another case than the request did.
bool equal_ignoring_ascii_case(std::string_view left, std::string_view right);

}  // namespace vellumark::hosting
