#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vellumark::hosting {

// "https://{host}/{repository}/pull/{number}": a pull request's web address.
std::string pull_request_web_address(std::string_view repository, std::uint64_t number);
// "https://{host}/{repository}/pulls", where an unverified creation sends the user.
std::string pull_request_list_address(std::string_view repository);
// "https://{host}/{repository}/issues/{number}": an issue's web address.
std::string issue_web_address(std::string_view repository, std::uint64_t number);

}  // namespace vellumark::hosting
