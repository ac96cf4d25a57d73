#pragma once

#include <expected>
#include <string>
#include <utility>
#include <vector>

namespace vellumark::platform::update {

// Header name and value pairs that go with a check, in the page's order.
using RequestHeaders = std::vector<std::pair<std::string, std::string>>;

// Only the names the interface sends ("x-vellumark-install-id",
// "x-vellumark-update-check-source", "x-vellumark-update-channel"), each value without CR, LF
// or NUL; anything else is refused before a request is made.
std::expected<void, std::string> check_request_headers(const RequestHeaders& headers);

}  // namespace vellumark::platform::update
